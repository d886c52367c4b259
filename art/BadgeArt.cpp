// Small full-colour pictures: the earned and missing stars, the padlock, the two best-result
// pictures, the tintable colour swatch and the logo emblem. All are drawn in a 100 x 100
// design box centred on (0, 0).
#include "art/ArtCanvas.h"
#include "art/SpriteArt.h"
#include "art/SpriteRecipes.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

Colour palette(int index) {
    const Rgba c = paletteColor(index);
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

Painter inDesignBox(void (*paint)(cairo_t*)) {
    return [paint](cairo_t* cr, double width, double height) {
        fitSquare(cr, width, height, 100);
        paint(cr);
    };
}

constexpr double starOuter = 40, starInner = 19, starDrop = 4;

void starOutline(cairo_t* cr) { starPath(cr, 0, starDrop, starOuter, starInner, 5, 0); }

// Rounds the star's points by stroking it thickly with round joins under its fill.
void roundedStarBase(cairo_t* cr, Colour colour, double width) {
    starOutline(cr);
    setSource(cr, colour);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, width);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void paintStarEarned(cairo_t* cr) {
    softShadowOf(
        cr,
        [](cairo_t* c) {
            roundedStarBase(c, Colour{0, 0, 0, 1}, 12);
        },
        5 * deviceScale(cr), 0, 3.5, Colour{0, 0, 0, 0.4});
    roundedStarBase(cr, hexColour(0xd97a0b), 12);

    // Each point is split along its ridge into a lit half and a shaded half.
    const Colour light = hexColour(0xffe680), dark = hexColour(0xffb41f);
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? starOuter : starInner;
        const double nextRadius = (i % 2 == 0) ? starInner : starOuter;
        const double a0 = -pi / 2 + pi * i / 5, a1 = -pi / 2 + pi * (i + 1) / 5;
        cairo_move_to(cr, 0, starDrop);
        cairo_line_to(cr, radius * std::cos(a0), starDrop + radius * std::sin(a0));
        cairo_line_to(cr, nextRadius * std::cos(a1), starDrop + nextRadius * std::sin(a1));
        cairo_close_path(cr);
        const double facing = std::cos((a0 + a1) / 2 + pi / 4 * 3);
        setSource(cr, mix(dark, light, 0.5 + 0.5 * facing + (i % 2 == 0 ? 0.1 : -0.1)));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    sparklePath(cr, -14, -10, 7);
    setSource(cr, Colour{1, 1, 1, 0.9});
    cairo_fill(cr);
}

void paintStarMissing(cairo_t* cr) {
    roundedStarBase(cr, Colour{1, 1, 1, 0.32}, 12);
    starOutline(cr);
    setSource(cr, hexColour(0x141850, 0.55));
    cairo_fill(cr);
}

void paintLock(cairo_t* cr) {
    const PathBuilder body = [](cairo_t* c) { roundedRectPath(c, -30, -6, 60, 48, 11); };
    softShadow(cr, body, 5 * deviceScale(cr), 0, 3.5, Colour{0, 0, 0, 0.4});

    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -14, 18, pi, 2 * pi);
    cairo_move_to(cr, -18, -14);
    cairo_line_to(cr, -18, -2);
    cairo_move_to(cr, 18, -14);
    cairo_line_to(cr, 18, -2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 11);
    setSource(cr, hexColour(0x7f8a93));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 6.5);
    const CairoPattern steel(cairo_pattern_create_linear(-20, 0, 20, 0));
    addStop(steel, 0, hexColour(0xf4f7f9));
    addStop(steel, 1, hexColour(0xaeb8bf));
    cairo_set_source(cr, steel);
    cairo_stroke(cr);

    body(cr);
    setSource(cr, hexColour(0xb8700a));
    cairo_fill(cr);
    roundedRectPath(cr, -30, -6, 60, 44, 11);
    fillVertical(cr, -6, hexColour(0xffd866), 38, hexColour(0xee9f15));
    roundedRectPath(cr, -25, -2, 50, 16, 7);
    fillVertical(cr, -2, Colour{1, 1, 1, 0.45}, 14, Colour{1, 1, 1, 0.05});

    circlePath(cr, 0, 14, 6.5);
    cairo_move_to(cr, -4, 16);
    cairo_line_to(cr, 4, 16);
    cairo_line_to(cr, 2.5, 28);
    cairo_line_to(cr, -2.5, 28);
    cairo_close_path(cr);
    setSource(cr, hexColour(0x6b3f00));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

void trophyCupPath(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -27, -38);
    cairo_line_to(cr, 27, -38);
    cairo_curve_to(cr, 27, -6, 16, 6, 6, 9);
    cairo_line_to(cr, -6, 9);
    cairo_curve_to(cr, -16, 6, -27, -6, -27, -38);
    cairo_close_path(cr);
}

