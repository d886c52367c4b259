#include "art/SpriteArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using art::drawSprite;
using art::hasSprite;
using art::paletteColor;
using art::SpriteImage;

namespace {

const std::string skinLetters = "ABCDEF";

// The names the game's scene refers to; every one must exist.
std::vector<std::string> requiredNames() {
    std::vector<std::string> names = {"White",
                                      "StarOK",
                                      "StarNon",
                                      "Lock",
                                      "SprScoreImg1",
                                      "SprScoreImg2",
                                      "Swatch",
                                      "Button_Common_BGM",
                                      "Button_Common_BGM_NO",
                                      "rightexit",
                                      "leftexit",
                                      "ButtonPrimary",
                                      "ButtonSecondary",
                                      "ButtonDanger",
                                      "StageButton",
                                      "StageButtonLocked",
                                      "Panel",
                                      "PopupBg",
                                      "Dim",
                                      "BoardBg",
                                      "Logo",
                                      "Background",
                                      "IconUndo",
                                      "IconRestart",
                                      "IconList",
                                      "IconNext",
                                      "IconMenu",
                                      "IconSkin",
                                      "IconCloudSave",
                                      "IconCloudLoad",
                                      "IconLeaderboard",
                                      "IconFirst",
                                      "IconPrev10",
                                      "IconPrev",
                                      "IconNextPage",
                                      "IconNext10",
                                      "IconLast",
                                      "IconClose",
                                      "IconPlay",
                                      "Pop",
                                      "Celebration"};
    for (char skin : skinLetters)
        for (int colour = 0; colour < 8; ++colour) names.push_back(std::string(1, skin) + std::to_string(colour));
    return names;
}

int alphaOf(std::uint32_t p) { return static_cast<int>(p >> 24); }
int redOf(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
int greenOf(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
int blueOf(std::uint32_t p) { return static_cast<int>(p & 0xff); }

double meanColourDifference(const SpriteImage& a, const SpriteImage& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const std::uint32_t p = a.pixels[i], q = b.pixels[i];
        total += std::abs(redOf(p) * alphaOf(p) - redOf(q) * alphaOf(q)) / 255.0 +
                 std::abs(greenOf(p) * alphaOf(p) - greenOf(q) * alphaOf(q)) / 255.0 +
                 std::abs(blueOf(p) * alphaOf(p) - blueOf(q) * alphaOf(q)) / 255.0 + std::abs(alphaOf(p) - alphaOf(q));
    }
    return total / static_cast<double>(a.pixels.size());
}

// The symbol of a bead: the near-white opaque pixels around its centre.
std::vector<bool> symbolMask(const SpriteImage& image) {
    std::vector<bool> mask(image.pixels.size());
    const double reach = image.width * 0.2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double dx = x + 0.5 - image.width / 2.0, dy = y + 0.5 - image.height / 2.0;
            const std::uint32_t p = image.at(x, y);
            mask[static_cast<std::size_t>(y) * image.width + x] =
                std::hypot(dx, dy) < reach && alphaOf(p) > 200 && std::min({redOf(p), greenOf(p), blueOf(p)}) > 230;
        }
    }
    return mask;
}

// Share of symbol pixels that belong to only one of the two symbols.
double symbolDifference(const SpriteImage& a, const SpriteImage& b) {
    const auto ma = symbolMask(a), mb = symbolMask(b);
    int either = 0, onlyOne = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) {
        either += ma[i] || mb[i];
        onlyOne += ma[i] != mb[i];
    }
    return either == 0 ? 0.0 : static_cast<double>(onlyOne) / either;
}

