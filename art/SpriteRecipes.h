#pragma once
// The painters behind SpriteArt, grouped by family. Each family lists its sprites with the size
// they are laid out at on the 720 x 1280 canvas; SpriteArt gathers the lists into one table.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace art {

// Paints one sprite into a context whose user space is the width x height pixel canvas.
using Painter = std::function<void(cairo_t* cr, double width, double height)>;

struct SpriteRecipe {
    std::string name;
    int naturalWidth;  // canvas units the sprite is designed for
    int naturalHeight;
    Painter paint;
};

// Paints the sprite `name` into any context whose user space is the width x height canvas: the
// image of drawSprite, or a vector surface (the scalable icon). Throws std::invalid_argument for
// unknown names.
void paintSprite(cairo_t* cr, const std::string& name, double width, double height);

std::vector<SpriteRecipe> beadRecipes();     // "White" and the skins "A0" to "F7"
std::vector<SpriteRecipe> surfaceRecipes();  // backgrounds, panels, buttons, toggles
std::vector<SpriteRecipe> badgeRecipes();    // stars, lock, score pictures, swatch, logo
std::vector<SpriteRecipe> iconRecipes();     // white glyphs and the buttons built on them
std::vector<SpriteRecipe> effectRecipes();   // pop burst and celebration

}  // namespace art
