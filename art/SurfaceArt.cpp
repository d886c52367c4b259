// Stretchable surfaces: the screen background, panels, the pop-up card, the board well,
// buttons, stage tiles, toggles and the drop-down field. Each is drawn in pixel space at the
// size asked for, with radii and borders in proportion to its smaller side.
#include "art/ArtCanvas.h"
#include "art/SpriteArt.h"
#include "art/SpriteRecipes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

void paintBackground(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    const CairoPattern sky(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(sky, 0, hexColour(0x2f45a6));
    addStop(sky, 0.55, hexColour(0x4a3ba6));
    addStop(sky, 1, hexColour(0x7a46ad));
    cairo_set_source(cr, sky);
    cairo_fill(cr);

    auto glow = [&](double cx, double cy, double radius, Colour colour) {
        const CairoPattern light(cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius));
        addStop(light, 0, colour);
        addStop(light, 1, withAlpha(colour, 0));
        cairo_set_source(cr, light);
        cairo_paint(cr);
    };
    glow(w * 0.5, -h * 0.05, w * 0.85, hexColour(0x7fc4ff, 0.35));
    glow(w * 0.95, h * 0.95, w * 0.7, hexColour(0xff7ec0, 0.16));

    // Out-of-focus lights drifting over the gradient.
    ArtRandom random(20250101);
    const double unit = std::min(w, h * 0.5625);
    for (int i = 0; i < 22; ++i) {
        const double cx = random.range(0, w), cy = random.range(0, h);
        const double radius = unit * random.range(0.02, 0.1);
        const double alpha = random.range(0.03, 0.085);
        const CairoPattern bokeh(cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius));
        addStop(bokeh, 0, Colour{1, 1, 1, alpha});
        addStop(bokeh, 0.75, Colour{1, 1, 1, alpha * 0.85});
        addStop(bokeh, 1, Colour{1, 1, 1, 0});
        cairo_set_source(cr, bokeh);
        cairo_arc(cr, cx, cy, radius, 0, 2 * pi);
        cairo_fill(cr);
    }
    for (int i = 0; i < 40; ++i) {
        const double cx = random.range(0, w), cy = random.range(0, h);
        cairo_arc(cr, cx, cy, unit * random.range(0.0015, 0.004), 0, 2 * pi);
        setSource(cr, Colour{1, 1, 1, random.range(0.25, 0.6)});
        cairo_fill(cr);
    }
}

