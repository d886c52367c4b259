#pragma once
// The game's typefaces, located through fontconfig and opened with SDL2_ttf once per pixel size:
// DejaVu Sans (regular and bold) for Latin text, and for Korean, Japanese and Chinese text the
// face fontconfig chooses for that language (Noto Sans CJK from fonts-noto-cjk).
#include <map>
#include <string>
#include <tuple>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

// A font file and the index of the face inside it (a collection holds several).
struct FontFace {
    std::string path;
    int index = 0;
    bool operator==(const FontFace&) const = default;
};

// The face fontconfig chooses for the family (e.g. "DejaVu Sans") or, with `language` (a
// fontconfig language such as "ko", "ja", "zh-cn"), the face that covers that language, bold or
// regular; an empty path if fontconfig knows no usable file.
FontFace findFontFace(const std::string& family, const std::string& language, bool bold);
std::string findFontFile(const std::string& family, bool bold);

// The fontconfig language whose face draws `text`: empty for text DejaVu Sans covers, else
// "ko" for Hangul, "ja" for kana, and for other CJK text `preferred` when that is one of the
// three, else "zh-cn".
std::string faceLanguageFor(const std::string& text, const std::string& preferred);

class FontLibrary {
public:
    // Finds the two faces; a missing face is reported once on the console and its labels are
    // left blank (the game still runs).
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face at `pixelSize` pixels per em (clamped to a sane range) for the face language
    // ("" for Latin); nullptr if unavailable. A language without a face of its own falls back
    // to the Latin face.
    TTF_Font* font(int pixelSize, bool bold, const std::string& language = {});
    bool available() const { return !regular_.path.empty(); }

    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 512;

private:
    const FontFace& face(bool bold, const std::string& language);

    FontFace regular_, bold_;
    std::map<std::pair<std::string, bool>, FontFace> languageFaces_;
    std::map<std::tuple<int, bool, std::string>, TTF_Font*> open_;
    bool ttfReady_ = false;
};

}  // namespace engine::sdl
