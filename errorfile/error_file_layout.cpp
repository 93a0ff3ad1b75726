/*
 * Creates error-message files and recognises them, using the same layout constants for both, so
 * that a file made here passes the check. The check gathers every difference it finds before a
 * file is refused, and refusing a file also closes it.
 */
#include "errorfile/error_file_layout.h"

void CreateErrorFile(RecordFile& file) {
  using namespace ErrorFileLayout;
  // The key has to be added before Create, which makes the file with the keys known by then.
  file.AddKey(KeyPosition, KeyLength, KeyFlags, KeyExtendedType, KeyNullValue, KeyJustification);
  file.Create(FileFlags, ErrorRecordLength, PageSize, Preallocation, CreateKeyNumber);
}

std::vector<std::string> ErrorFileLayoutProblems(const RecordFile& file) {
  using namespace ErrorFileLayout;
  std::vector<std::string> problems;
  if (file.VariableLength()) problems.push_back("records are of variable length");
  if (file.RecordLength() != ErrorRecordLength) {
    problems.push_back("records are " + std::to_string(file.RecordLength()) + " bytes long, not " +
                       std::to_string(ErrorRecordLength));
  }
  const KeySegment expected{KeyPosition, KeyLength, KeyFlags, KeyExtendedType, KeyNullValue, 0};
  // The counts are compared first, so Segment(1) is asked for only when there is exactly one
  // segment.
  if (file.IndexCount() != 1 || file.SegmentCount() != 1 || !(file.Segment(1) == expected)) {
    problems.push_back("the keys are not one unique 16-bit integer key on the number");
  }
  return problems;
}

// Gives nothing and leaves the file open when the layout fits. Otherwise the problems are joined
// with semicolons and the file is closed.
std::optional<std::string> CloseIfNotAnErrorMessageFile(RecordFile& file) {
  const std::vector<std::string> problems = ErrorFileLayoutProblems(file);
  if (problems.empty()) return std::nullopt;
  std::string refusal = "not an error-message file: " + std::string(file.FileName().View()) + ": ";
  for (std::size_t i = 0; i < problems.size(); ++i)
    refusal += (i == 0 ? "" : "; ") + problems[i];
  file.Close();
  return refusal;
}
