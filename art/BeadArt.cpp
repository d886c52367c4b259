// The bead sprites: the tintable "White" ball of skin 0 and the six full-colour skins A to F.
// Every bead is drawn in a 100 x 100 design box centred on (0, 0), leaving a small margin for
// its drop shadow.
#include "art/BeadSymbols.h"
#include "art/SpriteArt.h"
#include "art/SpriteRecipes.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double designBox = 100;
constexpr int beadSize = 72;

Colour beadColour(int index) {
    const Rgba c = paletteColor(index);
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

// Brightness of a face whose outward direction is `angle`, lit from the upper left: 1 facing
// the light, -1 facing away.
double faceLight(double angle) { return std::cos(angle - (-3 * pi / 4)); }

Colour shade(Colour c, double light) { return light >= 0 ? lighten(c, 0.5 * light) : darken(c, 0.38 * -light); }

void dropShadow(cairo_t* cr, const PathBuilder& shape, double alpha) {
    softShadow(cr, shape, 5 * deviceScale(cr), 0, 3.5, Colour{0, 0, 0, alpha});
}

void fillTriangle(cairo_t* cr, double ax, double ay, double bx, double by, double cx, double cy, Colour colour) {
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_line_to(cr, cx, cy);
    cairo_close_path(cr);
    setSource(cr, colour);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.5);  // hides hairline seams between neighbouring facets
    cairo_stroke(cr);
}

// Under a multiplying tint nothing can come out brighter than the tint itself, so the body is
// kept near white (the tint shows almost at full strength over most of the ball) and the
// shading is gentle: a darker lower rim and edge give the ball its roundness, and the gloss,
// a little brighter than the body, still shows as a soft sheen.
void paintWhite(cairo_t* cr) {
    const double r = 43;
    const PathBuilder body = [r](cairo_t* ctx) { circlePath(ctx, 0, 0, r); };
    dropShadow(cr, body, 0.35);
    const CairoPattern light(cairo_pattern_create_radial(-r * 0.3, -r * 0.4, r * 0.05, 0, 0, r * 1.05));
    addStop(light, 0, grey(1));
    addStop(light, 0.25, grey(0.97));
    addStop(light, 0.6, grey(0.92));
    addStop(light, 0.86, grey(0.8));
    addStop(light, 1, grey(0.64));
    body(cr);
    cairo_set_source(cr, light);
    cairo_fill(cr);

    cairo_save(cr);
    body(cr);
    cairo_clip(cr);
    const CairoPattern bounce(cairo_pattern_create_radial(0, r * 1.2, r * 0.2, 0, r * 1.2, r * 0.8));
    addStop(bounce, 0, grey(1, 0.45));
    addStop(bounce, 1, grey(1, 0));
    cairo_set_source(cr, bounce);
    cairo_paint(cr);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_translate(cr, 0, -r * 0.5);
    cairo_scale(cr, r * 0.62, r * 0.36);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    fillVertical(cr, -r * 0.86, grey(1, 1), -r * 0.14, grey(1, 0.35));

    body(cr);
    setSource(cr, grey(0.45, 0.55));
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

void paintBall(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    drawGlossyBall(cr, 0, 0, 43, c, 0.85);
    drawSymbol(cr, colour, 0, 3, 16, c, SymbolStyle::Embossed);
}

// A round brilliant seen from above: an octagonal table ringed by star and girdle facets, each
// shaded by the direction it faces.
void paintGem(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    const double outer = 46, table = 25;
    const double turn = pi / 8;
    auto corner = [&](double radius, int i) {
        const double angle = turn + 2 * pi * i / 8 - pi / 2;
        return std::pair{radius * std::cos(angle), radius * std::sin(angle)};
    };
    const PathBuilder outline = [&](cairo_t* ctx) { polygonPath(ctx, 0, 0, outer, 8, turn); };
    dropShadow(cr, outline, 0.35);

    for (int i = 0; i < 8; ++i) {
        const auto [ox1, oy1] = corner(outer, i);
        const auto [ox2, oy2] = corner(outer, i + 1);
        const auto [tx1, ty1] = corner(table, i);
        const auto [tx2, ty2] = corner(table, i + 1);
        const double mx = (ox1 + ox2) / 2 * 0.97, my = (oy1 + oy2) / 2 * 0.97;
        const double faceAngle = std::atan2(my, mx);
        const double light = faceLight(faceAngle);
        fillTriangle(cr, ox1, oy1, mx, my, tx1, ty1, shade(c, light * 0.85 + 0.12));
        fillTriangle(cr, mx, my, ox2, oy2, tx2, ty2, shade(c, light * 0.85 - 0.12));
        fillTriangle(cr, tx1, ty1, tx2, ty2, mx, my, shade(c, light * 0.6 + 0.05));
    }

    polygonPath(cr, 0, 0, table, 8, turn);
    const CairoPattern shine(cairo_pattern_create_linear(-table, -table, table, table));
    addStop(shine, 0, lighten(c, 0.5));
    addStop(shine, 0.55, lighten(c, 0.08));
    addStop(shine, 1, lighten(c, 0.25));
    cairo_set_source(cr, shine);
    cairo_fill(cr);

    setSource(cr, Colour{1, 1, 1, 0.3});
    cairo_set_line_width(cr, 0.9);
    for (int i = 0; i < 8; ++i) {
        const auto [ox, oy] = corner(outer, i);
        const auto [tx, ty] = corner(table, i);
        cairo_move_to(cr, ox, oy);
        cairo_line_to(cr, tx, ty);
    }
    cairo_stroke(cr);
    polygonPath(cr, 0, 0, table, 8, turn);
    cairo_stroke(cr);

    outline(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setSource(cr, darken(c, 0.45));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);

    drawSymbol(cr, colour, 0, 1, 14, c, SymbolStyle::Embossed);
    sparklePath(cr, -27, -27, 8);
    setSource(cr, Colour{1, 1, 1, 0.95});
    cairo_fill(cr);
}

// A square tile with a visible edge below its face and a glassy top half.
void paintTile(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    const double half = 42, radius = 17;
    const PathBuilder base = [&](cairo_t* ctx) { roundedRectPath(ctx, -half, -half + 1, 2 * half, 2 * half, radius); };
    dropShadow(cr, base, 0.35);
    base(cr);
    setSource(cr, darken(c, 0.38));
    cairo_fill(cr);

    roundedRectPath(cr, -half, -half - 2, 2 * half, 2 * half - 5, radius);
    fillVertical(cr, -half, lighten(c, 0.22), half, darken(c, 0.04));

    roundedRectPath(cr, -half + 2, -half, 2 * half - 4, 2 * half - 9, radius - 2);
    const CairoPattern rim(cairo_pattern_create_linear(0, -half, 0, half));
    addStop(rim, 0, Colour{1, 1, 1, 0.6});
    addStop(rim, 0.5, Colour{1, 1, 1, 0.08});
    addStop(rim, 1, Colour{1, 1, 1, 0.2});
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);

    roundedRectPath(cr, -half + 6, -half + 3, 2 * half - 12, half - 8, radius - 5);
    fillVertical(cr, -half, Colour{1, 1, 1, 0.32}, -6, Colour{1, 1, 1, 0.04});

    drawSymbol(cr, colour, 0, -3, 16, c, SymbolStyle::Embossed);
}

