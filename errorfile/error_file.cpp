#include "errorfile/error_file.h"

void CreateErrorFile(RecordFile& file) {
  using namespace ErrorFileLayout;
  file.AddKey(KeyPosition, KeyLength, KeyFlags, KeyExtendedType, KeyNullValue, KeyJustification);
  file.Create(FileFlags, ErrorRecordLength, PageSize, Preallocation, CreateKeyNumber);
}

std::vector<std::string> ErrorFileLayoutProblems(const RecordFile& file) {
  using namespace ErrorFileLayout;
  std::vector<std::string> problems;
  if (file.RecordLength() != ErrorRecordLength) {
    problems.push_back("records are " + std::to_string(file.RecordLength()) + " bytes long, not " +
                       std::to_string(ErrorRecordLength));
  }
  const KeySegment expected{KeyPosition, KeyLength, KeyFlags, KeyExtendedType, KeyNullValue, 0};
  if (file.IndexCount() != 1 || file.SegmentCount() != 1 || !(file.Segment(1) == expected)) {
    problems.push_back("the keys are not one unique 16-bit integer key on the number");
  }
  return problems;
}
