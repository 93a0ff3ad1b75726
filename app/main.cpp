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

bool toldWhyThereIsNoDisplay = false;

// Says, in a line of the program's own, why there is no window; once.
void TellWhyThereIsNoDisplay() {
  if (toldWhyThereIsNoDisplay) return;
  toldWhyThereIsNoDisplay = true;
  const char* display = std::getenv("DISPLAY");
  const std::string cause = display == nullptr || *display == '\0'
                                ? std::string("DISPLAY is not set")
                                : std::string("the display '") + display + "' does not answer";
  std::fprintf(stderr,
               "vellumcraft: cannot connect to a display: %s; start it from a desktop session, "
               "or set DISPLAY to a running X server\n",
               cause.c_str());
}

bool InCategory(const QMessageLogContext& context, const char* category) {
  return context.category != nullptr && std::strcmp(context.category, category) == 0;
}

// Without a display the toolkit ends with a fatal message and an abort;
// the program ends with 255 instead. Once the program has said that the
// display is missing, the toolkit's account of the plugin it then could
// not start (and its advice to reinstall) would only mislead.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  if (InCategory(context, "qt.qpa.xcb") && text.contains("could not connect to display")) {
    TellWhyThereIsNoDisplay();
    return;
  }
  if (type == QtFatalMsg) {
    if (!toldWhyThereIsNoDisplay) {
      if (NeedsAnXDisplay()) TellWhyThereIsNoDisplay();
      std::fprintf(stderr, "vellumcraft: cannot start: %s\n", text.constData());
    }
    std::fflush(stderr);
    std::_Exit(255);
  }
  if (toldWhyThereIsNoDisplay && InCategory(context, "qt.qpa.plugin")) return;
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
