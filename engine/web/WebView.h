#pragma once
// Where the 720 x 1280 canvas lands on the page's drawing surface of any pixel size: scaled to fit
// whole, centred, with bars on the two remaining sides (as in the window).
#include "engine/Math.h"

namespace engine::web {

class WebView {
public:
    static WebView fit(int width, int height);

    float scale() const { return scale_; }  // output pixels per canvas unit
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }
    float canvasX() const { return offsetX_; }  // the canvas's top-left corner in output pixels
    float canvasY() const { return offsetY_; }

    // Canvas units (origin at the centre, y up) to output pixels (origin top-left, y down), and back.
    Vec2 toPixels(Vec2 canvasPoint) const;
    Vec2 toCanvas(Vec2 pixelPoint) const;

    friend bool operator==(const WebView&, const WebView&) = default;

private:
    float scale_ = 1;
    float offsetX_ = 0, offsetY_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
};

}  // namespace engine::web
