// The real platform services: the poll of the busy pause and the Qt message box.
#include "platform/qt_services.h"
#include "platform/platform.h"
#include "tests/support/cpu_time.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using testsupport::ProcessCpuSeconds;

// A check of the poll, not of speed: a pause must not spin a core, nor
// once the application is quitting, when every event loop ends at once.
TEST(PlatformPoll, RealPauseUsesLittleProcessorTime) {
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting ? "quitting" : "running");
    if (quitting) platform::PostQuitMessage(0);
    const double cpuBefore = ProcessCpuSeconds();
    const std::uint32_t start = platform::GetCurrentTime();
    while (platform::GetCurrentTime() - start < 400u)
      platform::PeekMessage(platform::PM_NOREMOVE);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    EXPECT_LT(cpu, 0.1) << "cpu seconds over a 0.4 s pause";
  }
  // A loop run to its end clears the quit for the tests that follow.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

TEST(PlatformPoll, TickCountAdvancesInMilliseconds) {
  const std::uint32_t a = platform::GetCurrentTime();
  QTest::qWait(50);
  const std::uint32_t elapsed = platform::GetCurrentTime() - a;
  EXPECT_GE(elapsed, 45u);
  EXPECT_LT(elapsed, 5000u);
}

// A widget that counts its paints.
class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// Through a busy pause a window paints and shows the wait cursor, while a key
// or a close request runs nothing; the close is made again once it is over.
TEST(PlatformPoll, ABusyPausePaintsButRunsNoInputOrClose) {
  PaintCounter window;
  auto* field = new QLineEdit(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  field->setFocus();
  const int paintsBefore = window.paints;
  window.update();
  QCoreApplication::postEvent(
      field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  QCoreApplication::postEvent(&window, new QCloseEvent);

  bool waitCursor = false;
  const std::uint32_t start = platform::GetCurrentTime();
  while (platform::GetCurrentTime() - start < 100u) {
    platform::PeekMessage(platform::PM_NOREMOVE);
    waitCursor = waitCursor || (QApplication::overrideCursor() != nullptr &&
                                QApplication::overrideCursor()->shape() == Qt::WaitCursor);
  }
  EXPECT_GT(window.paints, paintsBefore);
  EXPECT_TRUE(waitCursor);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(window.isVisible());

  // Back in the event loop: the pause is over, and the close request is made.
  QTest::qWait(20);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(field->text().isEmpty());
}

// Runs action on the box as soon as it is shown, then returns the box's result.
int ShowAndAct(QWidget* owner, const std::string& text, const std::string& caption, unsigned style,
               const std::function<void(QMessageBox*)>& action) {
  QMessageBox* seen = nullptr;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box != nullptr && box->isVisible() && box != seen) {
        seen = box;
        action(box);
        return;
      }
    }
  });
  timer.start();
  return platform::MessageBox(owner, text, caption, style);
}

QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text().remove('&') == text) return b;
  }
  return nullptr;
}

TEST(PlatformMessageBox, ShowsTextCaptionButtonsIconAndOwner) {
  QWidget owner;
  owner.show();
  QString caption, text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
  const int result =
      ShowAndAct(&owner, "Btrieve Error # 4 - x\r\nBtrieve Opcode # 5 - y\r\n", "BTRIEVE IO ERROR",
                 platform::MB_ICONQUESTION | platform::MB_ABORTRETRYIGNORE, [&](QMessageBox* box) {
                   caption = box->windowTitle();
                   text = box->text();
                   icon = box->icon();
                   parent = box->parentWidget();
                   for (QAbstractButton* b : box->buttons())
                     buttons << b->text().remove('&');
                   ButtonWithText(box, "Retry")->click();
                 });
  EXPECT_EQ(result, platform::IDRETRY);
  EXPECT_EQ(caption, "BTRIEVE IO ERROR");
  EXPECT_EQ(text, "Btrieve Error # 4 - x\nBtrieve Opcode # 5 - y\n");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(parent, &owner);
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Abort", "Ignore", "Retry"}));
}

TEST(PlatformMessageBox, EachStyleAnswersWithItsButtons) {
  const struct {
    unsigned style;
    const char* button;
    int result;
    QMessageBox::Icon icon;
  } rows[] = {
      {platform::MB_OK | platform::MB_ICONEXCLAMATION, "OK", platform::IDOK, QMessageBox::Warning},
      {platform::MB_YESNO | platform::MB_ICONQUESTION, "Yes", platform::IDYES,
       QMessageBox::Question},
      {platform::MB_YESNO | platform::MB_ICONQUESTION, "No", platform::IDNO, QMessageBox::Question},
      {platform::MB_ABORTRETRYIGNORE | platform::MB_ICONSTOP, "Abort", platform::IDABORT,
       QMessageBox::Critical},
      {platform::MB_ABORTRETRYIGNORE, "Ignore", platform::IDIGNORE, QMessageBox::NoIcon},
  };
  for (const auto& row : rows) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const int result = ShowAndAct(nullptr, "t", "c", row.style, [&](QMessageBox* box) {
      icon = box->icon();
      QAbstractButton* b = ButtonWithText(box, row.button);
      ASSERT_NE(b, nullptr) << row.button;
      b->click();
    });
    EXPECT_EQ(result, row.result) << row.button;
    EXPECT_EQ(icon, row.icon) << row.button;
  }
}

