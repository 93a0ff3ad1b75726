/*
 * Holds the one note function for the whole program; a later install replaces it, and before any
 * the note is empty.
 */
#include "status/status_notes.h"

#include <utility>

namespace {

StatusNote& Installed() {
  static StatusNote note;
  return note;
}

}  // namespace

void InstallStatusNote(StatusNote note) {
  Installed() = std::move(note);
}

std::string StatusNoteFor(std::int16_t status, std::string_view fileName) {
  const StatusNote& note = Installed();
  return note ? note(status, fileName) : std::string();
}
