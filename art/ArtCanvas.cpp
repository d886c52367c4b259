#include "art/ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

// One horizontal or vertical pass of a running-sum box filter over a float image.
void boxBlurPass(std::vector<float>& data, int width, int height, int radius, bool horizontal) {
    const int lineCount = horizontal ? height : width;
    const int lineLength = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    std::vector<float> line(static_cast<std::size_t>(lineLength));
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lineCount; ++l) {
        const int base = horizontal ? l * width : l;
        for (int i = 0; i < lineLength; ++i) line[i] = data[base + i * step];
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += line[std::clamp(i, 0, lineLength - 1)];
        for (int i = 0; i < lineLength; ++i) {
            data[base + i * step] = sum * norm;
            sum += line[std::min(i + radius + 1, lineLength - 1)];
            sum -= line[std::max(i - radius, 0)];
        }
    }
}

// Three box passes each way approximate a Gaussian blur of the mask.
void blurMask(cairo_surface_t* mask, double blur) {
    const int radius = std::max(1, static_cast<int>(std::lround(blur / 2.0)));
    cairo_surface_flush(mask);
    const int width = cairo_image_surface_get_width(mask);
    const int height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    unsigned char* bytes = cairo_image_surface_get_data(mask);
    std::vector<float> data(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) data[y * width + x] = bytes[y * stride + x];
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(data, width, height, radius, true);
        boxBlurPass(data, width, height, radius, false);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[y * stride + x] = static_cast<unsigned char>(std::clamp(std::lround(data[y * width + x]), 0L, 255L));
    cairo_surface_mark_dirty(mask);
}

}  // namespace

Colour hexColour(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

Colour mix(Colour from, Colour to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Colour lighten(Colour c, double amount) { return withAlpha(mix(c, Colour{1, 1, 1, 1}, amount), c.a); }

Colour darken(Colour c, double amount) { return withAlpha(mix(c, Colour{0, 0, 0, 1}, amount), c.a); }

Colour withAlpha(Colour c, double alpha) {
    c.a = alpha;
    return c;
}

Colour grey(double level, double alpha) { return {level, level, level, alpha}; }

void setSource(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void addStop(cairo_pattern_t* pattern, double offset, Colour c) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

void fillVertical(cairo_t* cr, double y0, Colour top, double y1, Colour bottom) {
    const CairoPattern gradient(cairo_pattern_create_linear(0, y0, 0, y1));
    addStop(gradient, 0, top);
    addStop(gradient, 1, bottom);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
}

void circlePath(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * pi);
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void polygonPath(cairo_t* cr, double cx, double cy, double radius, int sides, double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < sides; ++i) {
        const double angle = rotation - pi / 2 + 2 * pi * i / sides;
        cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        const double angle = rotation - pi / 2 + pi * i / points;
        cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    cairo_close_path(cr);
}

void sparklePath(cairo_t* cr, double cx, double cy, double size) {
    const double waist = size * 0.18;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - size);
    cairo_curve_to(cr, cx + waist * 0.3, cy - waist, cx + waist, cy - waist * 0.3, cx + size, cy);
    cairo_curve_to(cr, cx + waist, cy + waist * 0.3, cx + waist * 0.3, cy + waist, cx, cy + size);
    cairo_curve_to(cr, cx - waist * 0.3, cy + waist, cx - waist, cy + waist * 0.3, cx - size, cy);
    cairo_curve_to(cr, cx - waist, cy - waist * 0.3, cx - waist * 0.3, cy - waist, cx, cy - size);
    cairo_close_path(cr);
}

// The pixel size of the canvas: the image's, or for a vector target (the SVG icon) the clip's
// extent in device space, so the shadow is still drawn, as an embedded image.
static std::pair<int, int> deviceCanvasSize(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE)
        return {cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return {static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2))};
}

void softShadowOf(cairo_t* cr, const std::function<void(cairo_t*)>& draw, double blur, double dx, double dy,
                  Colour colour) {
    const auto [width, height] = deviceCanvasSize(cr);
    if (width <= 0 || height <= 0) return;
    const CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    {
        const CairoContext maskContext(cairo_create(mask));
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_set_matrix(maskContext, &matrix);
        cairo_translate(maskContext, dx, dy);
        cairo_set_source_rgba(maskContext, 0, 0, 0, 1);
        draw(maskContext);
    }
    blurMask(mask, blur);

    cairo_save(cr);
    cairo_identity_matrix(cr);
    setSource(cr, colour);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
}

