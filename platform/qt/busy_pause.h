// The busy pause as the editor's windows live through it: the record file
// layer polls the queue for seconds while another program holds a file, and
// no input, command or close request may run meanwhile. The windows still
// paint (an uncovered window is drawn again), the desktop's are-you-alive
// pings are answered, and the wait cursor shows; input waits in the queue
// for the end of the command, and a close request is made again then.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace platform {

class BusyPause : public QObject {
  Q_OBJECT

 public:
  // The pause of this process; Poll begins it, the event loop's return ends it.
  static BusyPause& Instance();

  // One poll: what the windows need to stay alive, and nothing else, as it
  // comes, for MomentMs; between those the thread sleeps. False, having
  // done nothing, without a widget application.
  bool Poll();
  bool Active() const { return active_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin();
  void End();
  // Ends the pause once the event loop runs again outside Poll, which is
  // when the command that paused has returned or shows its report.
  void WatchForTheEnd();

  // How long a poll waits. What comes meanwhile is handled at once: this
  // bounds only how late the caller sees its deadline, and how often the
  // wait wakes with nothing to do (every 2 ms, the pause took 2 % of a core).
  static constexpr int MomentMs = 50;

  bool active_ = false;
  bool polling_ = false;
  // The look for the end came during a poll: it is made again after it.
  bool endUnseen_ = false;
  std::vector<QPointer<QWidget>> closeRequested_;
};

}  // namespace platform
