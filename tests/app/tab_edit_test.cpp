// The text field shows a program-set text with ShowText exactly as
// setPlainText shows it: the same text, marks, history, cursor, view and
// pixels, whatever the field held before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "app/editor_window.h"
#include "app/tab_edit.h"

namespace {

// A snapshot of what a user could tell apart between two fields. StateOf fills it by position, so
// the order of the members here must match the order of the values there.
struct FieldState {
  QString text;
  bool modified;
  bool undo;
  bool redo;
  int position;
  int anchor;
  int scroll;
  int scrollMaximum;
  int topLeftPosition;
  QImage pixels;
};

FieldState StateOf(TabEdit& field, bool withPixels) {
  // Layout and scroll bar changes may still wait in the event queue. They are worked off first, so
  // that the scroll range and the top position are the settled ones.
  QApplication::processEvents();
  const QTextDocument* doc = field.document();
  return {field.Text(),
          doc->isModified(),
          doc->isUndoAvailable(),
          doc->isRedoAvailable(),
          field.textCursor().position(),
          field.textCursor().anchor(),
          field.verticalScrollBar()->value(),
          field.verticalScrollBar()->maximum(),
          field.cursorForPosition(QPoint(0, 0)).position(),
          withPixels ? field.grab().toImage() : QImage()};
}

void ExpectSame(const FieldState& expected, const FieldState& actual, const char* what) {
  EXPECT_EQ(actual.text.toStdString(), expected.text.toStdString()) << what;
  EXPECT_EQ(actual.modified, expected.modified) << what;
  EXPECT_EQ(actual.undo, expected.undo) << what;
  EXPECT_EQ(actual.redo, expected.redo) << what;
  EXPECT_EQ(actual.position, expected.position) << what;
  EXPECT_EQ(actual.anchor, expected.anchor) << what;
  EXPECT_EQ(actual.scroll, expected.scroll) << what;
  EXPECT_EQ(actual.scrollMaximum, expected.scrollMaximum) << what;
  EXPECT_EQ(actual.topLeftPosition, expected.topLeftPosition) << what;
  // Two null images compare equal, so this passes when both snapshots were taken without pixels.
  // Taking only one of them with pixels would fail.
  EXPECT_TRUE(actual.pixels == expected.pixels) << what;
}

// Builds one long paragraph, "word0 word1 ...", which gets its height from wrapping alone. Lines
// makes many short paragraphs instead, and its closing newline adds an empty last one.
QString Words(int count) {
  QString text;
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("word%1 ").arg(i);
  return text;
}

QString Lines(int count) {
  QString text;
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("line %1\n").arg(i);
  return text;
}

// Two real windows side by side: the field of one is set with setPlainText,
// the other's with ShowText, after the same edits.
class ShowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both windows must be really on screen before a test starts, since wrapping, scroll range and
    // pixels depend on the shown size.
    for (auto& window : windows_) {
      window = std::make_unique<EditorWindow>(QStringLiteral("Vellumcraft"), nullptr);
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
  }

  TabEdit& Field(int i) { return *windows_[i]->TextField(); }

  // Runs one edit on both fields, so that they have the same history before they are set in the
  // two different ways.
  template <typename Edit>
  void Both(Edit edit) {
    edit(Field(0));
    edit(Field(1));
  }

  // Field 0 is the reference and field 1 the one under test; a mix-up would swap expected and
  // actual in the messages.
  void ExpectShownAlike(const QString& text, const char* what) {
    Field(0).setPlainText(text);
    Field(1).ShowText(text);
    // A focused field's caret blinks: its pixels are compared without focus.
    const bool pixels = !Field(0).hasFocus() && !Field(1).hasFocus();
    ExpectSame(StateOf(Field(0), pixels), StateOf(Field(1), pixels), what);
  }

  std::unique_ptr<EditorWindow> windows_[2];
};

