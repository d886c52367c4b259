#pragma once
// Sprite textures for one renderer, drawn by the sprite painters at the pixel size they are shown
// at and kept per name and size.
#include <set>
#include <string>

#include "engine/sdl/TextureStore.h"

struct SDL_Renderer;

namespace engine::sdl {

class SpriteTextures {
public:
    explicit SpriteTextures(SDL_Renderer* renderer);

    // The sprite drawn at width x height pixels. With `approximate`, an existing texture of the
    // same sprite and proportions is returned instead of painting a new one (sizes that change
    // every frame, such as a shrinking bead, then cost nothing); its own size is in the result.
    // nullptr for an unknown name (reported once on the console) or a failed upload.
    const StoredTexture* get(const std::string& name, int width, int height, bool approximate);

    void endFrame() { store_.endFrame(); }
    std::size_t count() const { return store_.count(); }
    std::size_t bytes() const { return store_.bytes(); }
    void setBudget(std::size_t bytes) { store_.setBudget(bytes); }

private:
    SDL_Renderer* renderer_;
    TextureStore store_;
    std::set<std::string> reported_;
    int maxSide_ = 0;
};

}  // namespace engine::sdl
