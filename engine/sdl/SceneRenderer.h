#pragma once
// Draws the scene onto an SDL renderer: every active sprite and label in tree order, at its
// object's world position and scale, with the canvas scaled to fit the output and letterboxed.
// Works on a window's renderer and on a software renderer over an SDL_Surface alike.
#include <memory>
#include <string>
#include <map>
#include <utility>

#include "engine/Math.h"
#include "engine/sdl/CanvasView.h"
#include "engine/sdl/SpriteTextures.h"
#include "engine/sdl/TextTextures.h"

struct SDL_Renderer;

namespace engine {
class Scene;
class SceneObject;
class Widget;
class Sprite;
class Label;
class Toggle;
class Dropdown;
}  // namespace engine

namespace engine::sdl {

class SceneRenderer {
public:
    // The renderer is not owned and must outlive this object (its textures live here).
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the output and draws one frame; the caller presents it (or reads its pixels).
    void drawFrame(Scene& scene);

    // The mapping of the last frame drawn (the output's size at that time).
    const CanvasView& view() const { return view_; }
    std::size_t cachedTextureCount() const { return sprites_.count() + texts_.count(); }

    // Colour of the bars beside the canvas, and of the canvas under the game's own background.
    static constexpr Color kBarColor{0.04f, 0.04f, 0.06f, 1};
    static constexpr Color kCanvasColor{0.09f, 0.11f, 0.17f, 1};

private:
    struct Placement {
        Vec2 centre;     // output pixels
        float width;     // output pixels, signed: negative scale mirrors
        float height;
        float angle;     // degrees clockwise on screen
    };

    void drawObject(SceneObject& object, float parentAngle);
    bool placeWidget(const Widget& widget, float angle, Placement& out) const;
    bool visible(const Placement& p) const;
    // True when this widget's picture (`part` 0) or text (1) was drawn last frame at another
    // pixel size: it is being resized, and an existing texture is scaled in the meantime.
    bool resizing(const Widget& widget, int part, int w, int h);
    void drawSprite(const Sprite& sprite, float angle);
    void drawSpriteNamed(const Widget& widget, const std::string& name, Color tint, float angle);
    void drawLabel(const Label& label);
    void drawText(const Widget& widget, const std::string& text, Color color, float fontSize, bool bold,
                  TextAlign align, float inset);
    void drawBareToggle(const Toggle& toggle, float angle);
    void drawBareDropdown(const Dropdown& dropdown, float angle);

    SDL_Renderer* renderer_;
    SpriteTextures sprites_;
    TextTextures texts_;
    CanvasView view_;
    long long frame_ = 0;
    struct LastSize {
        int w, h;
        long long frame;
    };
    std::map<std::pair<const Widget*, int>, LastSize> lastSizes_;
};

}  // namespace engine::sdl
