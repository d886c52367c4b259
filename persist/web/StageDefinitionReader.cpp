// The browser's stage definitions: the packaged files hold the stage table that the desktop build
// wrote from the XML at build time (persist/StageTableText.h).
#include "persist/StageDefinitionReader.h"

#include "persist/StageTableText.h"

namespace persist {

DefinitionRead readStageDefinitions(std::string_view fetchedText, std::span<BeadListData1> table) {
    return readStageTable(fetchedText, table);
}

}  // namespace persist
