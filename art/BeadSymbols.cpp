#include "art/BeadSymbols.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

void crossPath(cairo_t* cr, double s) {
    const double arm = s * 0.3;
    const double reach = s * 0.92;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -arm, -reach);
    cairo_line_to(cr, arm, -reach);
    cairo_line_to(cr, arm, -arm);
    cairo_line_to(cr, reach, -arm);
    cairo_line_to(cr, reach, arm);
    cairo_line_to(cr, arm, arm);
    cairo_line_to(cr, arm, reach);
    cairo_line_to(cr, -arm, reach);
    cairo_line_to(cr, -arm, arm);
    cairo_line_to(cr, -reach, arm);
    cairo_line_to(cr, -reach, -arm);
    cairo_line_to(cr, -arm, -arm);
    cairo_close_path(cr);
}

void heartPath(cairo_t* cr, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, s * 0.92);
    cairo_curve_to(cr, -s * 0.55, s * 0.5, -s * 1.05, s * 0.1, -s * 0.95, -s * 0.35);
    cairo_curve_to(cr, -s * 0.85, -s * 0.85, -s * 0.2, -s * 0.95, 0, -s * 0.45);
    cairo_curve_to(cr, s * 0.2, -s * 0.95, s * 0.85, -s * 0.85, s * 0.95, -s * 0.35);
    cairo_curve_to(cr, s * 1.05, s * 0.1, s * 0.55, s * 0.5, 0, s * 0.92);
    cairo_close_path(cr);
}

// A crescent: the part of an outer disc not covered by a second disc shifted to the upper
// right, traced as two arcs between the points where the circles cross.
void moonPath(cairo_t* cr, double s) {
    const double outer = s * 0.9;
    const double inner = s * 0.74;
    const double cx = s * 0.42;
    const double cy = -s * 0.3;
    const double distance = std::hypot(cx, cy);
    const double along = (outer * outer - inner * inner + distance * distance) / (2 * distance);
    const double across = std::sqrt(outer * outer - along * along);
    const double ux = cx / distance, uy = cy / distance;
    const double px1 = along * ux - across * uy, py1 = along * uy + across * ux;
    const double px2 = along * ux + across * uy, py2 = along * uy - across * ux;
    const double outerStart = std::atan2(py1, px1);
    double outerEnd = std::atan2(py2, px2);
    while (outerEnd < outerStart) outerEnd += 2 * pi;
    const double innerStart = std::atan2(py2 - cy, px2 - cx);
    double innerEnd = std::atan2(py1 - cy, px1 - cx);
    while (innerEnd > innerStart) innerEnd -= 2 * pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, outer, outerStart, outerEnd);
    cairo_arc_negative(cr, cx, cy, inner, innerStart, innerEnd);
    cairo_close_path(cr);
}

}  // namespace

void symbolPath(cairo_t* cr, int colourIndex, double s) {
    switch (colourIndex) {
        case 0:  // a ring, so it never reads as the rounded square at small sizes
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, s * 0.82, 0, 2 * pi);
            cairo_new_sub_path(cr);
            cairo_arc_negative(cr, 0, 0, s * 0.52, 2 * pi, 0);
            break;
        case 1: polygonPath(cr, 0, s * 0.14, s * 0.98, 3, 0); break;
        case 2: roundedRectPath(cr, -s * 0.7, -s * 0.7, s * 1.4, s * 1.4, s * 0.18); break;
        case 3:
            cairo_new_sub_path(cr);
            cairo_move_to(cr, 0, -s);
            cairo_line_to(cr, s * 0.72, 0);
            cairo_line_to(cr, 0, s);
            cairo_line_to(cr, -s * 0.72, 0);
            cairo_close_path(cr);
            break;
        case 4: starPath(cr, 0, s * 0.08, s, s * 0.46, 5, 0); break;
        case 5: heartPath(cr, s); break;
        case 6: crossPath(cr, s); break;
        default: moonPath(cr, s); break;
    }
}

void drawSymbol(cairo_t* cr, int colourIndex, double cx, double cy, double size, Colour bead, SymbolStyle style) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double rounding = size * 0.16;
    if (style == SymbolStyle::Embossed) {
        const PathBuilder path = [&](cairo_t* c) { symbolPath(c, colourIndex, size); };
        softShadow(cr, path, size * 0.22 * deviceScale(cr), 0, size * 0.1, withAlpha(darken(bead, 0.55), 0.55));
    }
    symbolPath(cr, colourIndex, size);
    setSource(cr, Colour{1, 1, 1, 1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, rounding);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace art
