#include "engine/sdl/TextTextures.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Translation.h"

namespace engine::sdl {

namespace {

int textWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::vector<std::string> splitParagraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (char ch : text) {
        if (ch == '\n') {
            out.push_back(current);
            current.clear();
        } else if (ch != '\r') {
            current += ch;
        }
    }
    out.push_back(current);
    return out;
}

// A piece of a paragraph that a line may end after; `spaced` when a space stood before it.
struct Word {
    std::string text;
    bool spaced;
};

// Bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// Korean, Japanese and Chinese break between characters without spaces: a three-byte sequence
// from U+2E80 (CJK punctuation, kana, ideographs, Hangul syllables, full-width forms).
bool breaksAround(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (sequenceLength(lead) != 3 || at + 1 >= text.size()) return false;
    return lead > 0xE2 || (lead == 0xE2 && static_cast<unsigned char>(text[at + 1]) >= 0xBA);
}

// Closing punctuation that never begins a line (、。，．！？」』）：；).
bool opensNoLine(const std::string& piece) {
    static const char* const kClosing[] = {"、", "。", "，", "．", "！", "？", "」",
                                           "』", "）", "：", "；", "・", "ー"};
    for (const char* c : kClosing)
        if (piece == c) return true;
    return false;
}

std::vector<Word> splitWords(const std::string& paragraph) {
    std::vector<Word> words;
    std::string current;
    bool spaced = false, pendingSpace = false;
    const auto flush = [&] {
        if (!current.empty()) words.push_back({current, spaced});
        current.clear();
    };
    for (std::size_t i = 0; i < paragraph.size();) {
        if (paragraph[i] == ' ') {
            flush();
            pendingSpace = true;
            ++i;
            continue;
        }
        const std::size_t length =
            std::min(sequenceLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
        const std::string piece = paragraph.substr(i, length);
        if (breaksAround(paragraph, i)) {
            flush();
            if (opensNoLine(piece) && !words.empty() && !pendingSpace) {
                words.back().text += piece;
            } else {
                words.push_back({piece, pendingSpace || words.empty()});
            }
        } else {
            if (current.empty()) spaced = pendingSpace || words.empty();
            current += piece;
        }
        pendingSpace = false;
        i += length;
    }
    flush();
    return words;
}

std::string styleKey(const std::string& text, const TextStyle& style) {
    return std::string(style.bold ? "B" : "R") + style.faceLanguage + std::to_string(static_cast<int>(style.align)) +
           '/' + std::to_string(style.boxHeight) + '|' + text;
}

}  // namespace

TextTextures::TextTextures(SDL_Renderer* renderer) : renderer_(renderer) {}

std::string TextTextures::faceLanguageFor(const std::string& text, const std::string& code) {
    const std::string preferred = code == "zh_CN" ? "zh-cn" : code;
    return engine::sdl::faceLanguageFor(text, preferred);
}

std::vector<std::string> TextTextures::layoutLines(const std::string& text, const TextStyle& style) {
    std::vector<std::string> lines;
    TTF_Font* font = fonts_.font(style.pixelSize, style.bold, style.faceLanguage);
    for (const std::string& paragraph : splitParagraphs(text)) {
        if (font == nullptr || style.wrapWidth <= 0 || textWidth(font, paragraph) <= style.wrapWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::string line;
        for (const Word& word : splitWords(paragraph)) {
            const std::string candidate = line.empty() ? word.text : line + (word.spaced ? " " : "") + word.text;
            if (!line.empty() && textWidth(font, candidate) > style.wrapWidth) {
                lines.push_back(line);
                line = word.text;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

bool TextTextures::fits(const std::vector<std::string>& lines, const TextStyle& style) {
    TTF_Font* font = fonts_.font(style.pixelSize, style.bold, style.faceLanguage);
    if (font == nullptr) return true;
    if (style.wrapWidth > 0)
        for (const std::string& line : lines)
            if (textWidth(font, line) > style.wrapWidth) return false;
    // One line may stand taller than a tight box; several lines must stay inside it.
    const int height = TTF_FontHeight(font) + TTF_FontLineSkip(font) * (static_cast<int>(lines.size()) - 1);
    return lines.size() <= 1 || style.boxHeight <= 0 || height <= style.boxHeight;
}

int TextTextures::fittedPixelSize(const std::string& text, const TextStyle& style) {
    TextStyle trial = style;
    const int smallest = std::max(FontLibrary::kMinPixelSize, static_cast<int>(style.pixelSize * kSmallestFit));
    while (trial.pixelSize > smallest && !fits(layoutLines(text, trial), trial))
        trial.pixelSize = std::max(smallest, std::min(trial.pixelSize - 1, static_cast<int>(trial.pixelSize * 0.94)));
    return trial.pixelSize;
}

bool TextTextures::fitsBox(const std::string& text, const TextStyle& style) {
    TextStyle fitted = style;
    fitted.pixelSize = fittedPixelSize(text, style);
    return fits(layoutLines(text, fitted), fitted);
}

SDL_Surface* TextTextures::renderLines(const std::vector<std::string>& lines, const TextStyle& style) {
    TTF_Font* font = fonts_.font(style.pixelSize, style.bold, style.faceLanguage);
    if (font == nullptr) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    std::vector<SDL_Surface*> rendered;
    int width = 0;
    for (const std::string& line : lines) {
        SDL_Surface* s = line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), white);
        rendered.push_back(s);
        if (s != nullptr) width = std::max(width, s->w);
    }
    const int lineSkip = std::max(TTF_FontLineSkip(font), 1);
    const int height = TTF_FontHeight(font) + lineSkip * (static_cast<int>(lines.size()) - 1);
    SDL_Surface* out = nullptr;
    if (width > 0 && height > 0) out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out != nullptr) {
        SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            SDL_Surface* s = rendered[i];
            if (s == nullptr) continue;
            int x = 0;
            if (style.align == TextAlign::Center) x = (width - s->w) / 2;
            if (style.align == TextAlign::Right) x = width - s->w;
            SDL_Rect dst{x, static_cast<int>(i) * lineSkip, s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, nullptr, out, &dst);
        }
    }
    for (SDL_Surface* s : rendered)
        if (s != nullptr) SDL_FreeSurface(s);
    return out;
}

const StoredTexture* TextTextures::get(const std::string& text, const TextStyle& style, const std::string& language,
                                       bool approximate) {
    if (text.empty() || !fonts_.available()) return nullptr;
    TextStyle clamped = style;
    clamped.faceLanguage = faceLanguageFor(text, language);
    clamped.pixelSize = std::clamp(style.pixelSize, FontLibrary::kMinPixelSize, FontLibrary::kMaxPixelSize);
    const std::string key = styleKey(text, clamped);
    const RequestSize size{clamped.pixelSize, std::max(clamped.wrapWidth, 0)};
    if (const StoredTexture* t = store_.findExact(key, size)) return t;
    if (approximate)
        if (const StoredTexture* t = store_.findNearest(key, size, false)) return t;
    TextStyle fitted = clamped;
    fitted.pixelSize = fittedPixelSize(text, clamped);
    SDL_Surface* surface = renderLines(layoutLines(text, fitted), fitted);
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    const int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return store_.insert(key, size, {texture, w, h, {}});
}

}  // namespace engine::sdl
