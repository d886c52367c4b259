#include "engine/sdl/CanvasView.h"

#include <algorithm>

namespace engine::sdl {

CanvasView CanvasView::fit(int width, int height) {
    CanvasView v;
    v.outputWidth_ = std::max(width, 0);
    v.outputHeight_ = std::max(height, 0);
    v.scale_ = std::min(v.outputWidth_ / kCanvasWidth, v.outputHeight_ / kCanvasHeight);
    if (v.scale_ <= 0) v.scale_ = 1e-6f;  // a zero-sized output shows nothing but maps without dividing by 0
    v.offsetX_ = (v.outputWidth_ - kCanvasWidth * v.scale_) / 2;
    v.offsetY_ = (v.outputHeight_ - kCanvasHeight * v.scale_) / 2;
    return v;
}

PixelRect CanvasView::canvasRect() const { return {offsetX_, offsetY_, kCanvasWidth * scale_, kCanvasHeight * scale_}; }

Vec2 CanvasView::toPixels(Vec2 p) const {
    return {offsetX_ + (p.x + kCanvasWidth / 2) * scale_, offsetY_ + (kCanvasHeight / 2 - p.y) * scale_};
}

Vec2 CanvasView::toCanvas(Vec2 p) const {
    return {(p.x - offsetX_) / scale_ - kCanvasWidth / 2, kCanvasHeight / 2 - (p.y - offsetY_) / scale_};
}

}  // namespace engine::sdl
