#pragma once
// What one frame shows on the page's canvas, listed from the scene in output pixels: filled
// rectangles, sprites by name with their tint, and texts with their style, in tree order (the
// order they are painted). The page paints the list with the canvas's own 2D drawing; comparing
// a frame's list with the last one painted tells whether anything on screen changed, so an
// unchanged frame paints nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/web/WebView.h"

namespace engine {
class Scene;
class SceneObject;
class Widget;
enum class TextAlign;
}  // namespace engine

namespace engine::web {

struct FrameItem {
    enum class Kind : std::uint8_t { Fill, Sprite, Text };
    Kind kind = Kind::Fill;
    std::string name;                  // the sprite's name, or the text
    float x = 0, y = 0, w = 0, h = 0;  // output pixels: the centre, and the signed size (negative mirrors)
    float angle = 0;                   // degrees clockwise on screen
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    // Texts only: the font's pixel size, bold, alignment (0 left, 1 centre, 2 right) and how far
    // in from the box's sides the text keeps.
    float fontSize = 0;
    bool bold = false;
    std::uint8_t align = 1;
    float inset = 0;
    friend bool operator==(const FrameItem&, const FrameItem&) = default;
};

class FrameList {
public:
    // Lists the scene for an output of width x height pixels. True when the list (or the size)
    // differs from the one last marked painted.
    bool list(Scene& scene, int width, int height);
    const std::vector<FrameItem>& items() const { return items_; }
    const WebView& view() const { return view_; }
    // The list just made is what the canvas now shows.
    void markPainted();
    // The canvas lost its pixels (a new size, a page shown again): the next list differs.
    void invalidate() { paintedValid_ = false; }

    // The list as JSON, the form the page's painter reads: {"w","h","bars","canvas","items":[...]}.
    std::string json() const;

    // The focus ring, in canvas units (as the window draws it).
    static constexpr float kFocusOutside = 3, kFocusBand = 6, kFocusLine = 2;

private:
    void listObject(SceneObject& object, float parentAngle);
    bool place(const Widget& widget, float angle, FrameItem& item) const;
    void addSprite(const Widget& widget, const std::string& name, Color tint, float angle);
    void addText(const Widget& widget, const std::string& text, Color color, float fontSize, bool bold, TextAlign align,
                 float inset);
    void addFocusRing(const Scene& scene);
    void addFrame(float x0, float y0, float x1, float y1, float thickness, Color color);

    WebView view_;
    std::vector<FrameItem> items_;
    std::vector<FrameItem> painted_;
    WebView paintedView_;
    bool paintedValid_ = false;
};

}  // namespace engine::web
