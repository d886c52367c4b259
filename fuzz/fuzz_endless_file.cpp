// Feeds arbitrary file content to the endless-file reader, once as stored (cipher lines) and
// once with the cipher switched off, so the 12-digit parser sees the raw bytes too. The reader
// must report, never crash, and never take a negative best.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Platform.h"
#include "game/BeadMgr.h"
#include "fuzz/FuzzKey.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"

namespace {

std::string g_folder;

std::string setUpDataFolder() {
    setUpFuzzKey();
    engine::setConsoleSink([](const std::string&) {});
    char pattern[] = "/tmp/lumen-fuzz-endless-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    ClsData::G_RootPAthpersistentDataPath = made;
    g_folder = made;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    return made;
}

void loadWithCipher(bool cipherOn) {
    ClsData::G_EncryptFlag = cipherOn;
    ClsData::G_EndlessHCurrScore = 0;
    BeadMgr::FileEndLessLoad();
    const std::int64_t best = ClsData::G_EndlessHCurrScore;
    if (best < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = setUpDataFolder();
    // A plain write: the input is the subject here, not the writer (and it spares a disk flush).
    std::ofstream(BeadMgr::EndlessFilePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    loadWithCipher(true);
    loadWithCipher(false);
    ClsData::G_EncryptFlag = true;
    // The error log and the files kept aside would grow with every input.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
    return 0;
}
