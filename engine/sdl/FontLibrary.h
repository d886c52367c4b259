#pragma once
// The game's typeface: DejaVu Sans (regular and bold) located through fontconfig, opened with
// SDL2_ttf once per pixel size and kept open for reuse.
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

// The file fontconfig chooses for the family (e.g. "DejaVu Sans"), bold or regular; empty if
// fontconfig knows no usable file.
std::string findFontFile(const std::string& family, bool bold);

class FontLibrary {
public:
    // Finds the two faces; a missing face is reported once on the console and its labels are
    // left blank (the game still runs).
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face at `pixelSize` pixels per em (clamped to a sane range); nullptr if unavailable.
    TTF_Font* font(int pixelSize, bool bold);
    bool available() const { return !regularPath_.empty(); }

    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 512;

private:
    std::string regularPath_, boldPath_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
    bool ttfReady_ = false;
};

}  // namespace engine::sdl