void softShadow(cairo_t* cr, const PathBuilder& path, double blur, double dx, double dy, Colour colour) {
    softShadowOf(
        cr,
        [&](cairo_t* c) {
            path(c);
            cairo_fill(c);
        },
        blur, dx, dy, colour);
}

void drawRaisedFace(cairo_t* cr, double x, double y, double w, double h, double radius, Colour top, Colour bottom) {
    const double edge = std::max(2.0, h * 0.07);
    const PathBuilder whole = [=](cairo_t* c) { roundedRectPath(c, x, y, w, h, radius); };
    softShadow(cr, whole, edge * 1.6 * deviceScale(cr), 0, edge * 0.5, Colour{0, 0, 0, 0.35});
    whole(cr);
    setSource(cr, darken(bottom, 0.3));
    cairo_fill(cr);

    roundedRectPath(cr, x, y, w, h - edge, radius);
    fillVertical(cr, y, top, y + h - edge, bottom);

    const double inset = std::max(1.0, edge * 0.35);
    roundedRectPath(cr, x + inset, y + inset, w - 2 * inset, h - edge - 2 * inset, radius - inset);
    const CairoPattern rim(cairo_pattern_create_linear(0, y, 0, y + h - edge));
    addStop(rim, 0, Colour{1, 1, 1, 0.55});
    addStop(rim, 0.45, Colour{1, 1, 1, 0.06});
    addStop(rim, 1, Colour{1, 1, 1, 0.18});
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, inset);
    cairo_stroke(cr);

    const double glossInset = inset * 2.5;
    const double glossHeight = (h - edge) * 0.46;
    roundedRectPath(cr, x + glossInset, y + glossInset, w - 2 * glossInset, glossHeight,
                    std::max(0.0, radius - glossInset));
    fillVertical(cr, y, Colour{1, 1, 1, 0.3}, y + glossInset + glossHeight, Colour{1, 1, 1, 0.04});
}

void drawGlossyBall(cairo_t* cr, double cx, double cy, double r, Colour c, double glossAlpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    const PathBuilder body = [r](cairo_t* ctx) { circlePath(ctx, 0, 0, r); };
    softShadow(cr, body, r * 0.12 * deviceScale(cr), 0, r * 0.08, Colour{0, 0, 0, 0.35});

    const CairoPattern light(cairo_pattern_create_radial(-r * 0.3, -r * 0.38, r * 0.05, 0, 0, r));
    addStop(light, 0, lighten(c, 0.55));
    addStop(light, 0.5, c);
    addStop(light, 1, darken(c, 0.42));
    body(cr);
    cairo_set_source(cr, light);
    cairo_fill(cr);

    cairo_save(cr);
    body(cr);
    cairo_clip(cr);
    const CairoPattern bounce(cairo_pattern_create_radial(0, r * 1.25, r * 0.2, 0, r * 1.25, r * 0.85));
    addStop(bounce, 0, withAlpha(lighten(c, 0.6), 0.55));
    addStop(bounce, 1, withAlpha(lighten(c, 0.6), 0));
    cairo_set_source(cr, bounce);
    cairo_paint(cr);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_translate(cr, 0, -r * 0.5);
    cairo_scale(cr, r * 0.66, r * 0.38);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    fillVertical(cr, -r * 0.88, Colour{1, 1, 1, glossAlpha}, -r * 0.12, Colour{1, 1, 1, 0.04});

    body(cr);
    setSource(cr, withAlpha(darken(c, 0.55), 0.5));
    cairo_set_line_width(cr, r * 0.028);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void fitSquare(cairo_t* cr, double width, double height, double designSize) {
    const double scale = std::min(width, height) / designSize;
    cairo_translate(cr, width / 2, height / 2);
    cairo_scale(cr, scale, scale);
}

double deviceScale(cairo_t* cr) {
    double x = 1, y = 0;
    cairo_user_to_device_distance(cr, &x, &y);
    return std::hypot(x, y);
}

double ArtRandom::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;  // 2^53
}

}  // namespace art
