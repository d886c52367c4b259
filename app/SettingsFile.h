#pragma once
// The settings line: seven plain characters (music, effects, language digit, test mode,
// no-adverts, two skin digits), one cipher line in the data folder.
#include <string>

namespace settingsfile {

inline constexpr const char* kFileName = "/csz4d17jugbmp0y7u8dazq.icfg";
inline constexpr int kLastSkin = 6;  // skins 0 to 6; any other number reads as skin 0

// Data folder + the file name.
std::string path();

// The plain line built from the current ClsData options.
std::string formatLine();

// Applies a deciphered settings text to ClsData field by field, each under its length condition.
// Throws std::runtime_error at the first field it cannot read; the fields before it stay applied.
void applyText(const std::string& text);

}  // namespace settingsfile
