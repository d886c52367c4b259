#include "engine/sdl/OffscreenRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/sdl/PngWriter.h"

namespace engine::sdl {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_ == nullptr) throw std::runtime_error(std::string("cannot make a frame surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_ == nullptr) {
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot make a software renderer: ") + SDL_GetError());
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_);
}

OffscreenRenderer::~OffscreenRenderer() {
    scene_.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

void OffscreenRenderer::draw(Scene& scene) {
    scene_->drawFrame(scene);
    SDL_RenderPresent(renderer_);  // the software renderer flushes its queued drawing here
}

std::vector<SceneRenderer::Area> OffscreenRenderer::drawChanges(Scene& scene) {
    std::vector<SceneRenderer::Area> areas = scene_->drawChanges(scene, true);
    SDL_RenderFlush(renderer_);
    return areas;
}

int OffscreenRenderer::width() const { return surface_->w; }
int OffscreenRenderer::height() const { return surface_->h; }

Pixel OffscreenRenderer::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
    const auto* row =
        static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    std::uint32_t value = 0;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    Pixel p;
    SDL_GetRGBA(value, surface_->format, &p.r, &p.g, &p.b, &p.a);
    return p;
}

Pixel OffscreenRenderer::pixelAtCanvas(Vec2 canvasPoint) const {
    const Vec2 at = scene_->view().toPixels(canvasPoint);
    return pixel(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
}

void OffscreenRenderer::writePng(const std::string& path) const { sdl::writePng(surface_, path); }

}  // namespace engine::sdl
