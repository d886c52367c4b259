#include "engine/sdl/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace engine::sdl {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void setDrawColor(SDL_Renderer* r, Color c) {
    SDL_SetRenderDrawColor(r, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

SDL_Rect roundedRect(const PixelRect& r) {
    const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, x1 - x0, y1 - y0};
}

bool isLight(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.6f; }

// Extra space around a bare drop-down's text, as a share of its height.
constexpr float kDropdownTextInset = 0.3f;

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer), sprites_(renderer), texts_(renderer) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::setTextureBudget(std::size_t bytes) {
    sprites_.setBudget(bytes);
    texts_.setBudget(bytes);
}

void SceneRenderer::drawFrame(Scene& scene) {
    listFrame(scene);
    paint(nullptr);
    lastItems_.swap(items_);
    lastView_ = view_;
    lastValid_ = true;
}

std::vector<SceneRenderer::Area> SceneRenderer::drawChanges(Scene& scene, bool keepsPixels) {
    listFrame(scene);
    std::vector<Area> areas;
    const bool changed = items_ != lastItems_;
    if (!lastValid_ || !(view_ == lastView_) || (changed && !keepsPixels)) {
        paint(nullptr);
        areas.push_back({0, 0, view_.outputWidth(), view_.outputHeight()});
    } else if (changed) {
        areas = changedAreas();
        for (const Area& a : areas) paint(&a);
    }
    lastItems_.swap(items_);
    lastView_ = view_;
    lastValid_ = true;
    return areas;
}

void SceneRenderer::listFrame(Scene& scene) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    view_ = CanvasView::fit(w, h);
    items_.clear();
    drawObject(scene.root(), 0);
    drawFocusRing(scene);
    sprites_.endFrame();
    texts_.endFrame();
    std::erase_if(lastSizes_, [this](const auto& kv) { return kv.second.frame < frame_; });
    ++frame_;
}

