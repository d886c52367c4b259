#pragma once
// Where the 720 x 1280 canvas lands in an output of any pixel size: scaled to fit whole, centred,
// with bars on the two remaining sides (letterbox or pillarbox).
#include "engine/Math.h"

namespace engine::sdl {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size, y down
};

class CanvasView {
public:
    CanvasView() = default;
    // The view that fits the canvas into an output of width x height pixels.
    static CanvasView fit(int width, int height);

    float scale() const { return scale_; }  // output pixels per canvas unit
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }
    // The canvas area in output pixels.
    PixelRect canvasRect() const;

    // Canvas units (origin at the centre, y up) to output pixels (origin top-left, y down).
    Vec2 toPixels(Vec2 canvasPoint) const;
    Vec2 toCanvas(Vec2 pixelPoint) const;

    friend bool operator==(const CanvasView&, const CanvasView&) = default;

private:
    float scale_ = 1;
    float offsetX_ = 0, offsetY_ = 0;  // output pixel of the canvas's top-left corner
    int outputWidth_ = 0, outputHeight_ = 0;
};

}  // namespace engine::sdl
