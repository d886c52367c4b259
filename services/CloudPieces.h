#pragma once
// The texts of the cloud copy: the endless, settings and stage-set pieces, and the UTF-8 form of a
// slot's data. Everything read here comes from the cloud and is checked in full before any of
// it is used: a reader either returns the whole piece or throws CloudPieceError.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct BeadListData1;

namespace services {

struct CloudPieceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Endless piece: the best score in its first 12 characters (at least 12 digits).
std::int64_t parseEndlessPiece(std::string_view piece);

// ---- Settings piece: the settings line; positions 0, 1, 3 and 4 are restored.
struct SettingsPiece {
    bool music = false;
    bool effects = false;
    bool testMode = false;
    bool noAdverts = false;
};
SettingsPiece parseSettingsPiece(std::string_view piece);

// ---- Stage-set piece: one 21-character stage-list line per stage, each followed by a space,
// from stage 0 up to (not including) the first stage not yet reached. A stage whose best has its
// line of play carries it after the record: ':' and the line (rules/PlayLine.h), so the cloud
// copy keeps the evidence of every best it holds.
inline constexpr char kLineMark = ':';
std::string buildStageSetPiece(std::span<const BeadListData1> table);
// One stage's part of the piece, without the space after it.
std::string stagePart(int stageIdx, int score, int beadclearcount, bool open, const std::string& line);

struct StageRecordPiece {
    int stageIdx = 0;
    int beadclearcount = 0;
    int score = 0;
    bool open = false;
    std::string line;  // "" when the part carries none
};
struct StageSetPiece {
    std::vector<StageRecordPiece> records;  // the non-empty parts, in order
    int partCount = 0;                      // parts between spaces, empty ones included
};
// Throws CloudPieceError for a part that is not a stage-list line of a stage of the set (with a
// line of play that decodes, if any), or whose stage is not its place among the records (the
// k-th record is stage k).
StageSetPiece parseStageSetPiece(std::string_view piece, int stageCount);

// ---- Slot data
std::vector<std::uint8_t> utf8Bytes(std::string_view text);
// Decodes UTF-8; each invalid sequence becomes U+FFFD, so the result is always valid UTF-8.
std::string utf8Text(std::span<const std::uint8_t> bytes);

}  // namespace services