TEST_F(ShowTextTest, ShowsATextAsSetPlainTextDoes) {
  // Each row names the text before, an edit that leaves some state behind, and the text then
  // shown. The state is what counts: a scroll position, a selection, a redo step or a
  // half-finished composition must not survive in one field and vanish in the other.
  const struct {
    const char* what;
    QString before;
    void (*edit)(TabEdit&);
    QString shown;
  } rows[] = {
      {"empty to short", QString(), [](TabEdit&) {}, QStringLiteral("Disk full")},
      {"short to empty", QStringLiteral("Disk full"), [](TabEdit&) {}, QString()},
      {"to a text longer than the view", QStringLiteral("x"), [](TabEdit&) {}, Words(120)},
      {"scrolled to the end", Words(150),
       [](TabEdit& f) {
         f.moveCursor(QTextCursor::End);
         f.verticalScrollBar()->setValue(f.verticalScrollBar()->maximum());
       },
       Words(140)},
      {"scrolled lines to lines", Lines(40),
       [](TabEdit& f) { f.verticalScrollBar()->setValue(f.verticalScrollBar()->maximum()); },
       Lines(30)},
      {"one line to many", Words(3), [](TabEdit&) {}, Lines(25)},
      {"many lines to one", Lines(25), [](TabEdit&) {}, Words(3)},
      {"a selection", Words(20), [](TabEdit& f) { f.selectAll(); }, Words(10)},
      {"a selection to empty", Words(20), [](TabEdit& f) { f.selectAll(); }, QString()},
      {"scrolled to empty", Lines(40),
       [](TabEdit& f) {
         f.moveCursor(QTextCursor::End);
         // Half way down is neither end of the range, so a position that was merely kept or
         // clamped shows up.
         f.verticalScrollBar()->setValue(f.verticalScrollBar()->maximum() / 2);
       },
       QString()},
      {"typed over", QString(),
       [](TabEdit& f) {
         QTest::keyClicks(&f, QStringLiteral("typed"));
         // Undoing the typing leaves a redo step behind, which the redo mark in the snapshot then
         // compares.
         f.undo();
       },
       QStringLiteral("shown")},
      {"the same text again", Words(30), [](TabEdit&) {}, Words(30)},
      {"a composition under way", Words(5),
       [](TabEdit& f) {
         // The composed text is shown in the field but is not yet part of the document, so
         // replacing the document's text has to deal with it separately.
         QInputMethodEvent compose(QStringLiteral("comp"), {});
         QApplication::sendEvent(&f, &compose);
       },
       Words(8)},
      {"the longest text", QString(), [](TabEdit&) {}, QString(TabEdit::MaxLength, u'w')},
      {"beyond the cap", Words(10), [](TabEdit&) {}, QString(TabEdit::MaxLength + 40, u'v')},
      {"a character the file cannot hold", QString(), [](TabEdit&) {}, QStringLiteral("a\u03A9b")},
  };
  for (const auto& row : rows) {
    Both([&row](TabEdit& f) {
      f.setPlainText(row.before);
      // The edits read the scroll bar's maximum, which must already be that of the row's first
      // text.
      QApplication::processEvents();
      row.edit(f);
    });
    ExpectShownAlike(row.shown, row.what);
  }
}

TEST_F(ShowTextTest, TheFieldGoesOnAlikeAfterwards) {
  // The focus is put in the field under test only. While it has it, ExpectShownAlike leaves out
  // the pixels and compares the rest.
  windows_[1]->TextField()->setFocus(Qt::OtherFocusReason);
  Both([](TabEdit& f) {
    f.setPlainText(Lines(40));
    // The cursor starts at the end of the old text, so the typing below lands before "word0" only
    // if showing the new text moved it to the start.
    f.moveCursor(QTextCursor::End);
  });
  ExpectShownAlike(Words(100), "focused");
  // Typing goes in at the start, the first change is marked and undone.
  Both([](TabEdit& f) {
    QTest::keyClicks(&f, QStringLiteral("ab"));
    QTest::keyClick(&f, Qt::Key_Return);
  });
  ExpectSame(StateOf(Field(0), false), StateOf(Field(1), false), "typed after");
  EXPECT_TRUE(Field(1).Text().startsWith(QStringLiteral("ab\nword0")));
  Both([](TabEdit& f) {
    // An undo with nothing left does nothing, so three calls are enough for two letters and a
    // Return, however the field groups them.
    f.undo();
    f.undo();
    f.undo();
  });
  ExpectSame(StateOf(Field(0), false), StateOf(Field(1), false), "undone");
  EXPECT_EQ(Field(1).Text(), Words(100));
  // The history must end at the shown text: no further undo may bring back the forty lines from
  // before it.
  EXPECT_FALSE(Field(1).document()->isUndoAvailable());
}

TEST_F(ShowTextTest, AHiddenFieldShowsAlikeOnceShown) {
  for (auto& window : windows_)
    window->hide();
  // Both texts are set while no window is visible, so any layout or scrolling put off until the
  // showing must still come out alike.
  Field(0).setPlainText(Lines(30));
  Field(1).ShowText(Lines(30));
  for (auto& window : windows_) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  ExpectSame(StateOf(Field(0), true), StateOf(Field(1), true), "shown later");
}

}  // namespace
