// A real EditorWindow, shown and active on the offscreen platform, with
// scripted message boxes and a scripted file chooser.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLineEdit>

#include "app/editor_window.h"
#include "app/file_chooser.h"
#include "app/form_ids.h"
#include "app/tab_edit.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_dir.h"

namespace apptest {

class ScriptedChooser : public FileChooser {
 public:
  struct Call {
    QWidget* owner;
    QString caption;
    QString initialText;
    Purpose purpose;
  };

  struct TypedCall {
    QString caption;
    QString initialText;
    std::vector<FileType> types;
    Purpose purpose;
  };

  // Queues the answer of the next Choose; none = the user cancelled.
  void Answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
  // Queues the answer of the next ChooseTyped: a path and the type chosen.
  void AnswerTyped(std::optional<TypedChoice> choice) {
    typedAnswers_.push_back(std::move(choice));
  }
  const std::vector<Call>& Calls() const { return calls_; }
  const std::vector<TypedCall>& TypedCalls() const { return typedCalls_; }
  std::size_t PendingAnswers() const { return answers_.size() + typedAnswers_.size(); }

  std::optional<std::string> Choose(QWidget* owner, const QString& caption,
                                    const QString& initialText, Purpose purpose) override {
    calls_.push_back({owner, caption, initialText, purpose});
    if (answers_.empty()) {
      ADD_FAILURE() << "unscripted file chooser \"" << caption.toStdString() << '"';
      return std::nullopt;
    }
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  std::optional<TypedChoice> ChooseTyped(QWidget* /*owner*/, const QString& caption,
                                         const QString& initialText,
                                         const std::vector<FileType>& types,
                                         Purpose purpose) override {
    typedCalls_.push_back({caption, initialText, types, purpose});
    if (typedAnswers_.empty()) {
      ADD_FAILURE() << "unscripted file chooser \"" << caption.toStdString() << '"';
      return std::nullopt;
    }
    std::optional<TypedChoice> answer = std::move(typedAnswers_.front());
    typedAnswers_.pop_front();
    return answer;
  }

 private:
  std::deque<std::optional<std::string>> answers_;
  std::deque<std::optional<TypedChoice>> typedAnswers_;
  std::vector<Call> calls_;
  std::vector<TypedCall> typedCalls_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto chooser = std::make_unique<ScriptedChooser>();
    chooser_ = chooser.get();
    window_ = std::make_unique<EditorWindow>(QStringLiteral("Vellumcraft"), std::move(chooser));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  void TearDown() override {
    // The window owns the chooser.
    if (window_) {
      EXPECT_EQ(chooser_->PendingAnswers(), 0u) << "scripted file choices were not used";
    }
  }

  EditorWindow& Window() { return *window_; }
  QWidget* Control(int id) { return window_->Control(id); }
  static QWidget* Focus() { return QApplication::focusWidget(); }

  // Keys go where the keyboard would send them: to the focused widget.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focus(), key, modifiers);
  }
  static void Type(const QString& text) { QTest::keyClicks(Focus(), text); }
  // A key that brings a character a plain key click cannot name.
  static void TypeCharacter(const QString& character) {
    QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key_unknown, character, Qt::NoModifier);
  }
  void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  void FocusControl(int id) {
    Control(id)->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(Focus(), Control(id));
  }
  // Fills the form the way a user does: each field's text replaced by typing.
  void Fill(const QString& number, const QString& name, const QString& text) {
    FocusControl(ControlId::NumberEdit);
    window_->NumberField()->selectAll();
    Type(number);
    FocusControl(ControlId::NameEdit);
    window_->NameField()->selectAll();
    Type(name);
    FocusControl(ControlId::TextEdit);
    window_->TextField()->selectAll();
    Type(text);
  }

  // Declared first: boxes may still come while the window is destroyed.
  testsupport::FakePlatform platform_;
  testsupport::TempDir dir_;
  ScriptedChooser* chooser_ = nullptr;
  std::unique_ptr<EditorWindow> window_;
};

}  // namespace apptest