void paintPanel(cairo_t* cr, double w, double h) {
    const double side = std::min(w, h);
    const double line = std::max(1.0, side * 0.008);
    const double radius = std::max(6.0, side * 0.09);
    roundedRectPath(cr, line, line, w - 2 * line, h - 2 * line, radius);
    fillVertical(cr, 0, hexColour(0x1c2266, 0.42), h, hexColour(0x1a1650, 0.5));
    roundedRectPath(cr, line, line, w - 2 * line, h - 2 * line, radius);
    const CairoPattern rim(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(rim, 0, Colour{1, 1, 1, 0.35});
    addStop(rim, 1, Colour{1, 1, 1, 0.1});
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void paintPopup(cairo_t* cr, double w, double h) {
    const double side = std::min(w, h);
    const CardRect r = popupCardRect(w, h);
    const double margin = r.x;
    const double x = r.x, y = r.y, cw = r.width, ch = r.height;
    const double radius = side * 0.07;
    const PathBuilder card = [=](cairo_t* c) { roundedRectPath(c, x, y, cw, ch, radius); };
    softShadow(cr, card, margin * 1.2, 0, margin * 0.35, Colour{0, 0, 0, 0.5});
    card(cr);
    fillVertical(cr, y, hexColour(0x4a5fd0), y + ch, hexColour(0x2e3590));

    cairo_save(cr);
    card(cr);
    cairo_clip(cr);
    const CairoPattern shine(cairo_pattern_create_radial(w / 2, y, 0, w / 2, y, cw * 0.75));
    addStop(shine, 0, Colour{1, 1, 1, 0.18});
    addStop(shine, 1, Colour{1, 1, 1, 0});
    cairo_set_source(cr, shine);
    cairo_paint(cr);
    cairo_restore(cr);

    const double line = std::max(1.5, side * 0.008);
    roundedRectPath(cr, x + line / 2, y + line / 2, cw - line, ch - line, radius - line / 2);
    const CairoPattern rim(cairo_pattern_create_linear(0, y, 0, y + ch));
    addStop(rim, 0, hexColour(0xb9c4ff, 0.9));
    addStop(rim, 1, hexColour(0x6f7ae0, 0.6));
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void paintDim(cairo_t* cr, double, double) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_paint(cr);
}

void paintBoardWell(cairo_t* cr, double w, double h) {
    const double side = std::min(w, h);
    const double radius = side * 0.045;
    const double line = std::max(1.0, side * 0.004);
    const PathBuilder well = [=](cairo_t* c) { roundedRectPath(c, line, line, w - 2 * line, h - 2 * line, radius); };
    well(cr);
    setSource(cr, hexColour(0x0d0f3a, 0.42));
    cairo_fill(cr);

    // Inner shadow along the top edge gives the well its depth.
    cairo_save(cr);
    well(cr);
    cairo_clip(cr);
    softShadowOf(
        cr,
        [&](cairo_t* c) {
            cairo_rectangle(c, -w, -h, 3 * w, 3 * h);
            roundedRectPath(c, line, line, w - 2 * line, h - 2 * line, radius);
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(c);
        },
        side * 0.03, 0, side * 0.012, Colour{0, 0, 0, 0.55});
    cairo_restore(cr);

    well(cr);
    const CairoPattern rim(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(rim, 0, Colour{1, 1, 1, 0.08});
    addStop(rim, 1, Colour{1, 1, 1, 0.28});
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, line * 2);
    cairo_stroke(cr);
}

void paintGlow(cairo_t* cr, double w, double h) {
    const double radius = std::min(w, h) / 2;
    const CairoPattern glow(cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, radius));
    addStop(glow, 0, Colour{1, 1, 1, 1});
    addStop(glow, 0.3, Colour{1, 1, 1, 0.55});
    addStop(glow, 1, Colour{1, 1, 1, 0});
    cairo_set_source(cr, glow);
    cairo_paint(cr);
}

// A raised button inset so its shadow stays inside the image.
Painter button(Colour top, Colour bottom) {
    return [=](cairo_t* cr, double w, double h) {
        const double margin = std::min(w, h) * 0.06;
        const double bh = h - 2.6 * margin;
        drawRaisedFace(cr, margin, margin, w - 2 * margin, bh, bh * 0.32, top, bottom);
    };
}

Painter stageTile(Colour top, Colour bottom, bool glowing) {
    return [=](cairo_t* cr, double w, double h) {
        const double side = std::min(w, h);
        const double margin = side * 0.07;
        const double x = margin, y = margin * 0.8, tw = w - 2 * margin, th = h - 2.4 * margin;
        if (glowing) {
            const PathBuilder halo = [=](cairo_t* c) { roundedRectPath(c, x, y, tw, th, side * 0.2); };
            softShadow(cr, halo, margin * 1.8 * deviceScale(cr), 0, 0, hexColour(0xfff1a8, 0.95));
        }
        drawRaisedFace(cr, x, y, tw, th, side * 0.18, top, bottom);
    };
}

Painter toggle(bool on) {
    return [on](cairo_t* cr, double w, double h) {
        const double margin = std::min(w, h) * 0.08;
        const double th = h - 2 * margin, tw = w - 2 * margin;
        roundedRectPath(cr, margin, margin, tw, th, th / 2);
        if (on)
            fillVertical(cr, margin, hexColour(0x5fe39a), margin + th, hexColour(0x25a85c));
        else
            fillVertical(cr, margin, hexColour(0x0b0d33, 0.5), margin + th, hexColour(0x1b1f55, 0.35));
        roundedRectPath(cr, margin, margin, tw, th, th / 2);
        setSource(cr, Colour{1, 1, 1, on ? 0.45 : 0.3});
        cairo_set_line_width(cr, std::max(1.0, th * 0.04));
        cairo_stroke(cr);

        const double knob = th * 0.4;
        const double cx = on ? margin + tw - th / 2 : margin + th / 2, cy = margin + th / 2;
        const PathBuilder disc = [=](cairo_t* c) {
            cairo_new_sub_path(c);
            cairo_arc(c, cx, cy, knob, 0, 2 * pi);
        };
        softShadow(cr, disc, knob * 0.4, 0, knob * 0.12, Colour{0, 0, 0, 0.4});
        disc(cr);
        fillVertical(cr, cy - knob, grey(1), cy + knob, grey(0.86));
    };
}

void paintDropdown(cairo_t* cr, double w, double h) {
    const double line = std::max(1.0, h * 0.035);
    const double radius = h * 0.28;
    roundedRectPath(cr, line, line, w - 2 * line, h - 2 * line, radius);
    setSource(cr, hexColour(0x0b0d33, 0.4));
    cairo_fill_preserve(cr);
    setSource(cr, Colour{1, 1, 1, 0.4});
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);

    const double dividerX = w - h * 0.95;
    cairo_move_to(cr, dividerX, h * 0.2);
    cairo_line_to(cr, dividerX, h * 0.8);
    setSource(cr, Colour{1, 1, 1, 0.25});
    cairo_stroke(cr);

    const double cx = w - h * 0.48, cy = h * 0.47, s = h * 0.14;
    cairo_move_to(cr, cx - s * 1.3, cy - s * 0.6);
    cairo_line_to(cr, cx, cy + s * 0.7);
    cairo_line_to(cr, cx + s * 1.3, cy - s * 0.6);
    setSource(cr, Colour{1, 1, 1, 0.95});
    cairo_set_line_width(cr, h * 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A bar of a chart, white to be tinted: lighter at the top, with a soft gloss down its left side.
void paintChartBar(cairo_t* cr, double w, double h) {
    const double radius = std::min(w, h) * 0.3;
    roundedRectPath(cr, 0, 0, w, h, radius);
    fillVertical(cr, 0, Colour{1, 1, 1, 1}, h, Colour{0.78, 0.78, 0.82, 1});
    roundedRectPath(cr, w * 0.18, h * 0.04, w * 0.18, h * 0.9, w * 0.09);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_fill(cr);
}

}  // namespace

// The shadow below the card is deeper than above it.
CardRect popupCardRect(double w, double h) {
    const double margin = std::min(w, h) * 0.05;
    return {margin, margin * 0.6, w - 2 * margin, h - margin * 2};
}

std::vector<SpriteRecipe> surfaceRecipes() {
    return {
        {"Background", 720, 1280, paintBackground},
        {"Panel", 680, 400, paintPanel},
        {"PopupBg", 600, 640, paintPopup},
        {"Dim", 720, 1280, paintDim},
        {"BoardBg", 700, 700, paintBoardWell},
        {"Glow", 128, 128, paintGlow},
        {"ChartBar", 32, 128, paintChartBar},
        {"ButtonPrimary", 280, 96, button(hexColour(0x5ee08f), hexColour(0x22a85a))},
        {"ButtonSecondary", 280, 96, button(hexColour(0x5cb6f0), hexColour(0x2677c2))},
        {"ButtonDanger", 280, 96, button(hexColour(0xf47a6c), hexColour(0xc0392b))},
        {"StageButton", 150, 134, stageTile(hexColour(0x8d9bff), hexColour(0x5a5fd8), false)},
        {"StageButtonLocked", 150, 134, stageTile(hexColour(0x9aa5b4), hexColour(0x69748a), false)},
        {"StageButtonCurrent", 150, 134, stageTile(hexColour(0xffd25e), hexColour(0xf0900f), true)},
        {"ToggleOn", 110, 56, toggle(true)},
        {"ToggleOff", 110, 56, toggle(false)},
        {"Dropdown", 320, 72, paintDropdown},
    };
}

}  // namespace art
