// Icons: white glyphs with a soft shadow, drawn in a 100 x 100 design box centred on (0, 0),
// and the few buttons that carry a glyph of their own (the sound button and the side-menu tab).
// A glyph draws with whatever source is set, so the same code makes its shadow mask and its
// white face; cut-outs clear pixels inside the glyph's own group.
#include "art/ArtCanvas.h"
#include "art/SpriteRecipes.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

using Glyph = void (*)(cairo_t*);

void strokeRound(cairo_t* cr, double width) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Fills the current path with rounded corners of about `rounding` units.
void fillRound(cairo_t* cr, double rounding) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, rounding);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void cutOut(cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void triangle(cairo_t* cr, double ax, double ay, double bx, double by, double cx, double cy) {
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_line_to(cr, cx, cy);
    cairo_close_path(cr);
}

void glyphUndo(cairo_t* cr) {
    cairo_move_to(cr, -18, -16);
    cairo_line_to(cr, 6, -16);
    cairo_arc(cr, 6, 6, 22, -pi / 2, pi / 2);
    cairo_line_to(cr, -16, 28);
    strokeRound(cr, 10);
    triangle(cr, -36, -16, -16, -33, -16, 1);
    fillRound(cr, 5);
}

// A light bulb: the hint.
void glyphHint(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -8, 24, pi * 0.8, pi * 2.2);
    cairo_line_to(cr, 11, 22);
    cairo_line_to(cr, -11, 22);
    cairo_close_path(cr);
    fillRound(cr, 4);
    roundedRectPath(cr, -12, 27, 24, 6, 3);
    roundedRectPath(cr, -9, 36, 18, 6, 3);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -8, 13, pi * 1.05, pi * 1.45);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    strokeRound(cr, 5);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// A bar chart: the statistics.
void glyphStats(cairo_t* cr) {
    roundedRectPath(cr, -34, 4, 16, 28, 4);
    roundedRectPath(cr, -8, -16, 16, 48, 4);
    roundedRectPath(cr, 18, -32, 16, 64, 4);
    cairo_fill(cr);
}

void glyphRestart(cairo_t* cr) {
    const double radius = 27, start = -pi / 2 + 0.55, end = -pi / 2 + 2 * pi - 0.35;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 3, radius, start, end);
    strokeRound(cr, 10);
    const double px = radius * std::cos(end), py = 3 + radius * std::sin(end);
    const double tx = -std::sin(end), ty = std::cos(end);  // direction of travel
    const double nx = std::cos(end), ny = std::sin(end);
    triangle(cr, px + tx * 14, py + ty * 14, px - tx * 4 + nx * 14, py - ty * 4 + ny * 14, px - tx * 4 - nx * 14,
             py - ty * 4 - ny * 14);
    fillRound(cr, 5);
}

void glyphList(cairo_t* cr) {
    for (int row = -1; row <= 1; ++row)
        for (int col = -1; col <= 1; ++col) roundedRectPath(cr, col * 26 - 9.5, row * 26 - 9.5, 19, 19, 5);
    cairo_fill(cr);
}

void glyphNext(cairo_t* cr) {
    triangle(cr, -26, -26, 12, 0, -26, 26);
    fillRound(cr, 8);
    roundedRectPath(cr, 18, -29, 11, 58, 5.5);
    cairo_fill(cr);
}

void glyphMenu(cairo_t* cr) {
    for (double y : {-22.0, 0.0, 22.0}) {
        cairo_move_to(cr, -28, y);
        cairo_line_to(cr, 28, y);
    }
    strokeRound(cr, 10);
}

void glyphSkin(cairo_t* cr) {
    cairo_save(cr);
    cairo_rotate(cr, -0.2);
    cairo_scale(cr, 40, 33);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    cairo_fill(cr);
    circlePath(cr, 14, 14, 7.5);
    cutOut(cr);
    const double dots[][2] = {{-22, 4}, {-16, -14}, {0, -21}, {18, -14}};
    for (const auto& d : dots) circlePath(cr, d[0], d[1], 6.5);
    cutOut(cr);
}

