// The effects: the white burst shown where a bead pops (tinted with the bead's colour by the
// renderer), the full-colour confetti burst of a completed stage and the hint's ring. One image each; the
// renderer scales and fades them over time.
#include "art/ArtCanvas.h"
#include "art/SpriteArt.h"
#include "art/SpriteRecipes.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

// A narrow four-cornered ray from radius `from` to `to` along `angle`.
void rayPath(cairo_t* cr, double angle, double from, double to, double width) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double mid = from + (to - from) * 0.35;
    cairo_move_to(cr, from * c, from * s);
    cairo_line_to(cr, mid * c - width * s, mid * s + width * c);
    cairo_line_to(cr, to * c, to * s);
    cairo_line_to(cr, mid * c + width * s, mid * s - width * c);
    cairo_close_path(cr);
}

void radialGlow(cairo_t* cr, double radius, Colour centre, double middleAlpha) {
    const CairoPattern glow(cairo_pattern_create_radial(0, 0, 0, 0, 0, radius));
    addStop(glow, 0, centre);
    addStop(glow, 0.3, withAlpha(centre, middleAlpha));
    addStop(glow, 1, withAlpha(centre, 0));
    cairo_set_source(cr, glow);
    cairo_paint(cr);
}

void paintPop(cairo_t* cr, double width, double height) {
    fitSquare(cr, width, height, 100);
    radialGlow(cr, 36, Colour{1, 1, 1, 0.85}, 0.35);
    for (int i = 0; i < 8; ++i) {
        const double angle = 2 * pi * i / 8 + pi / 8;
        rayPath(cr, angle, 14, 48, 3.2);
        rayPath(cr, angle + pi / 8, 16, 32, 2.2);
    }
    setSource(cr, Colour{1, 1, 1, 0.9});
    cairo_fill(cr);
    for (int i = 0; i < 8; ++i) {
        const double angle = 2 * pi * i / 8;
        circlePath(cr, 38 * std::cos(angle), 38 * std::sin(angle), 2.4);
    }
    setSource(cr, Colour{1, 1, 1, 0.85});
    cairo_fill(cr);
    circlePath(cr, 0, 0, 8);
    setSource(cr, Colour{1, 1, 1, 1});
    cairo_fill(cr);
}

Colour confettiColour(ArtRandom& random) {
    const int pick = static_cast<int>(random.next() * 10);
    if (pick == 8) return hexColour(0xffd23f);
    if (pick == 9) return hexColour(0xffffff);
    const Rgba c = paletteColor(pick == 3 || pick == 6 ? 4 + pick % 2 : pick);  // skip dull ones
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

void confettiPiece(cairo_t* cr, ArtRandom& random) {
    const double radius = 46 * std::sqrt(random.range(0.04, 1.0));
    const double angle = random.range(0, 2 * pi);
    cairo_save(cr);
    cairo_translate(cr, radius * std::cos(angle), radius * std::sin(angle));
    cairo_rotate(cr, random.range(0, pi));
    const Colour colour = confettiColour(random);
    const int shape = static_cast<int>(random.next() * 3);
    if (shape == 0) {
        cairo_rectangle(cr, -2.2, -1.1, 4.4, 2.2);
    } else if (shape == 1) {
        circlePath(cr, 0, 0, 1.4);
    } else {
        cairo_move_to(cr, -2.6, 0);
        cairo_curve_to(cr, -1.3, -1.6, 1.3, 1.6, 2.6, 0);
        cairo_set_line_width(cr, 1.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setSource(cr, colour);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    setSource(cr, colour);
    cairo_fill(cr);
    cairo_restore(cr);
}

void goldStar(cairo_t* cr, double cx, double cy, double size, double tilt) {
    starPath(cr, cx, cy, size, size * 0.46, 5, tilt);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, size * 0.25);
    setSource(cr, hexColour(0xf59e0b));
    cairo_stroke_preserve(cr);
    const CairoPattern gold(cairo_pattern_create_linear(cx, cy - size, cx, cy + size));
    addStop(gold, 0, hexColour(0xfff08a));
    addStop(gold, 1, hexColour(0xffbf24));
    cairo_set_source(cr, gold);
    cairo_fill(cr);
}

void paintCelebration(cairo_t* cr, double width, double height) {
    fitSquare(cr, width, height, 100);
    for (int i = 0; i < 18; ++i) {
        cairo_move_to(cr, 0, 0);
        const double angle = 2 * pi * i / 18;
        cairo_arc(cr, 0, 0, 50, angle - 0.06, angle + 0.06);
        cairo_close_path(cr);
    }
    const CairoPattern rays(cairo_pattern_create_radial(0, 0, 4, 0, 0, 50));
    addStop(rays, 0, hexColour(0xfff3b0, 0.55));
    addStop(rays, 1, hexColour(0xfff3b0, 0));
    cairo_set_source(cr, rays);
    cairo_fill(cr);
    radialGlow(cr, 30, hexColour(0xfffbe6, 0.55), 0.3);

    ArtRandom random(424242);
    for (int i = 0; i < 90; ++i) confettiPiece(cr, random);
    const double stars[][4] = {{-30, -24, 5.5, 0.2}, {32, -18, 4.5, -0.3}, {-22, 30, 4, 0.4}, {27, 28, 5, 0.1},
                               {0, -40, 3.5, 0.0},   {-41, 4, 3.2, -0.2},  {42, 6, 3.6, 0.3}};
    for (const auto& s : stars) goldStar(cr, s[0], s[1], s[2], s[3]);
    const double sparkles[][3] = {{-12, -36, 3.5}, {14, 38, 3}, {38, -34, 3}, {-38, 36, 2.6}};
    for (const auto& s : sparkles) sparklePath(cr, s[0], s[1], s[2]);
    setSource(cr, Colour{1, 1, 1, 0.95});
    cairo_fill(cr);
}

// The hint's mark on each bead of the group to press: a gold ring with a soft halo, open in the
// middle so the bead and its symbol show through.
void paintHintRing(cairo_t* cr, double width, double height) {
    fitSquare(cr, width, height, 100);
    const CairoPattern halo(cairo_pattern_create_radial(0, 0, 30, 0, 0, 50));
    addStop(halo, 0, Colour{1, 0.86, 0.3, 0});
    addStop(halo, 0.45, Colour{1, 0.86, 0.3, 0.55});
    addStop(halo, 1, Colour{1, 0.86, 0.3, 0});
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 41, 0, 2 * pi);
    cairo_set_line_width(cr, 7);
    setSource(cr, hexColour(0xffd23f));
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 41, -pi * 0.85, -pi * 0.45);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setSource(cr, Colour{1, 1, 1, 0.8});
    cairo_stroke(cr);
}

}  // namespace

std::vector<SpriteRecipe> effectRecipes() {
    return {
        {"Pop", 128, 128, paintPop},
        {"HintRing", 96, 96, paintHintRing},
        {"Celebration", 720, 720, paintCelebration},
    };
}

}  // namespace art
