#pragma once
// PNG files of drawn frames, encoded with cairo and written atomically.
#include <string>

struct SDL_Surface;

namespace engine::sdl {

// The surface's pixels (any format SDL can convert) as an opaque PNG file image.
// Throws std::runtime_error when the surface cannot be read or encoded.
std::string encodePng(SDL_Surface* surface);

// Throws std::runtime_error naming the path when it cannot be written; an old file stays whole.
void writePng(SDL_Surface* surface, const std::string& path);

}  // namespace engine::sdl
