#pragma once
// Every picture of the game, drawn by code at start-up with cairo: no image file ships with the
// game. Each sprite is a vector drawing, so it is painted directly at the pixel size it will be
// shown at (stretchable backgrounds such as buttons and panels keep their corner radii and
// borders sharp at any size).
//
// Sprite names (all listed by allSpriteNames()):
//   Beads (72 x 72):   "White" (skin 0: near-white glossy ball, meant to be tinted by
//                      multiplication with the bead colour), "White0".."White7" (the same with
//                      the colour's symbol in grey) and "A0".."F7" (skins 1-6, letter =
//                      skin, digit = colour index 0-7, drawn in full colour for the neutral
//                      tint). Every skin carries the same symbol per colour so colour-blind
//                      players can tell beads apart: 0 ring, 1 triangle, 2 square,
//                      3 diamond, 4 star, 5 heart, 6 cross, 7 moon. Skin looks: A cut gems,
//                      B glossy balls, C rounded tiles, D flat discs with rings, E bevelled
//                      hexagons, F jelly candies.
//   Stage list / play: "StarOK", "StarNon", "Lock", "SprScoreImg1" (trophy), "SprScoreImg2"
//                      (bead count), "Swatch" (white rounded square, to be tinted).
//   Buttons:           "Button_Common_BGM", "Button_Common_BGM_NO" (round sound button on/off),
//                      "rightexit", "leftexit" (side-menu tab, flat left edge, arrow right/left),
//                      "ButtonPrimary" (green), "ButtonSecondary" (blue), "ButtonDanger" (red),
//                      "StageButton", "StageButtonLocked", "StageButtonCurrent" (highlighted
//                      tile of the latest opened stage), "ToggleOn", "ToggleOff" (switch),
//                      "Dropdown" (field with a caret).
//   Surfaces:          "Panel" (translucent rounded panel), "PopupBg" (pop-up card with its
//                      shadow drawn inside the image), "Dim" (plain black at 60 % alpha),
//                      "BoardBg" (board well), "Background" (whole-screen gradient), "Logo"
//                      (emblem only; the name is a label on top), "Glow" (soft white radial
//                      light, to be tinted: highlights and hints), "ChartBar" (white bar of a
//                      chart, to be tinted).
//   Icons (64 x 64):   white glyphs with a soft dark shadow on a transparent ground, for laying
//                      over a button background or tinting: "IconUndo", "IconRedo", "IconHint", "IconStats", "IconRestart",
//                      "IconList", "IconNext", "IconMenu", "IconSkin", "IconCloudSave",
//                      "IconCloudLoad", "IconLeaderboard", "IconFirst", "IconPrev10",
//                      "IconPrev", "IconNextPage", "IconNext10", "IconLast", "IconClose",
//                      "IconPlay", "IconPause", "IconHome", "IconSettings", "IconMusic",
//                      "IconSound", "IconCheck", "IconEndless".
//   Effects:           "Pop" (white burst, to be tinted with the bead colour), "Celebration"
//                      (full-colour confetti and star burst), "HintRing" (the hint's gold ring).
// Every surface and button is designed for white text on top; "PopupBg" too.
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// A drawn sprite. `pixels` holds width x height 32-bit values, row by row from the top, each
// 0xAARRGGBB in native byte order with STRAIGHT (not premultiplied) alpha: the layout of
// SDL_PIXELFORMAT_ARGB8888, ready for SDL_CreateRGBSurfaceWithFormatFrom with a pitch of
// width * 4 and normal alpha blending.
struct SpriteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct SpriteSize {
    int width;
    int height;
};

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Largest side drawSprite accepts, far above any screen.
constexpr int maxSpriteSide = 8192;

bool hasSprite(const std::string& name);
std::vector<std::string> allSpriteNames();  // stable order: beads, surfaces, badges, icons, effects

// Draws `name` at width x height pixels. Square designs (beads, icons, stars) are centred in the
// larger side. Throws std::invalid_argument naming the sprite when the name is unknown or the
// size is not between 1 and maxSpriteSide.
SpriteImage drawSprite(const std::string& name, int width, int height);

// The size in canvas units (720 x 1280 screen) the sprite is designed for; multiply by the
// window's scale to get the pixel size to draw. Throws std::invalid_argument for unknown names.
SpriteSize naturalSpriteSize(const std::string& name);

// Where the card lies inside a "PopupBg" image of w x h (drawn at that size), from its top-left
// corner in the same units; the rest is the card's shadow. A pop-up's buttons stay inside.
struct CardRect {
    double x, y, width, height;
};
CardRect popupCardRect(double w, double h);

// The bead colour table: 0 sunflower, 1 emerald, 2 peter river, 3 midnight blue, 4 orange,
// 5 red, 6 silver, 7 wisteria, 8 black, 9 neutral white (the tint of skinned sprites).
// Throws std::out_of_range for other indices.
Rgba paletteColor(int index);

constexpr int paletteSize = 10;

}  // namespace art
