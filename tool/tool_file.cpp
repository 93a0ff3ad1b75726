#include "tool/tool_file.h"

#include "say.h"

bool ToolFile::OpenAndSay(bool readOnly) {
  if (Open(readOnly)) return true;
  if (LayoutRefusal()) Say(*LayoutRefusal());
  return false;
}