// Left to right as the old platform had them, the first the default, on any
// desktop (the suite also runs on a real X server as GNOME and as a plain one).
TEST(PlatformMessageBox, ButtonsStandInTheOldOrder) {
  const struct {
    unsigned style;
    QStringList order;
  } rows[] = {
      {platform::MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}},
      {platform::MB_YESNO, {"Yes", "No"}},
      {platform::MB_OK, {"OK"}},
  };
  for (const auto& row : rows) {
    QStringList order;
    QString defaultButton;
    ShowAndAct(nullptr, "t", "c", row.style, [&](QMessageBox* box) {
      QList<QAbstractButton*> buttons = box->buttons();
      std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
      });
      for (QAbstractButton* b : buttons)
        order << b->text().remove('&');
      defaultButton = box->defaultButton()->text().remove('&');
      buttons.front()->click();
    });
    EXPECT_EQ(order, row.order);
    EXPECT_EQ(defaultButton, row.order.front());
  }
}

// The old boxes with a choice had no way out but their buttons.
TEST(PlatformMessageBox, EscapeAndCloseDoNothingWhereThereIsAChoice) {
  for (unsigned style : {platform::MB_ABORTRETRYIGNORE, platform::MB_YESNO}) {
    int attempts = 0;
    const int result = ShowAndAct(nullptr, "t", "c", style, [&](QMessageBox* box) {
      QTest::keyClick(box, Qt::Key_Escape);
      box->close();
      ++attempts;
      EXPECT_TRUE(box->isVisible());
      ButtonWithText(box, style == platform::MB_YESNO ? "No" : "Ignore")->click();
    });
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(result, style == platform::MB_YESNO ? platform::IDNO : platform::IDIGNORE);
  }
  // A box with one button closes with Esc and answers it.
  const int ok = ShowAndAct(nullptr, "t", "c", platform::MB_OK,
                            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(ok, platform::IDOK);
}

TEST(PlatformMessageBox, OwnerlessBoxLeavesOtherWindowsUsable) {
  QWidget window;
  window.show();
  bool windowEnabled = false;
  ShowAndAct(nullptr, "Value is not in the range 0 to 5000.", "Validator",
             platform::MB_OK | platform::MB_ICONEXCLAMATION, [&](QMessageBox* box) {
               EXPECT_EQ(box->parentWidget(), nullptr);
               EXPECT_EQ(box->windowModality(), Qt::NonModal);
               windowEnabled = window.isEnabled() && QApplication::activeModalWidget() == nullptr;
               box->button(QMessageBox::Ok)->click();
             });
  EXPECT_TRUE(windowEnabled);
}

TEST(PlatformQtServices, SetEveryService) {
  const platform::Services services = platform::QtServices();
  EXPECT_TRUE(services.messageBox);
  EXPECT_TRUE(services.currentTime);
  EXPECT_TRUE(services.peekMessage);
  EXPECT_TRUE(services.postQuitMessage);
}

// The widget tests' main installs the Qt services; a scope replaces them and
// puts them back.
TEST(PlatformMessageBox, ScopeOverridesTheInstalledBoxAndRestoresIt) {
  {
    platform::ScopedServices scope(platform::Services{
        [](QWidget*, const std::string&, const std::string&, unsigned) { return platform::IDNO; },
        {},
        {},
        {}});
    EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO), platform::IDNO);
  }
  bool shown = false;
  const int result = ShowAndAct(nullptr, "t", "c", platform::MB_YESNO, [&](QMessageBox* box) {
    shown = true;
    ButtonWithText(box, "Yes")->click();
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, platform::IDYES);
}

// After the quit request every box ends without a button, at once.
TEST(PlatformMessageBox, QuitEndsABoxAndLaterBoxesAnswerNothing) {
  const int inside = ShowAndAct(nullptr, "t", "c", platform::MB_YESNO,
                                [](QMessageBox*) { platform::PostQuitMessage(999); });
  EXPECT_EQ(inside, 0);
  const int later = platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO);
  EXPECT_EQ(later, 0);
}

}  // namespace