void paintTrophy(cairo_t* cr) {
    const Colour gold = hexColour(0xffc83a), deep = hexColour(0xd98a0b);
    auto shape = [](cairo_t* c) {
        trophyCupPath(c);
        cairo_rectangle(c, -6, 6, 12, 18);
        roundedRectPath(c, -22, 22, 44, 10, 3);
        roundedRectPath(c, -27, 31, 54, 12, 4);
        cairo_fill(c);
        cairo_new_sub_path(c);
        cairo_arc(c, -27, -24, 12, pi / 2, 3 * pi / 2);
        cairo_new_sub_path(c);
        cairo_arc_negative(c, 27, -24, 12, pi / 2, -pi / 2);
        cairo_set_line_width(c, 7);
        cairo_stroke(c);
    };
    softShadowOf(cr, shape, 5 * deviceScale(cr), 0, 3.5, Colour{0, 0, 0, 0.4});

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double side : {-1.0, 1.0}) {
        cairo_new_sub_path(cr);
        if (side < 0)
            cairo_arc(cr, -27, -24, 12, pi / 2, 3 * pi / 2);
        else
            cairo_arc_negative(cr, 27, -24, 12, pi / 2, -pi / 2);
        setSource(cr, deep);
        cairo_set_line_width(cr, 8);
        cairo_stroke_preserve(cr);
        setSource(cr, gold);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    roundedRectPath(cr, -27, 31, 54, 12, 4);
    fillVertical(cr, 31, hexColour(0x8e5a2b), 43, hexColour(0x5e3a1a));
    roundedRectPath(cr, -22, 22, 44, 10, 3);
    fillVertical(cr, 22, gold, 32, deep);
    cairo_rectangle(cr, -6, 6, 12, 17);
    fillVertical(cr, 6, deep, 23, gold);

    trophyCupPath(cr);
    const CairoPattern shine(cairo_pattern_create_linear(-27, 0, 27, 0));
    addStop(shine, 0, hexColour(0xffe27a));
    addStop(shine, 0.35, gold);
    addStop(shine, 1, deep);
    cairo_set_source(cr, shine);
    cairo_fill_preserve(cr);
    setSource(cr, darken(deep, 0.15));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    cairo_move_to(cr, -18, -33);
    cairo_curve_to(cr, -18, -18, -13, -8, -8, -3);
    setSource(cr, Colour{1, 1, 1, 0.55});
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    starPath(cr, 2, -19, 10, 4.6, 5, 0);
    setSource(cr, Colour{1, 1, 1, 0.95});
    cairo_fill(cr);
}

void paintBeadCount(cairo_t* cr) {
    drawGlossyBall(cr, -19, 15, 20, palette(0), 0.85);
    drawGlossyBall(cr, 19, 15, 20, palette(5), 0.85);
    drawGlossyBall(cr, 0, -17, 20, palette(2), 0.85);
}

void paintSwatch(cairo_t* cr) {
    const PathBuilder square = [](cairo_t* c) { roundedRectPath(c, -40, -42, 80, 80, 17); };
    softShadow(cr, square, 4 * deviceScale(cr), 0, 3, Colour{0, 0, 0, 0.35});
    square(cr);
    fillVertical(cr, -42, grey(1), 38, grey(0.84));
    roundedRectPath(cr, -40 + 1.5, -42 + 1.5, 77, 77, 15.5);
    setSource(cr, grey(0.72));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// The emblem: a ring of beads in the eight colours around a radiant orb of light.
void paintLogo(cairo_t* cr) {
    const CairoPattern halo(cairo_pattern_create_radial(0, 0, 0, 0, 0, 50));
    addStop(halo, 0, hexColour(0xfff3c4, 0.75));
    addStop(halo, 0.45, hexColour(0xffd7f0, 0.25));
    addStop(halo, 1, hexColour(0xffffff, 0));
    cairo_set_source(cr, halo);
    cairo_paint(cr);

    for (int i = 0; i < 16; ++i) {
        const double angle = 2 * pi * i / 16 + pi / 16;
        const double reach = i % 2 == 0 ? 49 : 40, width = 0.07;
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, reach * std::cos(angle - width), reach * std::sin(angle - width));
        cairo_line_to(cr, reach * std::cos(angle + width), reach * std::sin(angle + width));
        cairo_close_path(cr);
        const CairoPattern ray(cairo_pattern_create_radial(0, 0, 8, 0, 0, reach));
        addStop(ray, 0, Colour{1, 1, 1, 0.5});
        addStop(ray, 1, Colour{1, 1, 1, 0});
        cairo_set_source(cr, ray);
        cairo_fill(cr);
    }

    for (int i = 0; i < 8; ++i) {
        const double angle = -pi / 2 + 2 * pi * i / 8;
        drawGlossyBall(cr, 31 * std::cos(angle), 31 * std::sin(angle), 9.5, palette(i), 0.85);
    }

    softShadow(
        cr, [](cairo_t* c) { circlePath(c, 0, 0, 15); }, 10 * deviceScale(cr), 0, 0, hexColour(0xffe58a, 0.95));
    circlePath(cr, 0, 0, 15);
    const CairoPattern orb(cairo_pattern_create_radial(-4, -5, 1, 0, 0, 15));
    addStop(orb, 0, grey(1));
    addStop(orb, 0.55, hexColour(0xfff1a8));
    addStop(orb, 1, hexColour(0xffb83d));
    cairo_set_source(cr, orb);
    cairo_fill(cr);
    sparklePath(cr, 9, -10, 9);
    setSource(cr, grey(1));
    cairo_fill(cr);
}

}  // namespace

std::vector<SpriteRecipe> badgeRecipes() {
    return {
        {"StarOK", 64, 64, inDesignBox(paintStarEarned)},
        {"StarNon", 64, 64, inDesignBox(paintStarMissing)},
        {"Lock", 56, 56, inDesignBox(paintLock)},
        {"SprScoreImg1", 64, 64, inDesignBox(paintTrophy)},
        {"SprScoreImg2", 64, 64, inDesignBox(paintBeadCount)},
        {"Swatch", 48, 48, inDesignBox(paintSwatch)},
        {"Logo", 360, 360, inDesignBox(paintLogo)},
    };
}

}  // namespace art
