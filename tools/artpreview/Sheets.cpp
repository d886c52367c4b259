#include "tools/artpreview/Sheets.h"

#include "art/CairoHandle.h"
#include "art/SpriteArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace artpreview {

namespace {

using art::CairoContext;
using art::CairoSurface;
using art::drawSprite;
using art::paletteColor;
using art::Rgba;
using art::SpriteImage;

constexpr Rgba neutral{255, 255, 255, 255};

// Back to cairo's premultiplied layout, multiplying by `tint` the way a renderer's colour
// modulation does.
cairo_surface_t* toSurface(const SpriteImage& image, Rgba tint) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            const std::uint32_t a = p >> 24;
            auto channel = [&](int shift, std::uint8_t t) {
                const std::uint32_t v = ((p >> shift) & 0xff) * t / 255;
                return (v * a / 255) << shift;
            };
            row[x] = (a << 24) | channel(16, tint.r) | channel(8, tint.g) | channel(0, tint.b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Draws the sprite freshly at the pixel size of the box, as the game's renderer does.
void placeSprite(cairo_t* cr, const std::string& name, double x, double y, double w, double h, Rgba tint = neutral) {
    const int pw = std::max(1, static_cast<int>(std::lround(w)));
    const int ph = std::max(1, static_cast<int>(std::lround(h)));
    const CairoSurface surface(toSurface(drawSprite(name, pw, ph), tint));
    cairo_set_source_surface(cr, surface, std::round(x), std::round(y));
    cairo_paint(cr);
}

void placeCentred(cairo_t* cr, const std::string& name, double cx, double cy, double w, double h, Rgba tint = neutral) {
    placeSprite(cr, name, cx - w / 2, cy - h / 2, w, h, tint);
}

// Fits the natural aspect of the sprite into a box.
void placeFitted(cairo_t* cr, const std::string& name, double cx, double cy, double boxW, double boxH) {
    const auto size = art::naturalSpriteSize(name);
    const double scale = std::min(boxW / size.width, boxH / size.height);
    placeCentred(cr, name, cx, cy, size.width * scale, size.height * scale);
}

void text(cairo_t* cr, const std::string& words, double cx, double y, double size, double grey = 1.0,
          bool bold = true) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, words.c_str(), &extents);
    cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, y);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_show_text(cr, words.c_str());
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string encodePng(cairo_surface_t* surface) {
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

template <typename Compose>
std::string composePng(int width, int height, Compose compose) {
    const CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
        const CairoContext cr(cairo_create(surface));
        compose(cr.get());
    }
    return encodePng(surface);
}

std::string beadName(char skin, int colour) {
    return skin == '0' ? std::string("White") : std::string(1, skin) + std::to_string(colour);
}

Rgba beadTint(char skin, int colour) { return skin == '0' ? paletteColor(colour) : neutral; }

void drawBeadRows(cairo_t* cr, double top) {
    const std::string skins = "0ABCDEF";
    for (std::size_t row = 0; row < skins.size(); ++row) {
        const double y = top + row * 100;
        text(cr, skins[row] == '0' ? "White" : std::string("Skin ") + skins[row], 90, y + 55, 20);
        for (int colour = 0; colour < 8; ++colour)
            placeCentred(cr, beadName(skins[row], colour), 220 + colour * 100, y + 48, 88, 88,
                         beadTint(skins[row], colour));
    }
}

}  // namespace

std::string spritePng(const std::string& name, double scale) {
    const auto size = art::naturalSpriteSize(name);
    const int w = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    const CairoSurface surface(toSurface(drawSprite(name, w, h), neutral));
    return encodePng(surface);
}

std::string contactSheetPng() {
    std::vector<std::string> others;
    for (const auto& name : art::allSpriteNames())
        if (name.size() != 2 && name != "White") others.push_back(name);
    constexpr int columns = 7, cellW = 200, cellH = 170, beadRowsHeight = 7 * 100 + 40;
    const int rows = static_cast<int>((others.size() + columns - 1) / columns);
    const int width = columns * cellW + 20, height = beadRowsHeight + rows * cellH + 40;
    return composePng(width, height, [&](cairo_t* cr) {
        placeSprite(cr, "Background", 0, 0, width, height);
        drawBeadRows(cr, 20);
        for (std::size_t i = 0; i < others.size(); ++i) {
            const double cx = 10 + (i % columns) * cellW + cellW / 2.0;
            const double top = beadRowsHeight + static_cast<double>(i / columns) * cellH;
            placeFitted(cr, others[i], cx, top + 65, cellW - 30, 120);
            text(cr, others[i], cx, top + 150, 15, 0.92, false);
        }
    });
}

