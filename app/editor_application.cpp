#include "app/editor_application.h"

#include <QSessionManager>

#include "app/editor_window.h"
#include "app/file_chooser.h"
#include "platform/qt_services.h"

EditorApplication::EditorApplication(std::string applicationName)
    : QApplication(argc, argv), name_(std::move(applicationName)) {
  // Real boxes and a quit request that ends this loop, before the window can
  // ask anything.
  platform::UseQtServices();
  // Only a close the window allows, or Abort, ends the program.
  setQuitOnLastWindowClosed(false);
  connect(this, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager& manager) { CommitData(manager); });
  CreateMainWindow();
  mainWindow_->show();
}

EditorApplication::~EditorApplication() {
  // After Abort the window stays as it is: its destructor would close the
  // file. The toolkit removes it from the screen when it shuts down.
  if (mainWindow_ && !mainWindow_->CloseAccepted()) static_cast<void>(mainWindow_.release());
}

void EditorApplication::CreateMainWindow() {
  mainWindow_ =
      std::make_unique<EditorWindow>(QStringLiteral("Vellumcraft"), MakeDialogFileChooser());
}

int EditorApplication::Run() {
  exec();
  return 0;
}

void EditorApplication::CommitData(QSessionManager& manager) {
  // The desktop is ending: the answer is the window's, and the window stays.
  if (!mainWindow_ || !mainWindow_->IsModified()) return;
  // Unsaved changes that nobody may be asked about are not given up.
  if (!manager.allowsInteraction() || !mainWindow_->CanClose()) manager.cancel();
  manager.release();
}
