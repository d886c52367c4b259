// Writes the application icon, the game's logo emblem, into a hicolor icon theme tree: a PNG per
// size under NxN/apps/ and, where cairo can write SVG, a scalable one under scalable/apps/.
#include "art/CairoHandle.h"
#include "art/SpriteRecipes.h"
#include "engine/AtomicFile.h"

#include <CLI/CLI.hpp>
#include <cairo.h>
#if CAIRO_HAS_SVG_SURFACE
#include <cairo-svg.h>
#endif

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kEmblem = "Logo";

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const std::string& what) {
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(what + ": " + cairo_status_to_string(status));
}

// Paints the emblem over the whole surface and finishes it.
void paintEmblem(cairo_surface_t* surface, int side, const std::string& what) {
    check(cairo_surface_status(surface), what);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    {
        const art::CairoContext cr(cairo_create(surface));
        art::paintSprite(cr, kEmblem, side, side);
        status = cairo_status(cr);
    }
    check(status, what);
}

std::string pngIcon(int side) {
    const std::string what = "drawing the " + std::to_string(side) + " px icon";
    const art::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
    std::string bytes;
    paintEmblem(surface, side, what);
    check(cairo_surface_write_to_png_stream(surface, appendBytes, &bytes), what);
    return bytes;
}

#if CAIRO_HAS_SVG_SURFACE
// The emblem's paths and gradients stay vectors; its soft glows are embedded as images drawn at
// `side` pixels.
std::string svgIcon(int side) {
    std::string bytes;
    {
        const art::CairoSurface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, side, side));
        paintEmblem(surface, side, "drawing the scalable icon");
        cairo_surface_finish(surface);
        check(cairo_surface_status(surface), "writing the scalable icon");
    }
    return bytes;
}
#endif

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    engine::writeFileAtomically(path.string(), bytes);
    std::cout << path.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the application icon into a hicolor icon theme folder"};
    std::string outDir;
    std::string iconName;
    std::vector<int> sizes{48, 64, 128, 256, 512};
    app.add_option("outdir", outDir, "The hicolor folder to write into (created if missing)")->required();
    app.add_option("--name", iconName, "Icon name: the file name without its extension")->required();
    app.add_option("--sizes", sizes, "Pixel sizes of the PNG icons")->check(CLI::Range(16, 1024));
    CLI11_PARSE(app, argc, argv);

    try {
        const std::filesystem::path root(outDir);
        for (int side : sizes) {
            const std::string folder = std::to_string(side) + "x" + std::to_string(side);
            write(root / folder / "apps" / (iconName + ".png"), pngIcon(side));
        }
#if CAIRO_HAS_SVG_SURFACE
        write(root / "scalable" / "apps" / (iconName + ".svg"), svgIcon(512));
#endif
    } catch (const std::exception& error) {
        std::cerr << "icons: " << error.what() << "\n";
        return 1;
    }
    cairo_debug_reset_static_data();
    return 0;
}
