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

FontFace findFontFace(const std::string& family, const std::string& language, bool bold) {
    // A private configuration, destroyed after the lookup: the shared one is never set up by us,
    // so nothing of fontconfig is left behind (other users keep their own).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!language.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FontFace face;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            face.path = reinterpret_cast<const char*>(file);
        // A face that does not cover the language is no better than the Latin one.
        FcLangSet* languages = nullptr;
        if (!language.empty() &&
            (FcPatternGetLangSet(match, FC_LANG, 0, &languages) != FcResultMatch ||
             FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language.c_str())) == FcLangDifferentLang))
            face.path.clear();
        if (FcPatternGetInteger(match, FC_INDEX, 0, &face.index) != FcResultMatch) face.index = 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    std::error_code ec;
    if (!face.path.empty() && !std::filesystem::is_regular_file(face.path, ec)) face = {};
    return face;
}

std::string findFontFile(const std::string& family, bool bold) { return findFontFace(family, {}, bold).path; }

namespace {

// The next code point of UTF-8 text (invalid bytes read as themselves).
char32_t nextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= text.size()) extra = 0;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool isHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF);
}
bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); }
// CJK symbols, ideographs, compatibility forms and full-width forms: beyond DejaVu Sans.
bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

std::string faceLanguageFor(const std::string& text, const std::string& preferred) {
    bool hangul = false, kana = false, wide = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = nextCodePoint(text, i);
        hangul = hangul || isHangul(c);
        kana = kana || isKana(c);
        wide = wide || isWide(c);
    }
    if (hangul) return "ko";
    if (kana) return "ja";
    if (!wide) return {};
    if (preferred == "ko" || preferred == "ja" || preferred == "zh-cn") return preferred;
    return "zh-cn";
}

FontLibrary::FontLibrary() {
    if (TTF_Init() != 0) {
        consoleLog(std::string("lumen: cannot start the font renderer (") + TTF_GetError() + "); texts stay blank");
        return;
    }
    ttfReady_ = true;
    // The faces do not change while the game runs: looked up once per process.
    static const FontFace regular = findFontFace(kFamily, {}, false);
    static const FontFace bold = findFontFace(kFamily, {}, true);
    regular_ = regular;
    bold_ = bold;
    if (regular_.path.empty())
        consoleLog("lumen: no font found for \"DejaVu Sans\" (install fonts-dejavu-core); texts stay blank");
    if (bold_.path.empty()) bold_ = regular_;
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : open_) TTF_CloseFont(font);
    open_.clear();
    if (ttfReady_) TTF_Quit();
}

const FontFace& FontLibrary::face(bool bold, const std::string& language) {
    const FontFace& latin = bold ? bold_ : regular_;
    if (language.empty()) return latin;
    const auto key = std::make_pair(language, bold);
    auto it = languageFaces_.find(key);
    if (it == languageFaces_.end()) {
        FontFace found = findFontFace({}, language, bold);
        if (found.path.empty()) {
            consoleLog("lumen: no font covers the language \"" + language + "\" (install fonts-noto-cjk)");
            found = latin;
        }
        it = languageFaces_.emplace(key, found).first;
    }
    return it->second;
}

TTF_Font* FontLibrary::font(int pixelSize, bool bold, const std::string& language) {
    if (!ttfReady_ || regular_.path.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_tuple(pixelSize, bold, language);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    if (open_.size() >= kMaxOpenFonts) {
        // Sizes come and go with animated labels; dropping them all is simple and rare.
        for (auto& [k, f] : open_) TTF_CloseFont(f);
        open_.clear();
    }
    const FontFace& chosen = face(bold, language);
    TTF_Font* font = TTF_OpenFontIndex(chosen.path.c_str(), pixelSize, chosen.index);
    if (font == nullptr) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open_[key] = font;
    return font;
}

}  // namespace engine::sdl