namespace {

bool overlaps(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect toSdl(const SceneRenderer::Area& a) { return {a.x, a.y, a.w, a.h}; }

SceneRenderer::Area unite(const SceneRenderer::Area& a, const SceneRenderer::Area& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Beyond this many separate rectangles one rectangle around them all is cheaper to paint.
constexpr std::size_t kMostAreas = 8;

}  // namespace

// Paints the list, everywhere or only inside `area` (clipped there, with only the items that
// reach into it): the same pixels either way inside the area. What lies under an opaque picture
// covering the whole of it is not painted at all.
void SceneRenderer::paint(const Area* area) {
    const SDL_Rect canvas = roundedRect(view_.canvasRect());
    const SDL_Rect whole = area != nullptr ? toSdl(*area) : SDL_Rect{0, 0, view_.outputWidth(), view_.outputHeight()};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(renderer_, &whole);
    setDrawColor(renderer_, kBarColor);
    fillBars(canvas);
    SDL_Rect clip{};
    if (!SDL_IntersectRect(&whole, &canvas, &clip)) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // What lies outside the canvas (panels parked off-screen, overhanging pictures) stays unseen.
    SDL_RenderSetClipRect(renderer_, &clip);
    const std::size_t first = lastCovering(clip);
    if (first == items_.size()) {
        setDrawColor(renderer_, kCanvasColor);
        SDL_RenderFillRect(renderer_, &canvas);
    }
    for (std::size_t i = first == items_.size() ? 0 : first; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        if (area != nullptr) {
            const SDL_Rect b = toSdl(bounds(item));
            if (!overlaps(b, clip)) continue;
        }
        const SDL_FRect dst{item.x, item.y, item.w, item.h};
        // Blending an opaque picture gives its own pixels, at several times the cost of a copy.
        const SDL_BlendMode blend = item.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (item.texture == nullptr) {
            SDL_SetRenderDrawBlendMode(renderer_, blend);
            SDL_SetRenderDrawColor(renderer_, item.r, item.g, item.b, item.a);
            SDL_RenderFillRectF(renderer_, &dst);
            continue;
        }
        SDL_SetTextureBlendMode(item.texture, blend);
        SDL_SetTextureColorMod(item.texture, item.r, item.g, item.b);
        SDL_SetTextureAlphaMod(item.texture, item.a);
        SDL_RenderCopyExF(renderer_, item.texture, nullptr, &dst, item.angle, nullptr,
                          static_cast<SDL_RendererFlip>(item.flip));
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// The bars beside the canvas, in the bar colour, inside the clip rectangle set.
void SceneRenderer::fillBars(const SDL_Rect& canvas) {
    const int w = view_.outputWidth(), h = view_.outputHeight();
    const int right = canvas.x + canvas.w, bottom = canvas.y + canvas.h;
    const SDL_Rect bars[] = {{0, 0, w, canvas.y},
                             {0, bottom, w, h - bottom},
                             {0, canvas.y, canvas.x, canvas.h},
                             {right, canvas.y, w - right, canvas.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
}

// The last item that hides everything before it inside `clip`: an opaque picture or rectangle
// on whole pixels covering all of it. items_.size() when there is none.
std::size_t SceneRenderer::lastCovering(const SDL_Rect& clip) const {
    for (std::size_t i = items_.size(); i-- > 0;) {
        const DrawItem& item = items_[i];
        if (!item.opaque || !item.exact) continue;
        const auto whole = [](float v) { return v == std::floor(v); };
        if (!whole(item.x) || !whole(item.y) || !whole(item.w) || !whole(item.h)) continue;
        const SDL_Rect r{static_cast<int>(item.x), static_cast<int>(item.y), static_cast<int>(item.w),
                         static_cast<int>(item.h)};
        if (r.x <= clip.x && r.y <= clip.y && r.x + r.w >= clip.x + clip.w && r.y + r.h >= clip.y + clip.h) return i;
    }
    return items_.size();
}

// The output pixels an item can touch, with a pixel to spare for rounding and filtering.
SceneRenderer::Area SceneRenderer::bounds(const DrawItem& item) const {
    float halfW = std::fabs(item.w) / 2, halfH = std::fabs(item.h) / 2;
    if (std::fmod(std::fabs(item.angle), 180.0f) > 0.01f) halfW = halfH = std::hypot(halfW, halfH);
    const float cx = item.x + item.w / 2, cy = item.y + item.h / 2;
    const int x0 = static_cast<int>(std::floor(cx - halfW)) - 1, y0 = static_cast<int>(std::floor(cy - halfH)) - 1;
    const int x1 = static_cast<int>(std::ceil(cx + halfW)) + 1, y1 = static_cast<int>(std::ceil(cy + halfH)) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Where this frame's list differs from the last one painted. The lists are matched from both
// ends; what lies between, item by item when as many items are there, or all of it, marks the
// old and the new place of every changed item. A scaled or turned picture reaching into such a
// rectangle widens it to the whole picture, since SDL resamples a clipped picture slightly
// differently from a whole one. Touching rectangles merge.
std::vector<SceneRenderer::Area> SceneRenderer::changedAreas() const {
    const std::vector<DrawItem>& now = items_;
    const std::vector<DrawItem>& before = lastItems_;
    std::size_t head = 0;
    while (head < now.size() && head < before.size() && now[head] == before[head]) ++head;
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < before.size() - head &&
           now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    std::vector<Area> areas;
    const std::size_t nowEnd = now.size() - tail, beforeEnd = before.size() - tail;
    if (nowEnd - head == beforeEnd - head) {
        for (std::size_t i = head; i < nowEnd; ++i)
            if (!(now[i] == before[i])) {
                areas.push_back(bounds(now[i]));
                areas.push_back(bounds(before[i]));
            }
    } else {
        for (std::size_t i = head; i < nowEnd; ++i) areas.push_back(bounds(now[i]));
        for (std::size_t i = head; i < beforeEnd; ++i) areas.push_back(bounds(before[i]));
    }
    const SDL_Rect output{0, 0, view_.outputWidth(), view_.outputHeight()};
    bool grown = true;
    while (grown) {
        grown = false;
        // Clip to the output, merge overlapping rectangles, and fall back to one when many.
        std::vector<Area> merged;
        for (Area a : areas) {
            SDL_Rect in = toSdl(a), out{};
            if (!SDL_IntersectRect(&in, &output, &out)) continue;
            a = {out.x, out.y, out.w, out.h};
            for (bool joined = true; joined;) {
                joined = false;
                for (auto it = merged.begin(); it != merged.end(); ++it)
                    if (overlaps(toSdl(*it), toSdl(a))) {
                        a = unite(a, *it);
                        merged.erase(it);
                        joined = true;
                        break;
                    }
            }
            merged.push_back(a);
        }
        if (merged.size() > kMostAreas) {
            Area all = merged.front();
            for (const Area& a : merged) all = unite(all, a);
            merged = {all};
        }
        areas = std::move(merged);
        for (const DrawItem& item : now) {
            if (item.exact) continue;
            const Area b = bounds(item);
            for (Area& a : areas) {
                SDL_Rect clipped{}, ib = toSdl(b), ab = toSdl(a);
                if (!SDL_IntersectRect(&ib, &ab, &clipped)) continue;
                SDL_Rect within{};
                SDL_IntersectRect(&ib, &output, &within);
                if (SDL_RectEquals(&clipped, &within)) continue;  // the whole picture is inside
                a = unite(a, b);
                grown = true;
            }
        }
    }
    return areas;
}

void SceneRenderer::drawObject(SceneObject& object, float parentAngle) {
    if (!object.activeSelf() || object.destroyPending()) return;
    // Rotation about z turns the picture on screen; y up on the canvas means clockwise in pixels.
    const float angle = parentAngle - object.localRotation().z;
    bool hasPicture = false;
    for (const auto& c : object.components()) {
        const Appearance look = c->appearance();
        if (look == Appearance::Sprite || look == Appearance::Label) hasPicture = true;
    }
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        switch (c->appearance()) {
            case Appearance::Sprite: drawSprite(static_cast<const Sprite&>(*c), angle); break;
            case Appearance::Label: drawLabel(static_cast<const Label&>(*c)); break;
            // A control with its own sprite or label shows through those.
            case Appearance::Toggle:
                if (!hasPicture) drawBareToggle(static_cast<const Toggle&>(*c), angle);
                break;
            case Appearance::Dropdown:
                if (!hasPicture) drawBareDropdown(static_cast<const Dropdown&>(*c), angle);
                break;
            case Appearance::None: break;
        }
    }
    for (const auto& child : object.children()) drawObject(*child, angle);
}

bool SceneRenderer::placeWidget(const Widget& widget, float angle, Placement& out) const {
    const Vec3 scale = widget.object().worldScale();
    const float canvasW = widget.size.x * scale.x / kCanvasScale;
    const float canvasH = widget.size.y * scale.y / kCanvasScale;
    out.centre = view_.toPixels(widget.object().canvasPosition());
    out.width = canvasW * view_.scale();
    out.height = canvasH * view_.scale();
    out.angle = angle;
    return std::fabs(out.width) >= 0.5f && std::fabs(out.height) >= 0.5f && visible(out);
}

bool SceneRenderer::visible(const Placement& p) const {
    const PixelRect canvas = view_.canvasRect();
    float halfW = std::fabs(p.width) / 2, halfH = std::fabs(p.height) / 2;
    if (std::fmod(std::fabs(p.angle), 180.0f) > 0.01f) halfW = halfH = std::hypot(halfW, halfH);
    return p.centre.x + halfW > canvas.x && p.centre.x - halfW < canvas.x + canvas.w && p.centre.y + halfH > canvas.y &&
           p.centre.y - halfH < canvas.y + canvas.h;
}

bool SceneRenderer::resizing(const Widget& widget, int part, int w, int h) {
    auto [it, inserted] = lastSizes_.try_emplace({&widget, part}, LastSize{w, h, frame_});
    const bool changed = !inserted && it->second.frame == frame_ - 1 && (it->second.w != w || it->second.h != h);
    it->second = {w, h, frame_};
    return changed;
}

void SceneRenderer::drawSprite(const Sprite& sprite, float angle) {
    drawSpriteNamed(sprite, sprite.spriteName, sprite.tint, angle);
}

void SceneRenderer::drawSpriteNamed(const Widget& widget, const std::string& name, Color tint, float angle) {
    if (tint.a <= 0) return;
    Placement p;
    if (!placeWidget(widget, angle, p)) return;
    const float absW = std::fabs(p.width), absH = std::fabs(p.height);
    if (name.empty()) {
        // A sprite without a picture is a plain tinted rectangle (backdrops, dimmers).
        DrawItem fill;
        fill.x = p.centre.x - absW / 2;
        fill.y = p.centre.y - absH / 2;
        fill.w = absW;
        fill.h = absH;
        fill.r = channel(tint.r);
        fill.g = channel(tint.g);
        fill.b = channel(tint.b);
        fill.a = channel(tint.a);
        fill.exact = true;
        fill.opaque = fill.a == 255;
        items_.push_back(fill);
        return;
    }
    const int w = std::max(1, static_cast<int>(std::lround(absW)));
    const int h = std::max(1, static_cast<int>(std::lround(absH)));
    const StoredTexture* t = sprites_.get(name, w, h, resizing(widget, 0, w, h));
    if (t == nullptr) return;
    SDL_FRect dst;
    if (t->madeFor.a == w && t->madeFor.b == h) {
        // Whole pixels for a texture shown at its own size: no resampling blur.
        dst = {std::round(p.centre.x - w / 2.0f), std::round(p.centre.y - h / 2.0f), static_cast<float>(t->width),
               static_cast<float>(t->height)};
    } else {
        dst = {p.centre.x - absW / 2, p.centre.y - absH / 2, absW, absH};
    }
    const int flip = (p.width < 0 ? SDL_FLIP_HORIZONTAL : 0) | (p.height < 0 ? SDL_FLIP_VERTICAL : 0);
    addCopy(*t, dst, p.angle, flip, tint, 1);
}

void SceneRenderer::addCopy(const StoredTexture& t, const SDL_FRect& dst, float angle, int flip, Color color,
                            float alphaShare) {
    DrawItem item;
    item.texture = t.texture;
    item.serial = t.serial;
    item.x = dst.x;
    item.y = dst.y;
    item.w = dst.w;
    item.h = dst.h;
    item.angle = angle;
    item.flip = flip;
    item.r = channel(color.r);
    item.g = channel(color.g);
    item.b = channel(color.b);
    item.a = channel(color.a * alphaShare);
    const bool upright = flip == 0 && std::fmod(angle, 360.0f) == 0;
    item.exact = upright && dst.w == static_cast<float>(t.width) && dst.h == static_cast<float>(t.height) &&
                 dst.x == std::round(dst.x) && dst.y == std::round(dst.y);
    // A turned or mirrored picture is drawn through a copy with transparent corners.
    item.opaque = t.opaque && upright && item.a == 255;
    items_.push_back(item);
}

void SceneRenderer::drawLabel(const Label& label) {
    drawText(label, label.shownText(), label.color, label.fontSize, label.bold, label.align, 0);
}

void SceneRenderer::drawText(const Widget& widget, const std::string& text, Color color, float fontSize, bool bold,
                             TextAlign align, float inset) {
    if (text.empty() || color.a <= 0) return;
    Placement p;
    if (!placeWidget(widget, 0, p)) return;
    const float scaleY = std::fabs(widget.object().worldScale().y / kCanvasScale);
    const float pixelSize = fontSize * scaleY * view_.scale();
    if (pixelSize < 2) return;
    const float boxW = std::fabs(p.width) - 2 * inset;
    TextStyle style;
    style.pixelSize = static_cast<int>(std::lround(pixelSize));
    style.bold = bold;
    style.align = align;
    style.wrapWidth = std::max(1, static_cast<int>(std::lround(boxW)));
    style.boxHeight = std::max(1, static_cast<int>(std::lround(std::fabs(p.height))));
    const StoredTexture* t = texts_.get(text, style, widget.scene().language().code(),
                                        resizing(widget, 1, style.pixelSize, style.wrapWidth));
    if (t == nullptr) return;
    const float factor = pixelSize / static_cast<float>(t->madeFor.a);
    const bool exact = t->madeFor.a == style.pixelSize;
    const float w = exact ? static_cast<float>(t->width) : t->width * factor;
    const float h = exact ? static_cast<float>(t->height) : t->height * factor;
    float x = p.centre.x - w / 2;
    if (align == TextAlign::Left) x = p.centre.x - boxW / 2;
    if (align == TextAlign::Right) x = p.centre.x + boxW / 2 - w;
    float y = p.centre.y - h / 2;
    if (exact) {
        x = std::round(x);
        y = std::round(y);
    }
    // Light text gets a faint shadow below it, so it stays readable on light pictures too.
    if (isLight(color)) {
        const float drop = std::max(1.0f, std::round(pixelSize / 18));
        addCopy(*t, {x, y + drop, w, h}, 0, 0, {0, 0, 0, color.a}, 0.35f);
    }
    addCopy(*t, {x, y, w, h}, 0, 0, color, 1);
}

void SceneRenderer::addFrame(float x0, float y0, float x1, float y1, float thickness, Color color) {
    auto band = [&](float x, float y, float w, float h) {
        DrawItem item;
        item.x = x, item.y = y, item.w = w, item.h = h;
        item.r = channel(color.r), item.g = channel(color.g), item.b = channel(color.b), item.a = channel(color.a);
        item.opaque = item.a == 255;
        items_.push_back(item);
    };
    band(x0, y0, x1 - x0, thickness);
    band(x0, y1 - thickness, x1 - x0, thickness);
    band(x0, y0 + thickness, thickness, y1 - y0 - 2 * thickness);
    band(x1 - thickness, y0 + thickness, thickness, y1 - y0 - 2 * thickness);
}

// Over everything else, so nothing drawn later covers it: a bright band on the widget's edge
// between two dark lines, which stands out on light and dark skins alike. It reaches only a few
// units into the widget, clear of a bead's colour symbol in its middle.
void SceneRenderer::drawFocusRing(const Scene& scene) {
    const auto ring = scene.focus().ring();
    if (!ring) return;
    const float scale = view_.scale();
    const Vec2 centre = view_.toPixels(ring->centre);
    const float halfW = ring->size.x * scale / 2, halfH = ring->size.y * scale / 2;
    const float outside = kFocusOutside * scale, band = kFocusBand * scale, line = std::max(1.0f, kFocusLine * scale);
    const float x0 = centre.x - halfW - outside, y0 = centre.y - halfH - outside;
    const float x1 = centre.x + halfW + outside, y1 = centre.y + halfH + outside;
    addFrame(x0 - line, y0 - line, x1 + line, y1 + line, line, kFocusDark);
    addFrame(x0, y0, x1, y1, band, kFocusBright);
    addFrame(x0 + band, y0 + band, x1 - band, y1 - band, line, kFocusDark);
}

void SceneRenderer::drawBareToggle(const Toggle& toggle, float angle) {
    drawSpriteNamed(toggle, toggle.isOn() ? "ToggleOn" : "ToggleOff", {1, 1, 1, 1}, angle);
}

void SceneRenderer::drawBareDropdown(const Dropdown& dropdown, float angle) {
    drawSpriteNamed(dropdown, "Dropdown", {1, 1, 1, 1}, angle);
    const float height = std::fabs(dropdown.size.y);
    drawText(dropdown, dropdown.currentText(), {1, 1, 1, 1}, height * 0.45f, false, TextAlign::Left,
             height * kDropdownTextInset * std::fabs(dropdown.object().worldScale().x / kCanvasScale) * view_.scale());
}

}  // namespace engine::sdl
