// What an import promises about any input, shared by the CSV and the JSON
// target: problems and rows name lines of the input, rows come in its
// order, every record it would write keeps the rules and reads back from
// the file's bytes as checked, and those records exported in the same
// format import again to the same records without a problem.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "errorfile/input_source.h"
#include "errorfile/message.h"

namespace fuzzsupport {

using ImportReader = void (*)(InputSource&, RowSink&);

void CheckImport(std::string_view input, ImportReader read,
                 const std::function<std::unique_ptr<MessageWriter>()>& makeWriter);

}  // namespace fuzzsupport
