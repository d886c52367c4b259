/*
 * Loads both stage tables in the constructor and throws unless every stage has a playable board,
 * so code holding a StageBook need not check the boards again. No member changes the tables
 * afterwards, and the pointers that stage() returns point into them, valid only while the book
 * lives.
 */
#include "server/domain/StageBook.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "persist/StageDefinitionReader.h"
#include "rules/PlayLine.h"

namespace server {

namespace {

// 64 * 1,048,576 = 67,108,864 bytes, compared with the size on disk before any of the file is read
// into memory.
constexpr std::uintmax_t kMaxStageFile = 64u << 20;

std::vector<BeadListData1> readSet(const std::string& folder, const char* name, int size) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) throw StageBookError("stage file " + path.string() + " cannot be read: " + error.message());
    if (bytes > kMaxStageFile) throw StageBookError("stage file " + path.string() + " is above 64 MiB");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw StageBookError("stage file " + path.string() + " cannot be read");
    std::vector<BeadListData1> table(static_cast<std::size_t>(size));
    try {
        const persist::DefinitionRead read = persist::readStageDefinitions(text.str(), table);
        // One refused element condemns the whole file; a partly filled table is never returned.
        if (read.refused > 0)
            throw StageBookError("stage file " + path.string() + " is damaged: " + std::to_string(read.refused) +
                                 " stages refused, the first because " + read.firstFault);
    } catch (const persist::StageDefinitionError& e) {
        throw StageBookError("stage file " + path.string() + " is damaged: " + e.what());
    }
    // Replaying an empty line makes no move, so it tests the board alone. The index in the message
    // is zero-based, as in stage().
    for (std::size_t i = 0; i < table.size(); ++i)
        if (rules::replayLine(table[i].beaddata, {}).fault == rules::PlayLineReplay::Fault::BadBoard)
            throw StageBookError("stage file " + path.string() + " gives stage " + std::to_string(i) + " no board of " +
                                 std::to_string(rules::BoardRules::kCells) + " digits");
    return table;
}

}  // namespace

StageBook::StageBook(const std::string& folder)
    : s_(readSet(folder, "BeadListData_S.xml", BeadListData::kStageCountS)),
      b_(readSet(folder, "BeadListData_B.xml", BeadListData::kStageCountB)) {}

const BeadListData1* StageBook::stage(char set, int index) const {
    const std::vector<BeadListData1>* table = set == 'S' ? &s_ : set == 'B' ? &b_ : nullptr;
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (table == nullptr || index < 0 || static_cast<std::size_t>(index) >= table->size()) return nullptr;
    return &(*table)[static_cast<std::size_t>(index)];
}

}  // namespace server
