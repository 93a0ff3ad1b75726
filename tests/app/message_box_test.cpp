// Each kind of box the editor shows, as the real QMessageBox shows it,
// answered by pressing its buttons.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/form_ids.h"
#include "platform/platform.h"
#include "platform/qt_services.h"
#include "tests/app/window_fixture.h"

namespace {

// What a box showed, copied while it was still up, since the box is gone by the time the test
// looks.
struct SeenBox {
  bool seen = false;
  QString text;
  QString caption;
  std::vector<int> buttons;  // the IDxxx each answers
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* owner = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  // Tried just for boxes with more than one button; for a single OK it stays false.
  bool escapeLeftItOpen = false;
};

// Waits for the next box to show, notes what it shows, runs whileOpen and
// presses the button.
class BoxAnswerer {
 public:
  // Has to be constructed before the command that shows the box. That command does not return
  // until the box is answered, and the timer fires from the event loop that runs meanwhile.
  BoxAnswerer(int press, std::function<void()> whileOpen = {})
      : press_(press), whileOpen_(std::move(whileOpen)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(5);
  }
  const SeenBox& Seen() const { return seen_; }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      // Skips the editor window itself and any box that is not on the screen.
      if (box == nullptr || !box->isVisible()) continue;
      // Stopped before anything else, because the key press and whileOpen_ below can run events,
      // and another tick would handle the same box twice.
      poll_.stop();
      seen_.seen = true;
      seen_.text = box->text();
      seen_.caption = box->windowTitle();
      QAbstractButton* pressed = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        // Buttons are told apart by the result stored on them, not by their captions. A button
        // without that property counts as 0.
        const int result = button->property(platform::ResultProperty).toInt();
        seen_.buttons.push_back(result);
        if (result == press_) pressed = button;
      }
      // The order on the screen is the platform test's; here only the set.
      std::sort(seen_.buttons.begin(), seen_.buttons.end());
      seen_.icon = box->icon();
      seen_.owner = box->parentWidget();
      seen_.modality = box->windowModality();
      // Qt lets Esc press the button of a box that has just one, which would answer it here before
      // whileOpen_ ran.
      if (seen_.buttons.size() > 1) {
        QTest::keyClick(box, Qt::Key_Escape);
        seen_.escapeLeftItOpen = box->isVisible();
      }
      if (whileOpen_) whileOpen_();
      ASSERT_NE(pressed, nullptr);
      pressed->click();
      return;
    }
  }

  int press_;
  std::function<void()> whileOpen_;
  SeenBox seen_;
  // Declared last and so destroyed first: the timer whose handler uses this object ends before the
  // other members do.
  QTimer poll_;
};

// Shows real message boxes through the real platform layer; the file dialog alone is scripted.
class RealBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    auto chooser = std::make_unique<apptest::ScriptedChooser>();
    // The window takes ownership of the chooser, so this plain pointer is good for as long as
    // window_ lives.
    chooser_ = chooser.get();
    window_ = std::make_unique<EditorWindow>(QStringLiteral("Vellumcraft"), std::move(chooser));
    window_->show();
    window_->activateWindow();
    // Key presses and focus changes depend on the window being active, so the tests wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Declared before window_, so the window and the file it has open go first and the directory
  // after them.
  testsupport::TempDir dir_;
  apptest::ScriptedChooser* chooser_ = nullptr;
  std::unique_ptr<EditorWindow> window_;
};

using Buttons = std::vector<int>;

TEST_F(RealBoxes, Refusal) {
  BoxAnswerer answer(platform::IDOK);
  window_->LoadCommand();
  const SeenBox& box = answer.Seen();
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Please open a file first.");
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.buttons, Buttons{platform::IDOK});
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.owner, window_.get());
  EXPECT_EQ(box.modality, Qt::WindowModal);
}

