#include "engine/sdl/FontLibrary.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>

#include "engine/Platform.h"

namespace engine::sdl {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
// Far more sizes than one screen uses; beyond this the least recently opened are closed.
constexpr std::size_t kMaxOpenFonts = 48;

}  // namespace

std::string findFontFile(const std::string& family, bool bold) {
    // A private configuration, destroyed after the lookup: the shared one is never set up by us,
    // so nothing of fontconfig is left behind (other users keep their own).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    std::error_code ec;
    if (!path.empty() && !std::filesystem::is_regular_file(path, ec)) path.clear();
    return path;
}

FontLibrary::FontLibrary() {
    if (TTF_Init() != 0) {
        consoleLog(std::string("lumen: cannot start the font renderer (") + TTF_GetError() + "); texts stay blank");
        return;
    }
    ttfReady_ = true;
    // The faces do not change while the game runs: looked up once per process.
    static const std::string regular = findFontFile(kFamily, false);
    static const std::string bold = findFontFile(kFamily, true);
    regularPath_ = regular;
    boldPath_ = bold;
    if (regularPath_.empty())
        consoleLog("lumen: no font found for \"DejaVu Sans\" (install fonts-dejavu-core); texts stay blank");
    if (boldPath_.empty()) boldPath_ = regularPath_;
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : open_) TTF_CloseFont(font);
    open_.clear();
    if (ttfReady_) TTF_Quit();
}

TTF_Font* FontLibrary::font(int pixelSize, bool bold) {
    if (!ttfReady_ || regularPath_.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    if (open_.size() >= kMaxOpenFonts) {
        // Sizes come and go with animated labels; dropping them all is simple and rare.
        for (auto& [k, f] : open_) TTF_CloseFont(f);
        open_.clear();
    }
    TTF_Font* font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
    if (font == nullptr) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open_[key] = font;
    return font;
}

}  // namespace engine::sdl
