#pragma once
// Whose progress a data folder holds: the account it was played and saved under, one line in
// "/ProgressOwner.cfg", written whole and renamed into place. Scores are posted only to that
// account, and signing in to another one asks first whether to merge the progress into it or to
// keep it apart.
//
// Keeping apart moves the folder's progress files (stage lists, endless best, owner) into a folder
// of their own inside the data folder, named after their account, and brings back the files kept
// for the account signed in, if any. Settings stay: they belong to the installation.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace services::progressowner {

inline constexpr const char* kFileName = "/ProgressOwner.cfg";
inline constexpr std::size_t kMaxAccountBytes = 512;

struct OwnerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The account recorded in the folder; nullopt when none is. Throws OwnerError for a file that is
// not one line of printable text of at most kMaxAccountBytes (it is left as it is).
std::optional<std::string> read(const std::string& dataFolder);
void write(const std::string& dataFolder, const std::string& account);

// Whether the folder holds any progress file (a stage list or the endless best).
bool holdsProgress(const std::string& dataFolder);

// The folder inside dataFolder where the progress of account is kept apart.
std::string keptFolder(const std::string& dataFolder, const std::string& account);

// Moves the progress files of `from` into `to` (created when missing). Every file is moved or,
// when one cannot be, none is (those moved go back). Throws OwnerError.
void moveProgress(const std::string& from, const std::string& to);

}  // namespace services::progressowner
