#pragma once
// Label text as textures: white glyphs (tinted when drawn) laid out in lines, broken at spaces to
// fit a width, made smaller when it still does not fit its box, and kept per text, style and size.
#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/TextureStore.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine::sdl {

struct TextStyle {
    int pixelSize = 32;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0;  // pixels; 0 keeps each paragraph on one line
    // Pixels; when the text needs several lines that overflow this height, or a word is wider
    // than wrapWidth, the text is set smaller (down to kSmallestFit of its size) until it fits.
    int boxHeight = 0;
    // The fontconfig language of the face ("" for Latin; "ko", "ja", "zh-cn"): chosen from the
    // text and the current language by `get`, or set by the caller of the layout functions.
    std::string faceLanguage;
};

class TextTextures {
public:
    explicit TextTextures(SDL_Renderer* renderer);

    // The text drawn in white, in a face for the shown language's code. With `approximate`, an existing texture of the same text and style
    // at another size may be returned (see madeFor.a, its pixel size) instead of a new one.
    // nullptr for empty text or when no font is available.
    const StoredTexture* get(const std::string& text, const TextStyle& style, const std::string& language,
                             bool approximate);

    void endFrame() { store_.endFrame(); }
    std::size_t count() const { return store_.count(); }
    std::size_t bytes() const { return store_.bytes(); }
    void setBudget(std::size_t bytes) { store_.setBudget(bytes); }

    // The face language for the text shown in the language of that code (see TextStyle::faceLanguage).
    static std::string faceLanguageFor(const std::string& text, const std::string& language);

    // The text broken into lines: at each '\n', and where a line would pass `wrapWidth` pixels at
    // spaces or between two CJK characters (a word wider than that stays whole on its own line).
    std::vector<std::string> layoutLines(const std::string& text, const TextStyle& style);
    // The pixel size the text is set at: the style's own, or smaller so that it fits its box.
    int fittedPixelSize(const std::string& text, const TextStyle& style);

    // Whether the text, set at its fitted size, stays inside the box of the style.
    bool fitsBox(const std::string& text, const TextStyle& style);

    static constexpr double kSmallestFit = 0.6;

private:
    bool fits(const std::vector<std::string>& lines, const TextStyle& style);
    SDL_Surface* renderLines(const std::vector<std::string>& lines, const TextStyle& style);

    SDL_Renderer* renderer_;
    FontLibrary fonts_;
    TextureStore store_;
};

}  // namespace engine::sdl
