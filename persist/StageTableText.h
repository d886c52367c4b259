#pragma once
// The stage definitions as a plain table, for the browser build, which has no XML parser: the
// desktop build reads the packaged XML (StageDefinitionReader) and writes the stages it defines
// in this form; the browser reads them back through the same field checks. The text starts with
// a byte-order mark, like the XML, then the line "lumen-stages 1", then one line a stage: the
// eight fields of kStageFieldNames separated by tabs, with "\\", tab and line breaks in the
// clear message escaped as \\, \t, \n and \r.
#include <span>
#include <string>
#include <string_view>

#include "persist/StageDefinitionReader.h"

struct BeadListData1;

namespace persist {

// Every defined slot of `table` (one with a board), in slot order.
std::string formatStageTable(std::span<const BeadListData1> table);

// Fills the definition fields as readStageDefinitions does, line by line: a line that cannot be
// read is refused on its own. Throws StageDefinitionError when the text as a whole is not a stage
// table.
DefinitionRead readStageTable(std::string_view text, std::span<BeadListData1> table);

}  // namespace persist
