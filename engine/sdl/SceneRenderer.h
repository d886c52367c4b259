#pragma once
// Draws the scene onto an SDL renderer: every active sprite and label in tree order, at its
// object's world position and scale, with the canvas scaled to fit the output and letterboxed.
// Works on a window's renderer and on a software renderer over an SDL_Surface alike.
//
// A frame is first listed (each picture or rectangle with its texture, place, turn and colour),
// then painted. Comparing the list with the last frame's tells exactly what changed on screen:
// the scene's fields are written directly all over the game, so a list of what is drawn, made
// anyway, is the one change signal no setter can miss. An unchanged frame paints nothing; a
// changed one repaints only the rectangles where the lists differ, on outputs that keep their
// pixels between frames.
#include <cstdint>
#include <memory>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/sdl/CanvasView.h"
#include "engine/sdl/SpriteTextures.h"
#include "engine/sdl/TextTextures.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;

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

    // An output rectangle in whole pixels.
    struct Area {
        int x = 0, y = 0, w = 0, h = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };
    // Brings the output up to date with the scene and returns the areas repainted: none when
    // nothing drawn changed (the output still shows the last frame: present nothing), the whole
    // output after a new size or invalidate(), or when something changed on an output that does
    // not keep its pixels (`keepsPixels` false, as for a GPU's swapped buffers), otherwise the
    // rectangles where this frame differs from the last one drawn. The caller presents those.
    std::vector<Area> drawChanges(Scene& scene, bool keepsPixels);
    // The output lost its pixels (a window exposed or resized): the next frame repaints it all.
    void invalidate() { lastValid_ = false; }
    bool invalidated() const { return !lastValid_; }

    // The mapping of the last frame drawn (the output's size at that time).
    const CanvasView& view() const { return view_; }
    std::size_t cachedTextureCount() const { return sprites_.count() + texts_.count(); }
    std::size_t cachedTextureBytes() const { return sprites_.bytes() + texts_.bytes(); }
    // Caps each texture cache at this many bytes of pixels.
    void setTextureBudget(std::size_t bytes);

    // Colour of the bars beside the canvas, and of the canvas under the game's own background.
    static constexpr Color kBarColor{0.04f, 0.04f, 0.06f, 1};
    static constexpr Color kCanvasColor{0.09f, 0.11f, 0.17f, 1};
    // The keyboard and gamepad focus ring, in canvas units: how far it starts outside the
    // widget's edge, the bright band and the dark lines on either side of it.
    static constexpr float kFocusOutside = 3, kFocusBand = 6, kFocusLine = 2;
    static constexpr Color kFocusBright{1.0f, 0.84f, 0.1f, 1};
    static constexpr Color kFocusDark{0.05f, 0.05f, 0.08f, 1};

private:
    // One picture or rectangle of the frame, as painted. Equal items paint equal pixels.
    struct DrawItem {
        SDL_Texture* texture = nullptr;    // none: a filled rectangle
        std::uint64_t serial = 0;          // the texture's, so a reused address is no false match
        float x = 0, y = 0, w = 0, h = 0;  // output pixels
        float angle = 0;
        int flip = 0;
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool exact = false;   // a texture shown at its own size, whole pixels: clipping it changes no pixel
        bool opaque = false;  // covers every pixel it reaches: copied without blending
        friend bool operator==(const DrawItem&, const DrawItem&) = default;
    };

    void listFrame(Scene& scene);
    void paint(const Area* area);
    void fillBars(const SDL_Rect& canvas);
    std::size_t lastCovering(const SDL_Rect& clip) const;
    Area bounds(const DrawItem& item) const;
    std::vector<Area> changedAreas() const;

    struct Placement {
        Vec2 centre;  // output pixels
        float width;  // output pixels, signed: negative scale mirrors
        float height;
        float angle;  // degrees clockwise on screen
    };

    void drawObject(SceneObject& object, float parentAngle);
    bool placeWidget(const Widget& widget, float angle, Placement& out) const;
    bool visible(const Placement& p) const;
    // True when this widget's picture (`part` 0) or text (1) was drawn last frame at another
    // pixel size: it is being resized, and an existing texture is scaled in the meantime.
    bool resizing(const Widget& widget, int part, int w, int h);
    void drawSprite(const Sprite& sprite, float angle);
    void drawSpriteNamed(const Widget& widget, const std::string& name, Color tint, float angle);
    void addCopy(const StoredTexture& texture, const SDL_FRect& dst, float angle, int flip, Color color,
                 float alphaShare);
    void drawLabel(const Label& label);
    void drawText(const Widget& widget, const std::string& text, Color color, float fontSize, bool bold,
                  TextAlign align, float inset);
    void drawBareToggle(const Toggle& toggle, float angle);
    void drawFocusRing(const Scene& scene);
    // A rectangular frame of four filled bands inside (x0, y0)-(x1, y1), in output pixels.
    void addFrame(float x0, float y0, float x1, float y1, float thickness, Color color);
    void drawBareDropdown(const Dropdown& dropdown, float angle);

    SDL_Renderer* renderer_;
    SpriteTextures sprites_;
    TextTextures texts_;
    CanvasView view_;
    std::vector<DrawItem> items_;      // this frame's list
    std::vector<DrawItem> lastItems_;  // the list last painted
    CanvasView lastView_;
    bool lastValid_ = false;
    long long frame_ = 0;
    struct LastSize {
        int w, h;
        long long frame;
    };
    std::map<std::pair<const Widget*, int>, LastSize> lastSizes_;
};

}  // namespace engine::sdl