TEST_F(RealBoxes, SaveQuestion) {
  window_->NameField()->setFocus();
  QTest::keyClicks(window_->NameField(), "x");
  BoxAnswerer answer(platform::IDNO);
  // No lets the close go ahead without saving, hence true.
  EXPECT_TRUE(window_->CanClose());
  const SeenBox& box = answer.Seen();
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Do you want to save?");
  EXPECT_EQ(box.caption, "Current Record has Changed");
  EXPECT_EQ(box.buttons, (Buttons{platform::IDYES, platform::IDNO}));
  EXPECT_EQ(box.icon, QMessageBox::Question);
  EXPECT_EQ(box.owner, window_.get());
  EXPECT_TRUE(box.escapeLeftItOpen);
}

TEST_F(RealBoxes, ValidatorLeavesTheMainWindowUsable) {
  // setText puts in a number above the limit of 5000; the range is checked when Tab leaves the
  // field.
  window_->NumberField()->setText(QStringLiteral("9999"));
  window_->NumberField()->setFocus();
  bool clearRan = false;
  BoxAnswerer answer(platform::IDOK, [&] {
    // A click on a button of the main window runs its command meanwhile.
    EXPECT_TRUE(window_->isEnabled());
    QTest::mouseClick(window_->Control(ControlId::ClearButton), Qt::LeftButton);
    // Read while the box is still up, so it proves that Clear ran before OK was pressed.
    clearRan = window_->NumberField()->text() == "0";
  });
  QTest::keyClick(window_->NumberField(), Qt::Key_Tab);
  const SeenBox& box = answer.Seen();
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Value is not in the range 0 to 5000.");
  EXPECT_EQ(box.caption, "Validator");
  EXPECT_EQ(box.buttons, Buttons{platform::IDOK});
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  // Without an owner and without modality the box does not block the main window, which is what
  // lets the click above through.
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.modality, Qt::NonModal);
  EXPECT_TRUE(clearRan);
}

TEST_F(RealBoxes, ErrorReport) {
  chooser_->Answer(dir_.File("missing.ERR"));
  BoxAnswerer answer(platform::IDIGNORE);
  window_->OpenFileCommand();
  const SeenBox& box = answer.Seen();
  ASSERT_TRUE(box.seen);
  // The report is composed with CR LF, as the scripted boxes show it; the real box has plain line
  // feeds.
  EXPECT_EQ(box.text, "Btrieve Error # 12 - File not found\nBtrieve Opcode # 0 - Open file\n");
  EXPECT_EQ(box.caption, "BTRIEVE IO ERROR");
  EXPECT_EQ(box.buttons, (Buttons{platform::IDABORT, platform::IDRETRY, platform::IDIGNORE}));
  EXPECT_EQ(box.icon, QMessageBox::Question);
  EXPECT_EQ(box.owner, window_.get());
  EXPECT_EQ(box.modality, Qt::WindowModal);
  EXPECT_TRUE(box.escapeLeftItOpen) << "Esc must not answer Abort";
  EXPECT_FALSE(window_->FileOpen());
}

TEST_F(RealBoxes, OverwriteQuestion) {
  chooser_->Answer(dir_.File("BTRIEVE.ERR"));
  window_->NewFileCommand();
  ASSERT_TRUE(window_->FileOpen());
  window_->NumberField()->setText(QStringLiteral("1"));
  // This save must find a free number: no answerer exists yet, and a question here would wait for
  // ever. It also resets the form, so number and name are set again below.
  window_->SaveCommand();
  window_->NumberField()->setText(QStringLiteral("1"));
  window_->NameField()->setText(QStringLiteral("again"));
  BoxAnswerer answer(platform::IDNO);
  window_->SaveCommand();
  const SeenBox& box = answer.Seen();
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Do you want to overwrite?");
  EXPECT_EQ(box.caption, "Record Already Exists");
  EXPECT_EQ(box.buttons, (Buttons{platform::IDYES, platform::IDNO}));
  EXPECT_EQ(box.icon, QMessageBox::Question);
  // Answering No keeps the typing in the form.
  EXPECT_EQ(window_->NameField()->text(), "again");
}

}  // namespace
