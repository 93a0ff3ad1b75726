// What a report may add to a status's text about the file: who or what is
// in the way of a refused write, say. The record manager knows what lies
// beside its files; the record file layer installs its answer here, and the
// status handling asks before it words a report. None installed: no note.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using StatusNote = std::function<std::string(std::int16_t status, std::string_view fileName)>;

void InstallStatusNote(StatusNote note);

// The note for status on the file; empty when there is none.
std::string StatusNoteFor(std::int16_t status, std::string_view fileName);