std::string mockScreenPng(char skin) {
    return composePng(720, 1280, [&](cairo_t* cr) {
        placeSprite(cr, "Background", 0, 0, 720, 1280);
        placeSprite(cr, "Panel", 20, 40, 680, 230);
        text(cr, "Stage 128", 360, 95, 34);
        for (int s = 0; s < 3; ++s) placeCentred(cr, s < 2 ? "StarOK" : "StarNon", 300 + s * 60, 140, 52, 52);
        placeCentred(cr, "SprScoreImg1", 90, 200, 48, 48);
        text(cr, "12,480", 180, 212, 30);
        placeCentred(cr, "SprScoreImg2", 330, 200, 48, 48);
        text(cr, "87", 390, 212, 30);
        for (int c = 0; c < 8; ++c)
            placeCentred(cr, "Swatch", 470 + (c % 4) * 52, 185 + (c / 4) * 44, 36, 36, paletteColor(c));
        placeCentred(cr, "Button_Common_BGM", 650, 100, 72, 72);
        placeSprite(cr, "rightexit", 0, 1160, 56, 96);

        placeSprite(cr, "BoardBg", 10, 300, 700, 700);
        std::uint32_t seed = 7;
        for (int col = 0; col < 10; ++col) {
            for (int row = 0; row < 10; ++row) {
                seed = seed * 1103515245u + 12345u;
                const int colour = static_cast<int>((seed >> 16) % 8);
                if (row >= 8 && col > 6) continue;
                placeCentred(cr, beadName(skin, colour), 54 + col * 68.0, 956 - row * 68.0, 68, 68,
                             beadTint(skin, colour));
            }
        }
        placeCentred(cr, "Pop", 530, 412, 130, 130, paletteColor(4));

        const char* buttons[][2] = {
            {"ButtonSecondary", "IconUndo"}, {"ButtonPrimary", "IconRestart"}, {"ButtonDanger", "IconList"}};
        for (int b = 0; b < 3; ++b) {
            placeSprite(cr, buttons[b][0], 40 + b * 220, 1060, 200, 96);
            placeCentred(cr, buttons[b][1], 140 + b * 220, 1108, 60, 60);
        }
        text(cr, "Score 3,240", 360, 1220, 36);
    });
}

std::string mockPopupPng() {
    return composePng(720, 1280, [&](cairo_t* cr) {
        placeSprite(cr, "Background", 0, 0, 720, 1280);
        placeSprite(cr, "BoardBg", 10, 300, 700, 700);
        placeSprite(cr, "Dim", 0, 0, 720, 1280);
        placeCentred(cr, "Celebration", 360, 520, 720, 720);
        placeSprite(cr, "PopupBg", 60, 330, 600, 620);
        text(cr, "Stage Clear!", 360, 440, 46);
        for (int s = 0; s < 3; ++s)
            placeCentred(cr, "StarOK", 250 + s * 110, 540, s == 1 ? 110 : 90, s == 1 ? 110 : 90);
        text(cr, "Score 12,480", 360, 660, 34);
        placeSprite(cr, "ButtonSecondary", 110, 730, 230, 96);
        placeCentred(cr, "IconRestart", 225, 778, 60, 60);
        placeSprite(cr, "ButtonPrimary", 380, 730, 230, 96);
        placeCentred(cr, "IconNext", 495, 778, 60, 60);
        placeSprite(cr, "ToggleOn", 140, 860, 110, 56);
        placeSprite(cr, "ToggleOff", 290, 860, 110, 56);
        placeSprite(cr, "Dropdown", 440, 860, 160, 56);
    });
}

std::string mockListPng() {
    return composePng(720, 1280, [&](cairo_t* cr) {
        placeSprite(cr, "Background", 0, 0, 720, 1280);
        placeCentred(cr, "Logo", 360, 150, 220, 220);
        text(cr, "Lumen", 360, 300, 56);
        placeSprite(cr, "Panel", 20, 330, 680, 760);
        for (int i = 0; i < 20; ++i) {
            const double x = 45 + (i % 4) * 160, y = 355 + (i / 4) * 144;
            const bool locked = i > 13;
            placeSprite(cr, locked ? "StageButtonLocked" : (i == 13 ? "StageButtonCurrent" : "StageButton"), x, y, 150,
                        134);
            text(cr, std::to_string(41 + i), x + 75, y + 62, 34);
            if (locked) {
                placeCentred(cr, "Lock", x + 75, y + 100, 40, 40);
                continue;
            }
            for (int s = 0; s < 3; ++s)
                placeCentred(cr, s < (i % 4) ? "StarOK" : "StarNon", x + 45 + s * 30, y + 104, 30, 30);
        }
        const char* pager[] = {"IconFirst", "IconPrev10", "IconPrev", "IconNextPage", "IconNext10", "IconLast"};
        for (int p = 0; p < 6; ++p) {
            placeSprite(cr, "ButtonSecondary", 30 + p * 112, 1120, 100, 84);
            placeCentred(cr, pager[p], 80 + p * 112, 1162, 56, 56);
        }
    });
}

}  // namespace artpreview