// Flat design: a disc with a white ring, a flat diagonal shade and a flat symbol.
void paintDisc(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    const double r = 43;
    const PathBuilder body = [r](cairo_t* ctx) { circlePath(ctx, 0, 0, r); };
    softShadow(cr, body, 2 * deviceScale(cr), 0, 2.5, Colour{0, 0, 0, 0.25});
    body(cr);
    setSource(cr, c);
    cairo_fill(cr);

    cairo_save(cr);
    body(cr);
    cairo_clip(cr);
    cairo_move_to(cr, -60, 60);
    cairo_line_to(cr, 60, -60);
    cairo_line_to(cr, 60, 60);
    cairo_close_path(cr);
    setSource(cr, darken(c, 0.14));
    cairo_fill(cr);
    cairo_restore(cr);

    circlePath(cr, 0, 0, 31);
    setSource(cr, lighten(c, 0.1));
    cairo_fill(cr);
    circlePath(cr, 0, 0, 34.5);
    setSource(cr, Colour{1, 1, 1, 0.92});
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);

    drawSymbol(cr, colour, 0, 1, 15, c, SymbolStyle::Flat);
}

// A pointy-topped hexagon with a bevelled rim around a flat face.
void paintHexagon(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    const double outer = 47, face = 36;
    auto corner = [](double radius, int i) {
        const double angle = -pi / 2 + 2 * pi * i / 6;
        return std::pair{radius * std::cos(angle), radius * std::sin(angle)};
    };
    const PathBuilder outline = [&](cairo_t* ctx) { polygonPath(ctx, 0, 0, outer, 6, 0); };
    dropShadow(cr, outline, 0.35);

    for (int i = 0; i < 6; ++i) {
        const auto [ox1, oy1] = corner(outer, i);
        const auto [ox2, oy2] = corner(outer, i + 1);
        const auto [fx1, fy1] = corner(face, i);
        const auto [fx2, fy2] = corner(face, i + 1);
        const double light = faceLight(std::atan2(oy1 + oy2, ox1 + ox2));
        cairo_move_to(cr, ox1, oy1);
        cairo_line_to(cr, ox2, oy2);
        cairo_line_to(cr, fx2, fy2);
        cairo_line_to(cr, fx1, fy1);
        cairo_close_path(cr);
        setSource(cr, shade(c, light * 0.9));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }

    polygonPath(cr, 0, 0, face, 6, 0);
    fillVertical(cr, -face, lighten(c, 0.18), face, darken(c, 0.06));
    cairo_save(cr);
    polygonPath(cr, 0, 0, face, 6, 0);
    cairo_clip(cr);
    cairo_rectangle(cr, -face, -face, 2 * face, face * 0.9);
    fillVertical(cr, -face, Colour{1, 1, 1, 0.26}, 0, Colour{1, 1, 1, 0.03});
    cairo_restore(cr);

    outline(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setSource(cr, darken(c, 0.45));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);

    drawSymbol(cr, colour, 0, 1, 15, c, SymbolStyle::Embossed);
}