// The palette colour whose shades (towards black or white) lie nearest to the pixel.
int nearestColourFamily(std::uint32_t p) {
    int nearest = -1;
    double best = 1e18;
    for (int candidate = 0; candidate < 8; ++candidate) {
        const auto c = paletteColor(candidate);
        for (int step = -12; step <= 12; ++step) {
            const double t = std::abs(step) / 20.0, target = step < 0 ? 0.0 : 255.0;
            const double r = c.r + (target - c.r) * t, g = c.g + (target - c.g) * t, b = c.b + (target - c.b) * t;
            const double distance =
                std::pow(redOf(p) - r, 2) + std::pow(greenOf(p) - g, 2) + std::pow(blueOf(p) - b, 2);
            if (distance < best) best = distance, nearest = candidate;
        }
    }
    return nearest;
}

std::string beadName(char skin, int colour) { return std::string(1, skin) + std::to_string(colour); }

}  // namespace

TEST(SpriteArtCatalogue, EveryRequiredNameIsListedAndDrawsVisiblePixels) {
    const auto listed = art::allSpriteNames();
    const std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size()) << "a sprite name is listed twice";
    for (const auto& name : requiredNames()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(hasSprite(name));
        EXPECT_TRUE(unique.contains(name));
    }
    for (const auto& name : listed) {
        SCOPED_TRACE(name);
        const auto size = art::naturalSpriteSize(name);
        const SpriteImage image = drawSprite(name, size.width, size.height);
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(size.width) * size.height);
        const auto visible =
            std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return alphaOf(p) > 32; });
        EXPECT_GT(visible, static_cast<long>(image.pixels.size() / 20));
    }
}

