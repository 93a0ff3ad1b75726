// TextPrompt: how a command asks the user for a line of text (Find's "Find
// what:"). The window holds one; tests install a scripted one.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QWidget;

class TextPrompt {
 public:
  TextPrompt() = default;
  TextPrompt(const TextPrompt&) = delete;
  TextPrompt& operator=(const TextPrompt&) = delete;
  virtual ~TextPrompt() = default;

  // Asks modally over owner, the field holding initial; none when the user
  // cancelled.
  virtual std::optional<QString> Ask(QWidget* owner, const QString& caption, const QString& label,
                                     const QString& initial) = 0;
};

// Qt's input dialog.
std::unique_ptr<TextPrompt> MakeDialogTextPrompt();
