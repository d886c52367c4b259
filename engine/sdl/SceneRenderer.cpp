#include "engine/sdl/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace engine::sdl {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void setDrawColor(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, channel(c.r), channel(c.g), channel(c.b), channel(c.a)); }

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

void SceneRenderer::drawFrame(Scene& scene) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    view_ = CanvasView::fit(w, h);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    setDrawColor(renderer_, kBarColor);
    SDL_RenderClear(renderer_);
    // What lies outside the canvas (panels parked off-screen, overhanging pictures) stays unseen.
    const SDL_Rect canvas = roundedRect(view_.canvasRect());
    setDrawColor(renderer_, kCanvasColor);
    SDL_RenderFillRect(renderer_, &canvas);
    SDL_RenderSetClipRect(renderer_, &canvas);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    drawObject(scene.root(), 0);

    SDL_RenderSetClipRect(renderer_, nullptr);
    sprites_.endFrame();
    texts_.endFrame();
    std::erase_if(lastSizes_, [this](const auto& kv) { return kv.second.frame < frame_; });
    ++frame_;
}

void SceneRenderer::drawObject(SceneObject& object, float parentAngle) {
    if (!object.activeSelf() || object.destroyPending()) return;
    // Rotation about z turns the picture on screen; y up on the canvas means clockwise in pixels.
    const float angle = parentAngle - object.localRotation().z;
    bool hasPicture = false;
    for (const auto& c : object.components())
        if (dynamic_cast<const Sprite*>(c.get()) != nullptr || dynamic_cast<const Label*>(c.get()) != nullptr)
            hasPicture = true;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        if (const auto* sprite = dynamic_cast<const Sprite*>(c.get())) {
            drawSprite(*sprite, angle);
        } else if (const auto* label = dynamic_cast<const Label*>(c.get())) {
            drawLabel(*label);
        } else if (hasPicture) {
            continue;  // a control with its own sprite or label shows through those
        } else if (const auto* toggle = dynamic_cast<const Toggle*>(c.get())) {
            drawBareToggle(*toggle, angle);
        } else if (const auto* dropdown = dynamic_cast<const Dropdown*>(c.get())) {
            drawBareDropdown(*dropdown, angle);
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
    return p.centre.x + halfW > canvas.x && p.centre.x - halfW < canvas.x + canvas.w &&
           p.centre.y + halfH > canvas.y && p.centre.y - halfH < canvas.y + canvas.h;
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
        setDrawColor(renderer_, tint);
        const SDL_FRect r{p.centre.x - absW / 2, p.centre.y - absH / 2, absW, absH};
        SDL_RenderFillRectF(renderer_, &r);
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
    SDL_SetTextureColorMod(t->texture, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(t->texture, channel(tint.a));
    const int flip = (p.width < 0 ? SDL_FLIP_HORIZONTAL : 0) | (p.height < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, p.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SceneRenderer::drawLabel(const Label& label) {
    drawText(label, label.text, label.color, label.fontSize, label.bold, label.align, 0);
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
    const StoredTexture* t = texts_.get(text, style, resizing(widget, 1, style.pixelSize, style.wrapWidth));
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
        const SDL_FRect shadow{x, y + drop, w, h};
        SDL_SetTextureColorMod(t->texture, 0, 0, 0);
        SDL_SetTextureAlphaMod(t->texture, channel(color.a * 0.35f));
        SDL_RenderCopyF(renderer_, t->texture, nullptr, &shadow);
    }
    const SDL_FRect dst{x, y, w, h};
    SDL_SetTextureColorMod(t->texture, channel(color.r), channel(color.g), channel(color.b));
    SDL_SetTextureAlphaMod(t->texture, channel(color.a));
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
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
