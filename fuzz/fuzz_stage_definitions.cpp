// Feeds arbitrary text to the stage-definition reader, as the packaged-file request hands it over.
// A failure must be a StageDefinitionError, and the progress fields of the table never change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "persist/BeadListData.h"
#include "persist/StageDefinitionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small table, so that the fuzzer finds valid indices easily.
    std::vector<BeadListData1> table(64, BeadListData1(7, 3, true, 2));
    try {
        persist::readStageDefinitions(std::string_view(reinterpret_cast<const char*>(data), size), table);
    } catch (const persist::StageDefinitionError&) {
    }
    for (const BeadListData1& r : table)
        if (r.score != 7 || r.beadclearcount != 3 || !r.lockflag || r.starcnt != 2) std::abort();
    return 0;
}
