#include "art/SpriteArt.h"

#include "art/CairoHandle.h"
#include "art/SpriteRecipes.h"

#include <cairo.h>

#include <stdexcept>
#include <unordered_map>

namespace art {

namespace {

struct SpriteTable {
    std::vector<SpriteRecipe> recipes;
    std::unordered_map<std::string, std::size_t> byName;
};

SpriteTable buildTable() {
    SpriteTable table;
    for (auto family : {beadRecipes, surfaceRecipes, badgeRecipes, iconRecipes, effectRecipes})
        for (auto& recipe : family()) table.recipes.push_back(std::move(recipe));
    for (std::size_t i = 0; i < table.recipes.size(); ++i) table.byName.emplace(table.recipes[i].name, i);
    return table;
}

const SpriteTable& spriteTable() {
    static const SpriteTable table = buildTable();
    return table;
}

const SpriteRecipe& findRecipe(const std::string& name) {
    const auto& table = spriteTable();
    const auto found = table.byName.find(name);
    if (found == table.byName.end()) throw std::invalid_argument("unknown sprite name \"" + name + "\"");
    return table.recipes[found->second];
}

// cairo keeps premultiplied alpha; the image handed out is straight.
std::uint32_t unpremultiply(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    if (alpha == 255) return pixel;
    auto channel = [&](int shift) {
        const std::uint32_t value = (pixel >> shift) & 0xff;
        const std::uint32_t straight = (value * 255 + alpha / 2) / alpha;
        return (straight > 255 ? 255u : straight) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

SpriteImage copyOut(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    SpriteImage image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = unpremultiply(row[x]);
    }
    return image;
}

}  // namespace

bool hasSprite(const std::string& name) { return spriteTable().byName.contains(name); }

std::vector<std::string> allSpriteNames() {
    std::vector<std::string> names;
    for (const auto& recipe : spriteTable().recipes) names.push_back(recipe.name);
    return names;
}

void paintSprite(cairo_t* cr, const std::string& name, double width, double height) {
    findRecipe(name).paint(cr, width, height);
}

SpriteImage drawSprite(const std::string& name, int width, int height) {
    findRecipe(name);  // an unknown name is refused before the size
    if (width < 1 || height < 1 || width > maxSpriteSide || height > maxSpriteSide)
        throw std::invalid_argument("sprite \"" + name + "\" cannot be drawn at " + std::to_string(width) + " x " +
                                    std::to_string(height));
    const CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a drawing surface for sprite \"" + name + "\"");
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    {
        const CairoContext cr(cairo_create(surface));
        paintSprite(cr, name, width, height);
        status = cairo_status(cr);
    }
    SpriteImage image = copyOut(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("drawing sprite \"" + name + "\" failed: " + cairo_status_to_string(status));
    return image;
}

SpriteSize naturalSpriteSize(const std::string& name) {
    const SpriteRecipe& recipe = findRecipe(name);
    return {recipe.naturalWidth, recipe.naturalHeight};
}

}  // namespace art
