#pragma once
// Frames drawn without a display: SDL's software renderer over a surface in memory. Used by the
// headless screenshots, the drawing tests and the benchmark.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/sdl/SceneRenderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {
class Scene;
}

namespace engine::sdl {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class OffscreenRenderer {
public:
    // Throws std::runtime_error when SDL cannot make the surface or its renderer.
    explicit OffscreenRenderer(int width = static_cast<int>(kCanvasWidth),
                               int height = static_cast<int>(kCanvasHeight));
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    void draw(Scene& scene);
    // Repaints only what changed since the last frame drawn here (see SceneRenderer::drawChanges).
    std::vector<SceneRenderer::Area> drawChanges(Scene& scene);

    SDL_Surface* surface() const { return surface_; }
    SceneRenderer& sceneRenderer() { return *scene_; }
    const SceneRenderer& sceneRenderer() const { return *scene_; }
    int width() const;
    int height() const;
    // The drawn pixel at output pixel (x, y), and at a canvas point (origin at the centre, y up).
    Pixel pixel(int x, int y) const;
    Pixel pixelAtCanvas(Vec2 canvasPoint) const;
    // Throws std::runtime_error naming the path when it cannot be written.
    void writePng(const std::string& path) const;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
};

}  // namespace engine::sdl
