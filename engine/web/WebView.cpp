#include "engine/web/WebView.h"

#include <algorithm>

namespace engine::web {

WebView WebView::fit(int width, int height) {
    WebView v;
    v.outputWidth_ = std::max(width, 0);
    v.outputHeight_ = std::max(height, 0);
    v.scale_ = std::min(v.outputWidth_ / kCanvasWidth, v.outputHeight_ / kCanvasHeight);
    if (v.scale_ <= 0) v.scale_ = 1e-6f;  // a zero-sized surface shows nothing but maps without dividing by 0
    v.offsetX_ = (v.outputWidth_ - kCanvasWidth * v.scale_) / 2;
    v.offsetY_ = (v.outputHeight_ - kCanvasHeight * v.scale_) / 2;
    return v;
}

Vec2 WebView::toPixels(Vec2 p) const {
    return {offsetX_ + (p.x + kCanvasWidth / 2) * scale_, offsetY_ + (kCanvasHeight / 2 - p.y) * scale_};
}

Vec2 WebView::toCanvas(Vec2 p) const {
    return {(p.x - offsetX_) / scale_ - kCanvasWidth / 2, kCanvasHeight / 2 - (p.y - offsetY_) / scale_};
}

}  // namespace engine::web