void cloudPath(cairo_t* cr) {
    circlePath(cr, -19, 8, 15);
    circlePath(cr, 2, -6, 21);
    circlePath(cr, 22, 9, 14);
    roundedRectPath(cr, -34, 4, 70, 19, 9.5);
}

void cloudArrow(cairo_t* cr, bool up) {
    cloudPath(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    if (up) {
        cairo_rectangle(cr, -4.5, -3, 9, 22);
        triangle(cr, 0, -18, -13, -2, 13, -2);
    } else {
        cairo_rectangle(cr, -4.5, -16, 9, 22);
        triangle(cr, 0, 20, -13, 4, 13, 4);
    }
    cutOut(cr);
}

void glyphCloudSave(cairo_t* cr) { cloudArrow(cr, true); }
void glyphCloudLoad(cairo_t* cr) { cloudArrow(cr, false); }

void glyphLeaderboard(cairo_t* cr) {
    roundedRectPath(cr, -36, 0, 22, 32, 4);
    roundedRectPath(cr, -11, -16, 22, 48, 4);
    roundedRectPath(cr, 14, 10, 22, 22, 4);
    cairo_fill(cr);
    starPath(cr, 0, -30, 11, 5, 5, 0);
    fillRound(cr, 2.5);
}

// A chevron pointing left with its tip at (tipX, 0).
void chevron(cairo_t* cr, double tipX) {
    cairo_move_to(cr, tipX + 16, -22);
    cairo_line_to(cr, tipX, 0);
    cairo_line_to(cr, tipX + 16, 22);
}

void glyphFirst(cairo_t* cr) {
    cairo_move_to(cr, -30, -24);
    cairo_line_to(cr, -30, 24);
    chevron(cr, -16);
    chevron(cr, 6);
    strokeRound(cr, 9);
}

void glyphPrev10(cairo_t* cr) {
    chevron(cr, -20);
    chevron(cr, 2);
    strokeRound(cr, 9);
}

void glyphPrev(cairo_t* cr) {
    chevron(cr, -9);
    strokeRound(cr, 10);
}

template <Glyph glyph>
void mirrored(cairo_t* cr) {
    cairo_scale(cr, -1, 1);
    glyph(cr);
}

void glyphClose(cairo_t* cr) {
    cairo_move_to(cr, -22, -22);
    cairo_line_to(cr, 22, 22);
    cairo_move_to(cr, 22, -22);
    cairo_line_to(cr, -22, 22);
    strokeRound(cr, 12);
}

void glyphPlay(cairo_t* cr) {
    triangle(cr, -18, -28, 28, 0, -18, 28);
    fillRound(cr, 10);
}

void glyphPause(cairo_t* cr) {
    roundedRectPath(cr, -24, -28, 16, 56, 6);
    roundedRectPath(cr, 8, -28, 16, 56, 6);
    cairo_fill(cr);
}

void glyphHome(cairo_t* cr) {
    triangle(cr, 0, -34, 36, -2, -36, -2);
    fillRound(cr, 7);
    roundedRectPath(cr, -25, -8, 50, 40, 5);
    cairo_fill(cr);
    roundedRectPath(cr, -8, 10, 16, 26, 3);
    cutOut(cr);
}

void glyphAccount(cairo_t* cr) {
    cairo_arc(cr, 0, -14, 15, 0, 2 * pi);
    cairo_fill(cr);
    cairo_move_to(cr, -30, 34);
    cairo_curve_to(cr, -30, 6, 30, 6, 30, 34);
    cairo_close_path(cr);
    fillRound(cr, 6);
}

void glyphSettings(cairo_t* cr) {
    for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_rotate(cr, 2 * pi * i / 8);
        roundedRectPath(cr, -7.5, -37, 15, 20, 4);
        cairo_restore(cr);
    }
    circlePath(cr, 0, 0, 27);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    circlePath(cr, 0, 0, 11);
    cutOut(cr);
}

