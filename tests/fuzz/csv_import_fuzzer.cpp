// errfile's CSV import on any bytes, without a file: the reading (the
// separator found from the header), the rules and the records it would
// write (tests/fuzz/import_checks.h).
#include <cstdint>
#include <string_view>

#include "errorfile/csv_format.h"
#include "tests/fuzz/import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::CheckImport(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [](InputSource& in, RowSink& sink) { ReadCsv(in, sink); },
      [] { return std::make_unique<CsvWriter>(); });
  return 0;
}
