#pragma once
// The four slots of the cloud copy, in the order both flows handle them: the endless best, the
// settings line, the S-set and the B-set records. Each slot names its saved game after the local
// file it copies, gives this installation's copy, merges it with the cloud's (the progress merge:
// no best is lowered, the newer settings win), and checks a piece a load brings back.
//
// Checking a piece changes nothing: it yields the local files the piece rewrites and the change
// in memory that follows, so a load can check every slot before it touches any.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "stages/ProgressMerge.h"

namespace services {

// One local file as a load leaves it, with the error-log label of its writer.
struct FileRewrite {
    std::string path;
    std::string content;
    const char* errorLabel = "";
};

// What a checked cloud piece does to the game.
struct Restore {
    std::vector<FileRewrite> files;  // written first, all of them or none
    std::function<void()> apply;     // then the state in memory follows them
};

// One copy of a slot's piece, with the time it last changed (milliseconds since the epoch; 0
// when unknown). An empty piece: that copy has nothing for the slot.
struct SlotCopy {
    std::string piece;
    std::int64_t changedMs = 0;
};

struct CloudSlot {
    std::string name;                     // the saved game: the local file's name
    std::function<SlotCopy()> localCopy;  // this installation's copy
    // The union of this installation's copy and the cloud's, as a piece ("" when neither has
    // one). Throws CloudPieceError when either piece is not one of ours.
    std::function<std::string(const SlotCopy& local, const SlotCopy& cloud)> merge;
    std::function<Restore(const std::string&)> check;  // throws when the piece is not one of ours
    const char* checkErrorLabel = "";                  // logs a piece that failed its check
};

enum class SlotKind { Endless = 0, Settings = 1, StagesS = 2, StagesB = 3 };

const std::vector<CloudSlot>& cloudSlots();
const CloudSlot& cloudSlot(SlotKind kind);

// The pieces, as the slots build them; each catches and logs its own failure and gives "".
std::string endlessPiece();
std::string settingsPiece();
std::string stageSetPiece(bool setS);

// The stage records a stage-set piece holds, each with its line when the line proves the record's
// best on the stage in memory; and the piece of a list of records: every record up to the last
// stage reached, one part each (stagePart), each followed by a space.
std::vector<stages::StageRecord> stageRecordsOf(const std::string& piece, bool setS);
std::string stagePieceOf(const std::vector<stages::StageRecord>& records);
// The stars a stage-set piece's records earn, counted as the stage-list reader counts them (0 for
// ""). Throws CloudPieceError when the piece is not one of ours.
int starsOfPiece(const std::string& piece, bool setS);
// When this installation's progress last changed: the newest of its slot files' times
// (milliseconds since the epoch; 0 when it has none).
std::int64_t localProgressChangedMs();

struct FileRewriteError : std::runtime_error {
    FileRewriteError(const char* label_, const std::string& message) : std::runtime_error(message), label(label_) {}
    const char* label;  // the error-log label of the file that failed
};

// Writes every file or none: each goes to a staged file beside it first, and only when all are
// staged are they renamed into place. Throws FileRewriteError.
void rewriteTogether(const std::vector<FileRewrite>& files);

// A bad piece met by checkPieces: its slot's error-log label and what is wrong.
struct PieceCheckError : std::runtime_error {
    PieceCheckError(const char* label_, const std::string& message) : std::runtime_error(message), label(label_) {}
    const char* label;
};

// Checks every piece (one per slot, in slot order) that differs from this installation's copy of
// its slot; an empty piece leaves its slot's files. Throws PieceCheckError, and then nothing changed.
std::vector<Restore> checkPieces(const std::vector<std::string>& pieces, const std::vector<SlotCopy>& local);
// The files the checked pieces rewrite, in order.
std::vector<FileRewrite> filesOf(const std::vector<Restore>& restores);
// Rewrites every file of the checked pieces together (throws FileRewriteError, and then nothing
// changed), then the state in memory follows: stars, locks and totals recounted from the files.
void restoreTogether(const std::vector<Restore>& restores);

// Checks a stage-set piece, rewrites the set's files and applies the records in memory. False
// (with the slot's log line) when the piece is rejected or a file could not be written.
bool restoreStageSet(const std::string& piece, bool setS);

}  // namespace services
