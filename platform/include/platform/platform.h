// The window-system calls the rest of the program makes: message boxes, the
// millisecond tick count, the queue poll of the busy pause and the quit request.
//
// Every call goes through a service table. This library needs no toolkit: its
// plain defaults show no box. The editor installs the Qt services
// (platform/qt_services.h, Vellumcraft::platform_qt) once at start-up, and
// tests replace any of them with ScopedServices, so a test can script each box
// and drive the clock. All calls are made from the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Only ever passed on as a pointer: no Qt header and no Qt library is needed.
class QWidget;

namespace platform {

// MessageBox styles: one button set, optionally or-ed with one icon.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONMASK = 0x00F0;

// MessageBox results. 0 means that no box was shown or that it ended without
// a button (the application is quitting).
inline constexpr int IDOK = 1;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// PeekMessage flag: look at the queue, take nothing out of it.
inline constexpr unsigned PM_NOREMOVE = 0x0000;

// Shows a modal box and returns the button pressed. With an owner the box is
// modal to that window; with none, every window stays usable meanwhile.
// text and caption are UTF-8; lines end in "\r\n" or "\n".
// Returns 0 when no box can be shown (the plain default always does).
int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style);

// Milliseconds since an arbitrary start; wraps after 2^32.
std::uint32_t GetCurrentTime();

// Polls the queue without dispatching or removing any input or command, and
// gives the processor away for a moment so that a polling loop does not spin
// a core. (The windows may repaint meanwhile: see platform/qt_services.h.)
// Returns whether a message is waiting.
bool PeekMessage(unsigned flags);

// Asks the application's event loop to end once the running handler returns.
// Loops that are running nested (modal boxes, dialogs) end at once.
void PostQuitMessage(int exitCode);

// The implementations behind the four calls.
struct Services {
  std::function<int(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned style)>
      messageBox;
  std::function<std::uint32_t()> currentTime;
  std::function<bool(unsigned flags)> peekMessage;
  std::function<void(int exitCode)> postQuitMessage;
};

// The plain services, which need no toolkit and are in force until others
// are installed: MessageBox shows nothing and answers 0; GetCurrentTime is a
// steady millisecond clock; PeekMessage dispatches nothing, sleeps 2 ms and
// answers false; PostQuitMessage does nothing, there being no loop to end.
Services DefaultServices();

// Installs the services of the program, once at start-up; members left empty
// keep the ones installed before. Scopes in force when it is called keep
// their replacements.
void InstallServices(Services services);

// Replaces the services for its lifetime, over whatever is installed; members
// left empty keep the ones in force. Scopes nest and must end in reverse order.
class ScopedServices {
 public:
  explicit ScopedServices(Services replacement);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace platform
