// The bead colours apart from the drawings, so that a build without cairo (the browser's) has them.
#include "art/SpriteArt.h"

#include <array>
#include <stdexcept>
#include <string>

namespace art {

Rgba paletteColor(int index) {
    static constexpr std::array<Rgba, paletteSize> palette{{
        // The eight bead colours lie far apart in CIELAB (at least 35 between any two), so that
        // neighbours on a board are told apart by colour as well as by symbol.
        {0xf1, 0xc4, 0x0f, 0xff},  // sunflower
        {0x2e, 0xcc, 0x71, 0xff},  // emerald
        {0x34, 0x98, 0xdb, 0xff},  // peter river
        {0x34, 0x49, 0x5e, 0xff},  // midnight blue
        {0xf0, 0x8a, 0x24, 0xff},  // orange
        {0xd6, 0x30, 0x31, 0xff},  // red
        {0xbd, 0xc3, 0xc7, 0xff},  // silver
        {0x9b, 0x59, 0xb6, 0xff},  // wisteria
        {0x00, 0x00, 0x00, 0xff},  // black
        {0xff, 0xff, 0xff, 0xff},  // neutral
    }};
    if (index < 0 || index >= paletteSize)
        throw std::out_of_range("palette index " + std::to_string(index) + " is not 0 to 9");
    return palette[static_cast<std::size_t>(index)];
}

}  // namespace art