// A squashed superellipse, the soft body of a jelly sweet.
void jellyPath(cairo_t* cr) {
    constexpr int steps = 96;
    constexpr double exponent = 2.0 / 3.4;
    cairo_new_sub_path(cr);
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * pi * i / steps;
        const double cs = std::cos(t), sn = std::sin(t);
        const double x = 44 * std::copysign(std::pow(std::abs(cs), exponent), cs);
        const double y = (sn > 0 ? 41 : 39) * std::copysign(std::pow(std::abs(sn), exponent), sn);
        cairo_line_to(cr, x, y + 2);
    }
    cairo_close_path(cr);
}

void paintJelly(cairo_t* cr, int colour) {
    const Colour c = beadColour(colour);
    const PathBuilder body = [](cairo_t* ctx) { jellyPath(ctx); };
    dropShadow(cr, body, 0.3);

    body(cr);
    const CairoPattern fill(cairo_pattern_create_linear(0, -40, 0, 44));
    addStop(fill, 0, lighten(c, 0.4));
    addStop(fill, 0.55, c);
    addStop(fill, 1, darken(c, 0.3));
    cairo_set_source(cr, fill);
    cairo_fill(cr);

    cairo_save(cr);
    body(cr);
    cairo_clip(cr);
    const CairoPattern glow(cairo_pattern_create_radial(0, 12, 4, 0, 12, 34));
    addStop(glow, 0, withAlpha(lighten(c, 0.45), 0.7));
    addStop(glow, 1, withAlpha(lighten(c, 0.45), 0));
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_restore(cr);

    body(cr);
    setSource(cr, darken(c, 0.32));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_translate(cr, -17, -25);
    cairo_rotate(cr, -0.32);
    cairo_scale(cr, 17, 6.5);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    setSource(cr, Colour{1, 1, 1, 0.85});
    cairo_fill(cr);
    circlePath(cr, -34, -10, 3.6);
    setSource(cr, Colour{1, 1, 1, 0.8});
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 4, 36, pi * 0.12, pi * 0.38);
    setSource(cr, Colour{1, 1, 1, 0.35});
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);

    drawSymbol(cr, colour, 0, 4, 15, c, SymbolStyle::Embossed);
}

// Skin 0 with its colour's symbol: the tintable ball with the symbol pressed in, in a mid grey
// that the tint turns into a darker shade of the bead's own colour (white would vanish in it).
void paintWhiteWithSymbol(cairo_t* cr, int colour) {
    paintWhite(cr);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    symbolPath(cr, colour, 16);
    setSource(cr, grey(0.42));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 16 * 0.16);
    cairo_stroke(cr);
    cairo_restore(cr);
}

using SkinPainter = void (*)(cairo_t*, int);

Painter inDesignBox(std::function<void(cairo_t*)> paint) {
    return [paint = std::move(paint)](cairo_t* cr, double width, double height) {
        fitSquare(cr, width, height, designBox);
        paint(cr);
    };
}

}  // namespace

std::vector<SpriteRecipe> beadRecipes() {
    std::vector<SpriteRecipe> recipes;
    recipes.push_back({"White", beadSize, beadSize, inDesignBox(paintWhite)});
    for (int colour = 0; colour < beadColourCount; ++colour)
        recipes.push_back({"White" + std::to_string(colour), beadSize, beadSize,
                           inDesignBox([colour](cairo_t* cr) { paintWhiteWithSymbol(cr, colour); })});
    const std::pair<char, SkinPainter> skins[] = {
        {'A', paintGem}, {'B', paintBall}, {'C', paintTile}, {'D', paintDisc}, {'E', paintHexagon}, {'F', paintJelly},
    };
    for (const auto& skin : skins) {
        const char letter = skin.first;
        const SkinPainter painter = skin.second;  // a copy the lambdas can capture (clang 14 cannot capture bindings)
        for (int colour = 0; colour < beadColourCount; ++colour) {
            recipes.push_back({std::string(1, letter) + std::to_string(colour), beadSize, beadSize,
                               inDesignBox([painter, colour](cairo_t* cr) { painter(cr, colour); })});
        }
    }
    return recipes;
}

}  // namespace art
