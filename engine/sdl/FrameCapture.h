#pragma once
// "The current frame" of a scene as a PNG file: read back from the window when a window shows the
// scene, otherwise drawn offscreen with the software renderer at the canvas's own 720 x 1280.
#include <memory>
#include <string>

namespace engine {
class Scene;
}

namespace engine::sdl {

class OffscreenRenderer;

class FrameCapture {
public:
    explicit FrameCapture(Scene& scene);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Writes the frame; returns an error text, or an empty text when it was written. An offscreen
    // frame is drawn at width x height pixels (the window's frame keeps the window's size).
    std::string writePng(const std::string& path, int width = kDefaultWidth, int height = kDefaultHeight);

    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;
    static constexpr int kLargestSide = 4096;

private:
    Scene& scene_;
    std::unique_ptr<OffscreenRenderer> offscreen_;  // made on first use, kept for its textures
};

}  // namespace engine::sdl
