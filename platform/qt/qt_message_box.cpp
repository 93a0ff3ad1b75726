#include "qt_message_box.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <vector>

#include "platform/platform.h"
#include "platform/qt_services.h"

namespace platform {
namespace {

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

struct ButtonResult {
  QMessageBox::StandardButton button;
  int result;
};

// The buttons of each style in the old platform's order; the first is the default.
std::vector<ButtonResult> ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT},
              {QMessageBox::Retry, IDRETRY},
              {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNO:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
      return {{QMessageBox::Ok, IDOK}};
  }
}

// Windows line ends show as a stray glyph in a Qt label.
QString DisplayText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

LegacyMessageBox::LegacyMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                   unsigned style)
    : QMessageBox(IconOf(style), caption, DisplayText(text), QMessageBox::NoButton, owner) {
  setTextFormat(Qt::PlainText);
  setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::NonModal);
  const auto buttons = ButtonsOf(style);
  buttonsOnly_ = buttons.size() > 1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The standard button brings the desktop's text for it.
    QPushButton* button = addButton(buttons[i].button);
    // Roles would place the buttons by each desktop's rules (Retry, Ignore,
    // Abort on one, Ignore, Abort, Retry on another); one role for all keeps
    // the old order everywhere.
    if (buttonsOnly_) addButton(button, QMessageBox::ActionRole);
    button->setProperty(ResultProperty, buttons[i].result);
    if (i == 0) setDefaultButton(button);
  }
  if (!buttonsOnly_) setEscapeButton(button(QMessageBox::Ok));
}

int LegacyMessageBox::Run() {
  int result = 0;
  QEventLoop loop;
  connect(this, &QMessageBox::buttonClicked, &loop, [&](QAbstractButton* clicked) {
    result = clicked->property(ResultProperty).toInt();
    loop.quit();
  });
  connect(this, &QDialog::finished, &loop, [&loop] { loop.quit(); });
  show();
  raise();
  activateWindow();
  // Returns at once when the application is already quitting.
  loop.exec();
  hide();
  return result;
}

void LegacyMessageBox::keyPressEvent(QKeyEvent* event) {
  if (buttonsOnly_ && event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QMessageBox::keyPressEvent(event);
}

void LegacyMessageBox::closeEvent(QCloseEvent* event) {
  if (buttonsOnly_) {
    event->ignore();
    return;
  }
  QMessageBox::closeEvent(event);
}

}  // namespace platform
