#include "engine/sdl/PngWriter.h"

#include <SDL.h>
#include <cairo.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/AtomicFile.h"

namespace engine::sdl {

namespace {

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string encodePng(SDL_Surface* surface) {
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) throw std::runtime_error("no frame to encode");
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> argb(
        SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
    if (!argb) throw std::runtime_error(std::string("cannot read the frame: ") + SDL_GetError());
    const int w = argb->w, h = argb->h;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), &cairo_surface_destroy);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode the frame");
    cairo_surface_flush(image.get());
    // RGB24 is the same 32-bit layout with the top byte ignored: the PNG comes out opaque.
    unsigned char* dst = cairo_image_surface_get_data(image.get());
    const int dstStride = cairo_image_surface_get_stride(image.get());
    SDL_LockSurface(argb.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride,
                    static_cast<const unsigned char*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch,
                    static_cast<std::size_t>(w) * 4);
    SDL_UnlockSurface(argb.get());
    cairo_surface_mark_dirty(image.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(image.get(), appendToString, &png) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot encode the frame as PNG");
    return png;
}

void writePng(SDL_Surface* surface, const std::string& path) { writeFileAtomically(path, encodePng(surface)); }

}  // namespace engine::sdl
