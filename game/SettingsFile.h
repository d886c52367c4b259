#pragma once
// The settings line: seven plain characters (music, effects, language digit, test mode,
// no-adverts, two skin digits), one cipher line in the data folder.
#include <cstddef>
#include <string>
#include <string_view>

namespace game::settingsfile {

inline constexpr const char* kFileName = "/csz4d17jugbmp0y7u8dazq.icfg";
// One line of 44 characters; anything near this cap is not a settings file.
inline constexpr std::size_t kMaxFileBytes = 1024;
inline constexpr int kLastSkin = 6;      // skins 0 to 6; any other number reads as skin 0
inline constexpr int kLastLanguage = 3;  // languages 0 to 3; a digit past it is a bad value

// Data folder + the file name.
std::string path();

// The plain line built from the current ClsData options.
std::string formatLine();

// Applies a deciphered settings text to ClsData field by field, each under its length condition.
// Throws std::runtime_error at the first field it cannot read; the fields before it stay applied.
void applyText(const std::string& text);

// The settings file as read: every line deciphered, the last one that deciphers is the settings
// text; lines that do not are skipped and counted. Never throws for anything the bytes hold.
struct SettingsContent {
    std::string text;
    int refusedLines = 0;
    std::string firstFault;  // "line 1: ..." for the first refused line
    bool whole() const { return refusedLines == 0; }
};
SettingsContent readSettingsText(std::string_view bytes);

}  // namespace game::settingsfile