TEST(SpriteArtCatalogue, UnknownNamesAndBadSizesAreRejectedWithTheirName) {
    EXPECT_FALSE(hasSprite("NoSuchSprite"));
    EXPECT_FALSE(hasSprite("G0"));
    EXPECT_FALSE(hasSprite("A8"));
    EXPECT_FALSE(hasSprite(""));
    try {
        drawSprite("G0", 72, 72);
        FAIL() << "drawing an unknown sprite must throw";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"G0\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(art::naturalSpriteSize("G0"), std::invalid_argument);
    for (auto [w, h] : {std::pair{0, 72}, {72, 0}, {-5, 72}, {art::maxSpriteSide + 1, 8}})
        EXPECT_THROW(drawSprite("A0", w, h), std::invalid_argument) << w << " x " << h;
}

TEST(SpriteArtCatalogue, DrawingIsRepeatable) {
    for (const char* name : {"Background", "Celebration", "C4"}) {
        const auto size = art::naturalSpriteSize(name);
        EXPECT_EQ(drawSprite(name, size.width, size.height).pixels, drawSprite(name, size.width, size.height).pixels)
            << name;
    }
}

TEST(SpriteArtBeads, EachColourLooksDifferentInEverySkin) {
    for (int colour = 0; colour < 8; ++colour) {
        std::vector<SpriteImage> looks;
        for (char skin : skinLetters) looks.push_back(drawSprite(beadName(skin, colour), 72, 72));
        for (std::size_t a = 0; a < looks.size(); ++a)
            for (std::size_t b = a + 1; b < looks.size(); ++b)
                EXPECT_GT(meanColourDifference(looks[a], looks[b]), 8.0)
                    << beadName(skinLetters[a], colour) << " vs " << beadName(skinLetters[b], colour);
    }
}

// Colour-blind players tell beads apart by their symbols: two colours of one skin must differ
// in shape, not only in hue.
TEST(SpriteArtBeads, ColoursOfOneSkinCarryDifferentSymbols) {
    for (char skin : skinLetters) {
        std::vector<SpriteImage> beads;
        for (int colour = 0; colour < 8; ++colour) beads.push_back(drawSprite(beadName(skin, colour), 72, 72));
        for (int a = 0; a < 8; ++a) {
            const auto mask = symbolMask(beads[a]);
            ASSERT_GT(std::count(mask.begin(), mask.end(), true), 60) << beadName(skin, a) << " shows no symbol";
            for (int b = a + 1; b < 8; ++b)
                EXPECT_GT(symbolDifference(beads[a], beads[b]), 0.15)
                    << beadName(skin, a) << " vs " << beadName(skin, b);
        }
    }
}

TEST(SpriteArtBeads, EachBeadIsDrawnInShadesOfItsOwnPaletteColour) {
    for (char skin : skinLetters) {
        for (int colour = 0; colour < 8; ++colour) {
            const SpriteImage bead = drawSprite(beadName(skin, colour), 72, 72);
            std::vector<int> votes(8);
            for (auto p : bead.pixels)
                if (alphaOf(p) == 255) ++votes[static_cast<std::size_t>(nearestColourFamily(p))];
            const auto winner = std::max_element(votes.begin(), votes.end()) - votes.begin();
            EXPECT_EQ(winner, colour) << beadName(skin, colour);
        }
    }
}

// Sprites that the renderer colours by multiplication must be free of hue of their own.
TEST(SpriteArtFormat, TintableSpritesAreNeutralGrey) {
    for (const char* name : {"White", "White0", "White4", "White7", "Swatch", "Pop", "Glow"}) {
        const SpriteImage image = drawSprite(name, 96, 96);
        for (auto p : image.pixels) {
            if (alphaOf(p) < 16) continue;
            ASSERT_LE(std::abs(redOf(p) - greenOf(p)), 2) << name;
            ASSERT_LE(std::abs(greenOf(p) - blueOf(p)), 2) << name;
        }
    }
}

TEST(SpriteArtFormat, PixelsCarryStraightAlpha) {
    const SpriteImage dim = drawSprite("Dim", 16, 16);
    for (auto p : dim.pixels) {
        EXPECT_NEAR(alphaOf(p), 153, 1);
        EXPECT_EQ(p & 0xffffff, 0u);
    }
    // A soft white glow keeps full white in its translucent fringe; premultiplied it would fade.
    const SpriteImage glow = drawSprite("Glow", 64, 64);
    const std::uint32_t fringe = glow.at(32, 54);
    ASSERT_GT(alphaOf(fringe), 10);
    ASSERT_LT(alphaOf(fringe), 200);
    EXPECT_GE(redOf(fringe), 250);
}

TEST(SpriteArtFormat, StretchedButtonsKeepRoundCornersAndASolidMiddle) {
    for (auto [w, h] : {std::pair{280, 96}, {600, 96}, {96, 96}, {200, 300}}) {
        const SpriteImage button = drawSprite("ButtonPrimary", w, h);
        EXPECT_EQ(alphaOf(button.at(0, 0)), 0) << w << " x " << h;
        EXPECT_EQ(alphaOf(button.at(w - 1, 0)), 0) << w << " x " << h;
        EXPECT_EQ(alphaOf(button.at(w / 2, h / 2)), 255) << w << " x " << h;
    }
}

TEST(SpriteArtPalette, SlotsMatchTheNeutralTintAndRejectOtherIndices) {
    const auto neutral = paletteColor(9);
    EXPECT_EQ((std::vector<int>{neutral.r, neutral.g, neutral.b, neutral.a}), (std::vector<int>{255, 255, 255, 255}));
    std::set<std::vector<int>> distinct;
    for (int i = 0; i < art::paletteSize; ++i) {
        const auto c = paletteColor(i);
        distinct.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(distinct.size(), 10u);
    EXPECT_THROW(paletteColor(-1), std::out_of_range);
    EXPECT_THROW(paletteColor(10), std::out_of_range);
}

namespace {

// CIELAB of a colour in sRGB (D65), for the distance a viewer sees between two colours.
std::array<double, 3> labOf(const art::Rgba& c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s > 0.04045 ? std::pow((s + 0.055) / 1.055, 2.4) : s / 12.92;
    };
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Beads are told apart by colour first: teal beside green, or orange beside red, read as one
// colour at a glance even with the symbols.
TEST(SpriteArtPalette, EveryTwoBeadColoursLieFarApart) {
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            const auto la = labOf(paletteColor(a)), lb = labOf(paletteColor(b));
            const double distance = std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
            EXPECT_GE(distance, 35.0) << "colours " << a << " and " << b;
        }
}

}  // namespace
