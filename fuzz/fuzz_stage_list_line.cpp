// Feeds arbitrary lines to the stage-list line reader, both as deciphered plain lines and as cipher
// lines read from a file. A full line that reads back must write out to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/AtomicFile.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "fuzz/FuzzKey.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "persist/StageListFile.h"

namespace {

void readPlain(const std::string& plain) {
    try {
        const persist::StageListLine line = persist::parseStageListLine(plain);
        if (line.kind != persist::StageListLine::Kind::Full || line.stageIdx < 0 || line.stageIdx > 99999 ||
            line.beadclearcount > 99999)
            return;
        const std::string written = persist::formatStageListLine(
            line.stageIdx, BeadListData1(line.score, line.beadclearcount, line.lockflag, 0));
        const persist::StageListLine again = persist::parseStageListLine(written);
        if (again.stageIdx != line.stageIdx || again.score != line.score ||
            again.beadclearcount != line.beadclearcount || again.lockflag != line.lockflag)
            std::abort();
    } catch (const persist::StageListLineError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUpFuzzKey();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : engine::splitLines(text)) {
        readPlain(line);
        try {
            readPlain(AesEncryptor::DecryptString(line, kCipherOn));
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
