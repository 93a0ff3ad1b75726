/*
 * Asks for one line of text through Qt's input dialog, behind the TextPrompt interface.
 */
#include "app/text_prompt.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

class DialogTextPrompt : public TextPrompt {
 public:
  std::optional<QString> Ask(QWidget* owner, const QString& caption, const QString& label,
                             const QString& initial) override {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(owner, caption, label, QLineEdit::Normal, initial, &accepted);
    // Only a cancel gives none; an accepted empty line comes back as an empty string.
    if (!accepted) return std::nullopt;
    return text;
  }
};

}  // namespace

std::unique_ptr<TextPrompt> MakeDialogTextPrompt() {
  return std::make_unique<DialogTextPrompt>();
}
