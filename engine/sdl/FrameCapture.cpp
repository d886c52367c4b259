#include "engine/sdl/FrameCapture.h"

#include <stdexcept>

#include "engine/Scene.h"
#include "engine/sdl/OffscreenRenderer.h"

namespace engine::sdl {

FrameCapture::FrameCapture(Scene& scene) : scene_(scene) {}

FrameCapture::~FrameCapture() = default;

std::string FrameCapture::writePng(const std::string& path, int width, int height) {
    if (path.empty()) return "screenshot needs a file name";
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return "screenshot size must be 1 to " + std::to_string(kLargestSide) + " pixels a side";
    if (scene_.windowCapture()) return scene_.windowCapture()(path);
    try {
        if (!offscreen_ || offscreen_->width() != width || offscreen_->height() != height)
            offscreen_ = std::make_unique<OffscreenRenderer>(width, height);
        offscreen_->draw(scene_);
        offscreen_->writePng(path);
    } catch (const std::exception& e) {
        return std::string("screenshot: ") + e.what();
    }
    return {};
}

}  // namespace engine::sdl
