#pragma once
// The four slots of the cloud copy, in the order both flows handle them: the endless best, the
// settings line, the S-set and the B-set records. Each slot names its saved game after the local
// file it copies, builds the piece a save sends, and checks a piece a load brings back.
//
// Checking a piece changes nothing: it yields the local files the piece rewrites and the change
// in memory that follows, so a load can check every slot before it touches any.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

struct CloudSlot {
    std::string name;                                 // the saved game: the local file's name
    std::function<std::string()> localPiece;          // what a save sends; "" sends nothing
    std::function<Restore(const std::string&)> check;  // throws when the piece is not one of ours
    const char* checkErrorLabel = "";                 // logs a piece that failed its check
};

enum class SlotKind { Endless = 0, Settings = 1, StagesS = 2, StagesB = 3 };

const std::vector<CloudSlot>& cloudSlots();
const CloudSlot& cloudSlot(SlotKind kind);

// The pieces, as the slots build them; each catches and logs its own failure and gives "".
std::string endlessPiece();
std::string settingsPiece();
std::string stageSetPiece(bool setS);

struct FileRewriteError : std::runtime_error {
    FileRewriteError(const char* label_, const std::string& message) : std::runtime_error(message), label(label_) {}
    const char* label;  // the error-log label of the file that failed
};

// Writes every file or none: each goes to a staged file beside it first, and only when all are
// staged are they renamed into place. Throws FileRewriteError.
void rewriteTogether(const std::vector<FileRewrite>& files);

// Checks a stage-set piece, rewrites the set's files and applies the records in memory. False
// (with the slot's log line) when the piece is rejected or a file could not be written.
bool restoreStageSet(const std::string& piece, bool setS);

}  // namespace services
