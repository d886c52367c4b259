#pragma once
// Drawing helpers shared by the sprite painters: colour arithmetic, the paths every painter
// needs, soft shadows made by blurring a mask, and a seeded random source so that every start
// draws exactly the same pictures.
#include <cairo.h>

#include "art/CairoHandle.h"

#include <cstdint>
#include <functional>

namespace art {

// A straight (not premultiplied) colour with components from 0 to 1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

Colour hexColour(std::uint32_t rgb, double alpha = 1.0);
Colour mix(Colour from, Colour to, double t);  // t = 0 gives `from`, 1 gives `to`
Colour lighten(Colour c, double amount);       // towards white, keeping alpha
Colour darken(Colour c, double amount);        // towards black, keeping alpha
Colour withAlpha(Colour c, double alpha);
Colour grey(double level, double alpha = 1.0);

void setSource(cairo_t* cr, Colour c);
void addStop(cairo_pattern_t* pattern, double offset, Colour c);

// Fills the current path with a vertical gradient from `top` (at y0) to `bottom` (at y1).
void fillVertical(cairo_t* cr, double y0, Colour top, double y1, Colour bottom);

using PathBuilder = std::function<void(cairo_t*)>;

void circlePath(cairo_t* cr, double cx, double cy, double radius);
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);
// Regular polygon; rotation 0 puts the first corner straight up.
void polygonPath(cairo_t* cr, double cx, double cy, double radius, int sides, double rotation);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation);
// A four-pointed twinkle, the small sparkle used on gems and effects.
void sparklePath(cairo_t* cr, double cx, double cy, double size);

// Paints what `draw` covers (drawn with an opaque source already set), blurred by about `blur`
// device pixels and shifted by (dx, dy) user units, in `colour`: drop shadows and glows of any
// shape, stroked or filled. Needs an image surface as the target.
void softShadowOf(cairo_t* cr, const std::function<void(cairo_t*)>& draw, double blur, double dx, double dy,
                  Colour colour);

// softShadowOf for the filled `path`.
void softShadow(cairo_t* cr, const PathBuilder& path, double blur, double dx, double dy, Colour colour);

// The raised look shared by every button: a soft shadow, a darker edge showing below the face,
// a face shaded from `top` to `bottom`, a glossy upper band and a thin light rim. The face
// occupies the box (x, y, w, h) less the edge at its bottom.
void drawRaisedFace(cairo_t* cr, double x, double y, double w, double h, double radius, Colour top, Colour bottom);

// A glossy sphere of radius r at (cx, cy) with its drop shadow: a lit body, light bounced in
// at the bottom, a bright gloss cap of opacity `glossAlpha` and a darker rim.
void drawGlossyBall(cairo_t* cr, double cx, double cy, double r, Colour colour, double glossAlpha);

// Scales and centres user space so that a square design box of `designSize` units fits the
// smaller side of a width x height canvas, with (0, 0) at its centre.
void fitSquare(cairo_t* cr, double width, double height, double designSize);

// Device pixels per user unit along x under the current matrix (for blur radii).
double deviceScale(cairo_t* cr);

// Small deterministic generator (a 64-bit LCG) so decorations such as confetti and bokeh are
// placed identically on every start.
class ArtRandom {
public:
    explicit ArtRandom(std::uint64_t seed) : state_(seed) {}
    double next();  // uniform in [0, 1)
    double range(double low, double high) { return low + (high - low) * next(); }

private:
    std::uint64_t state_;
};

}  // namespace art
