// EditorApplication: the application object. It is given only the
// program's name (the program reads no command line), installs the Qt
// platform services and creates the main window while it is built, and
// decides at the end whether the window is destroyed: after a close the
// window allowed, yes; after Abort in an error report, no, so that no
// destructor closes the file and nothing asks.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

class EditorWindow;
class QSessionManager;

namespace editor_application_detail {
// Lives before the QApplication base, which keeps references to both.
struct ProgramArguments {
  int argc = 1;
  char programName[12] = "vellumcraft";
  char* argv[2] = {programName, nullptr};
};
}  // namespace editor_application_detail

class EditorApplication : private editor_application_detail::ProgramArguments, public QApplication {
 public:
  // The name is kept; nothing reads it back.
  explicit EditorApplication(std::string applicationName);
  ~EditorApplication() override;

  // Creates the main window, no parent, caption "Vellumcraft".
  void CreateMainWindow();

  EditorWindow* MainWindow() const { return mainWindow_.get(); }
  const std::string& Name() const { return name_; }

  // Runs the loop; the exit status is 0 however it ended.
  int Run();

 private:
  void CommitData(QSessionManager& manager);

  std::string name_;
  std::unique_ptr<EditorWindow> mainWindow_;
};