void glyphMusic(cairo_t* cr) {
    for (const auto& head : {std::pair{-16.0, 24.0}, std::pair{20.0, 16.0}}) {
        cairo_save(cr);
        cairo_translate(cr, head.first, head.second);
        cairo_rotate(cr, -0.4);
        cairo_scale(cr, 11, 8);
        circlePath(cr, 0, 0, 1);
        cairo_restore(cr);
    }
    cairo_fill(cr);
    cairo_rectangle(cr, -8.5, -26, 7, 50);
    cairo_rectangle(cr, 27.5, -34, 7, 50);
    cairo_fill(cr);
    cairo_move_to(cr, -8.5, -22);
    cairo_line_to(cr, 34.5, -30);
    cairo_line_to(cr, 34.5, -42);
    cairo_line_to(cr, -8.5, -34);
    cairo_close_path(cr);
    fillRound(cr, 2);
}

void speaker(cairo_t* cr) {
    cairo_move_to(cr, -36, -11);
    cairo_line_to(cr, -22, -11);
    cairo_line_to(cr, -4, -28);
    cairo_line_to(cr, -4, 28);
    cairo_line_to(cr, -22, 11);
    cairo_line_to(cr, -36, 11);
    cairo_close_path(cr);
    fillRound(cr, 6);
}

void glyphSound(cairo_t* cr) {
    speaker(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, -2, 0, 16, -0.85, 0.85);
    cairo_new_sub_path(cr);
    cairo_arc(cr, -2, 0, 31, -0.8, 0.8);
    strokeRound(cr, 7.5);
}

void glyphMuted(cairo_t* cr) {
    speaker(cr);
    cairo_move_to(cr, 10, -14);
    cairo_line_to(cr, 36, 14);
    cairo_move_to(cr, 36, -14);
    cairo_line_to(cr, 10, 14);
    strokeRound(cr, 8);
}

void glyphCheck(cairo_t* cr) {
    cairo_move_to(cr, -28, 2);
    cairo_line_to(cr, -9, 21);
    cairo_line_to(cr, 28, -20);
    strokeRound(cr, 13);
}

void glyphEndless(cairo_t* cr) {
    constexpr int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        const double t = 2 * pi * i / steps;
        const double d = 1 + std::sin(t) * std::sin(t);
        cairo_line_to(cr, 38 * std::cos(t) / d, 38 * std::sin(t) * std::cos(t) / d);
    }
    cairo_close_path(cr);
    strokeRound(cr, 10);
}

// Draws the glyph inside a group so its cut-outs only clear the glyph itself.
void drawGlyph(cairo_t* cr, Glyph glyph) {
    cairo_push_group(cr);
    glyph(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// A white glyph with its soft shadow, `scale` times the design size, centred at (cx, cy).
void drawShadowedGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double scale) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    softShadowOf(
        cr, [glyph](cairo_t* c) { drawGlyph(c, glyph); }, 3.5 * scale * deviceScale(cr), 0, 3.5, Colour{0, 0, 0, 0.35});
    setSource(cr, Colour{1, 1, 1, 1});
    drawGlyph(cr, glyph);
    cairo_restore(cr);
}

Painter icon(Glyph glyph) {
    return [glyph](cairo_t* cr, double width, double height) {
        fitSquare(cr, width, height, 100);
        drawShadowedGlyph(cr, glyph, 0, 0, 1);
    };
}

// The round sound button: a raised disc, blue while sounds are on and grey while muted.
Painter soundButton(bool on) {
    return [on](cairo_t* cr, double width, double height) {
        fitSquare(cr, width, height, 100);
        const Colour top = on ? hexColour(0x5cb6f0) : hexColour(0xaab4bd);
        const Colour bottom = on ? hexColour(0x2677c2) : hexColour(0x6e7a86);
        drawRaisedFace(cr, -44, -45, 88, 90, 44, top, bottom);
        drawShadowedGlyph(cr, on ? glyphSound : glyphMuted, 2, -4, 0.62);
    };
}

