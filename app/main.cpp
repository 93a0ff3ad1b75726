// The program's entry: the record file layer's start-up step, the
// application object with its main window, the loop, and the end.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/editor_application.h"
#include "recfile/allocation.h"
#include "recman/seam.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// What Qt will try to reach when nothing names another platform.
bool NeedsAnXDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return std::strncmp(platform, "xcb", 3) == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland == nullptr || *wayland == '\0';
}

// Says first, in a line of the program's own, why there is no window;
// once, before the toolkit's own account.
void TellWhyThereIsNoDisplay() {
  static bool told = false;
  if (told) return;
  told = true;
  const char* display = std::getenv("DISPLAY");
  const std::string cause = display == nullptr || *display == '\0'
                                ? std::string("DISPLAY is not set")
                                : std::string("the display '") + display + "' does not answer";
  std::fprintf(stderr,
               "vellumcraft: cannot connect to a display: %s; start it from a desktop session, "
               "or set DISPLAY to a running X server\n",
               cause.c_str());
}

// Without a display the toolkit ends with a fatal message and an abort;
// the program ends with 255 instead.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  if (context.category != nullptr && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
      text.contains("could not connect to display")) {
    TellWhyThereIsNoDisplay();
    return;
  }
  if (type == QtFatalMsg) {
    if (NeedsAnXDisplay()) TellWhyThereIsNoDisplay();
    std::fprintf(stderr, "vellumcraft: cannot start: %s\n", text.constData());
    std::fflush(stderr);
    std::_Exit(255);
  }
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

int main() {
  previousHandler = qInstallMessageHandler(StartUpMessageHandler);
  InitializeRecordFileLayer();
  InstallRecordManager(RecmanRecordManager());
  EditorApplication application("KANOLIX");
  qInstallMessageHandler(previousHandler);
  return application.Run();
}
