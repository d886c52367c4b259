// Feeds arbitrary documents to the realtime-database reader through a file:// address, as the
// version check reads the shipped document. The read either fails with a reason or hands over a
// value that nests no deeper than the reader's limit and has a text form; it never crashes.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "services/RealtimeDatabase.h"

namespace {

using services::RealtimeDatabase;

std::string g_folder;

std::string setUpFolder() {
    char pattern[] = "/tmp/lumen-fuzz-database-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    g_folder = made;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    return made;
}

// Without recursion: a value that broke the limit must not crash the check of it.
int nestingDepth(const nlohmann::json& root) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, above] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, above + 1);
        for (const nlohmann::json& child : *value) pending.emplace_back(&child, above + 1);
    }
    return deepest;
}

void readUnder(const std::string& key, const std::string& url) {
    const services::DatabaseReadResult result = RealtimeDatabase::readNow(url, "", key, std::chrono::seconds(1));
    if (result.snapshot.key != key) std::abort();
    if (!result.ok) {
        if (result.error.empty() || result.snapshot.exists) std::abort();
        return;
    }
    if (!result.error.empty() || result.refused) std::abort();
    if (!result.snapshot.exists) {
        if (!result.snapshot.text().empty()) std::abort();
        return;
    }
    // The value sits one level below the document's root.
    if (nestingDepth(result.snapshot.value) > RealtimeDatabase::kMaxNestingDepth - 1) std::abort();
    (void)result.snapshot.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = setUpFolder();
    static const std::string path = folder + "/realtime.json";
    // A plain write: the input is the subject here, not the writer (and it spares a disk flush).
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    readUnder("ZQVersion", "file://" + path);
    readUnder("a", "file://" + path);
    return 0;
}
