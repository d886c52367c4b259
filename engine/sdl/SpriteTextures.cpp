#include "engine/sdl/SpriteTextures.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/Platform.h"
#include "art/SpriteArt.h"

namespace engine::sdl {

SpriteTextures::SpriteTextures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    maxSide_ = art::maxSpriteSide;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0) maxSide_ = std::min(maxSide_, info.max_texture_width);
        if (info.max_texture_height > 0) maxSide_ = std::min(maxSide_, info.max_texture_height);
    }
}

const StoredTexture* SpriteTextures::get(const std::string& name, int width, int height, bool approximate) {
    width = std::clamp(width, 1, maxSide_);
    height = std::clamp(height, 1, maxSide_);
    const RequestSize size{width, height};
    if (const StoredTexture* t = store_.findExact(name, size)) return t;
    if (approximate)
        if (const StoredTexture* t = store_.findNearest(name, size, true)) return t;
    if (!art::hasSprite(name)) {
        if (reported_.insert(name).second) consoleLog("lumen: no sprite named '" + name + "'");
        return nullptr;
    }
    art::SpriteImage image;
    try {
        image = art::drawSprite(name, width, height);
    } catch (const std::exception& e) {
        if (reported_.insert(name).second) consoleLog(std::string("lumen: sprite '") + name + "': " + e.what());
        return nullptr;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (texture == nullptr) return nullptr;
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const bool opaque =
        std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t argb) { return (argb >> 24) == 0xff; });
    return store_.insert(name, size, {texture, image.width, image.height, {}, opaque});
}

}  // namespace engine::sdl
