// The program's entry: the record file layer's start-up step, the
// application object with its main window, the loop, and the end.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "app/editor_application.h"
#include "recfile/allocation.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// Without a display the toolkit ends with a fatal message and an abort;
// the program ends with 255 instead.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "vellumcraft: cannot start: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(255);
  }
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

int main() {
  previousHandler = qInstallMessageHandler(StartUpMessageHandler);
  InitializeRecordFileLayer();
  EditorApplication application("KANOLIX");
  qInstallMessageHandler(previousHandler);
  return application.Run();
}