// The side-menu tab: square against the screen's left edge, rounded on the right.
Painter sideTab(bool pointsRight) {
    return [pointsRight](cairo_t* cr, double w, double h) {
        const double margin = std::min(w, h) * 0.1;
        const double right = w - margin, top = margin * 0.6, bottom = h - margin * 1.4;
        const double radius = std::min(right, (bottom - top) / 2) * 0.7;
        const PathBuilder tab = [=](cairo_t* c) {
            cairo_new_sub_path(c);
            cairo_move_to(c, 0, top);
            cairo_arc(c, right - radius, top + radius, radius, -pi / 2, 0);
            cairo_arc(c, right - radius, bottom - radius, radius, 0, pi / 2);
            cairo_line_to(c, 0, bottom);
            cairo_close_path(c);
        };
        softShadow(cr, tab, margin * 1.2, margin * 0.2, margin * 0.3, Colour{0, 0, 0, 0.4});
        tab(cr);
        setSource(cr, hexColour(0xc46a08));
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, 0, -margin * 0.35);
        tab(cr);
        cairo_restore(cr);
        fillVertical(cr, top, hexColour(0xffc94d), bottom, hexColour(0xf08c12));
        cairo_save(cr);
        tab(cr);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, top, right, (bottom - top) * 0.45);
        fillVertical(cr, top, Colour{1, 1, 1, 0.35}, top + (bottom - top) * 0.45, Colour{1, 1, 1, 0.03});
        cairo_restore(cr);

        const double cx = right * 0.5, cy = (top + bottom) / 2 - margin * 0.2;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        const double scale = std::min(right, bottom - top) / 100 * 1.1;
        cairo_scale(cr, pointsRight ? -scale : scale, scale);
        cairo_translate(cr, 3, 0);
        softShadowOf(
            cr, [](cairo_t* c) { drawGlyph(c, glyphPrev); }, 3 * scale, 0, 3, Colour{0, 0, 0, 0.3});
        setSource(cr, Colour{1, 1, 1, 1});
        drawGlyph(cr, glyphPrev);
        cairo_restore(cr);
    };
}

}  // namespace

std::vector<SpriteRecipe> iconRecipes() {
    const std::pair<const char*, Glyph> glyphs[] = {
        {"IconUndo", glyphUndo},
        {"IconRedo", mirrored<glyphUndo>},
        {"IconHint", glyphHint},
        {"IconStats", glyphStats},
        {"IconRestart", glyphRestart},
        {"IconList", glyphList},
        {"IconNext", glyphNext},
        {"IconMenu", glyphMenu},
        {"IconSkin", glyphSkin},
        {"IconCloudSave", glyphCloudSave},
        {"IconCloudLoad", glyphCloudLoad},
        {"IconLeaderboard", glyphLeaderboard},
        {"IconFirst", glyphFirst},
        {"IconPrev10", glyphPrev10},
        {"IconPrev", glyphPrev},
        {"IconNextPage", mirrored<glyphPrev>},
        {"IconNext10", mirrored<glyphPrev10>},
        {"IconLast", mirrored<glyphFirst>},
        {"IconClose", glyphClose},
        {"IconPlay", glyphPlay},
        {"IconPause", glyphPause},
        {"IconHome", glyphHome},
        {"IconSettings", glyphSettings},
        {"IconMusic", glyphMusic},
        {"IconSound", glyphSound},
        {"IconCheck", glyphCheck},
        {"IconEndless", glyphEndless},
        {"IconAccount", glyphAccount},
    };
    std::vector<SpriteRecipe> recipes;
    recipes.push_back({"Button_Common_BGM", 80, 80, soundButton(true)});
    recipes.push_back({"Button_Common_BGM_NO", 80, 80, soundButton(false)});
    recipes.push_back({"rightexit", 56, 96, sideTab(true)});
    recipes.push_back({"leftexit", 56, 96, sideTab(false)});
    for (const auto& [name, glyph] : glyphs) recipes.push_back({name, 64, 64, icon(glyph)});
    return recipes;
}

}  // namespace art
