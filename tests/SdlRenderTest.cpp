// Frames drawn offscreen by the SDL back end, checked pixel by pixel: bead colours and skins on
// the real board, label text and alignment, tints, panels moved off the canvas, the letterbox.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "BoardFixture.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "engine/sdl/CanvasView.h"
#include "engine/sdl/FrameCapture.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "art/SpriteArt.h"

namespace {

using engine::sdl::OffscreenRenderer;
using engine::sdl::Pixel;

constexpr double kFrame = 1.0 / 60.0;

double distance(Pixel p, art::Rgba c) {
    return std::sqrt(std::pow(p.r - c.r, 2) + std::pow(p.g - c.g, 2) + std::pow(p.b - c.b, 2));
}

double distance(Pixel a, Pixel b) {
    return std::sqrt(std::pow(a.r - b.r, 2) + std::pow(a.g - b.g, 2) + std::pow(a.b - b.b, 2));
}

// The pixels of a square of `side` output pixels around a canvas point.
std::vector<Pixel> patch(const OffscreenRenderer& r, engine::Vec2 centre, int side) {
    const engine::Vec2 at = r.sceneRenderer().view().toPixels(centre);
    std::vector<Pixel> out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.push_back(r.pixel(static_cast<int>(at.x) - side / 2 + x, static_cast<int>(at.y) - side / 2 + y));
    return out;
}

double meanDifference(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += distance(a[i], b[i]);
    return sum / static_cast<double>(a.size());
}

// Whole frames compared byte for byte.
bool sameFrame(const OffscreenRenderer& a, const OffscreenRenderer& b) {
    SDL_Surface* x = a.surface();
    SDL_Surface* y = b.surface();
    if (x->w != y->w || x->h != y->h) return false;
    for (int row = 0; row < x->h; ++row)
        if (std::memcmp(static_cast<const char*>(x->pixels) + row * x->pitch,
                        static_cast<const char*>(y->pixels) + row * y->pitch, static_cast<size_t>(x->w) * 4) != 0)
            return false;
    return true;
}

// ---- The real board

class SdlBoardRender : public boardtest::BoardFixture {
protected:
    // Column c holds ten beads of colour c (0 to 8); the last column is empty.
    void startColourColumns() {
        std::vector<std::string> cols;
        for (int c = 0; c < 9; ++c) cols.push_back(std::string(10, static_cast<char>('0' + c)));
        startStage(boardtest::columns(cols));
        run(0.5);  // every glide and resize has ended
    }

    engine::Vec2 cellCentre(int col, int row) { return beadIn(col, row).object().canvasPosition(); }

    OffscreenRenderer frame;
};

TEST_F(SdlBoardRender, EachColourShowsAtItsCellCentreUnderTheTintedSkin) {
    ClsData::G_Skin = 0;
    startColourColumns();
    frame.draw(*scene);
    for (int colour = 0; colour < 9; ++colour) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        // Beside the centre, where skin 0 presses in the colour's symbol.
        const engine::Vec2 c = cellCentre(colour, 4);
        const Pixel p = frame.pixelAtCanvas({c.x + 16, c.y});
        int nearest = -1;
        double best = std::numeric_limits<double>::max();
        for (int c = 0; c < 9; ++c)
            if (double d = distance(p, art::paletteColor(c)); d < best) {
                best = d;
                nearest = c;
            }
        EXPECT_EQ(nearest, colour);
        EXPECT_LT(best, 80.0);
    }
}

TEST_F(SdlBoardRender, EverySkinDrawsItsOwnPictureOfOneColour) {
    std::vector<std::vector<Pixel>> looks;
    for (int skin = 0; skin <= 6; ++skin) {
        ClsData::G_Skin = skin;
        if (skin == 0)
            startColourColumns();
        else
            board->SkinApply();
        scene->step(kFrame);
        frame.draw(*scene);
        looks.push_back(patch(frame, cellCentre(2, 4), 60));
    }
    for (size_t a = 0; a < looks.size(); ++a)
        for (size_t b = a + 1; b < looks.size(); ++b)
            EXPECT_GT(meanDifference(looks[a], looks[b]), 8.0) << "skins " << a << " and " << b << " look alike";
}

TEST_F(SdlBoardRender, AFullBoardNeedsOneTexturePerPicture) {
    ClsData::G_Skin = 0;
    startStage(std::string(100, '1'));
    run(0.5);
    frame.draw(*scene);
    const size_t first = frame.sceneRenderer().cachedTextureCount();
    EXPECT_LE(first, 3u);  // the bead, and whatever else the board shows
    frame.draw(*scene);
    EXPECT_EQ(frame.sceneRenderer().cachedTextureCount(), first);
}

// ---- Plain scenes

engine::Sprite& addSprite(engine::SceneObject& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size,
                          engine::Color tint = {1, 1, 1, 1}) {
    engine::SceneObject& o = parent.createChild(name.empty() ? "Rect" : name);
    o.setLocalPosition(at.x, at.y);
    auto* s = o.addComponent<engine::Sprite>(name);
    s->size = size;
    s->tint = tint;
    return *s;
}

engine::Label& addLabel(engine::SceneObject& parent, const std::string& text, engine::Vec2 at, engine::Vec2 size,
                        engine::TextAlign align = engine::TextAlign::Center) {
    engine::SceneObject& o = parent.createChild("Label");
    o.setLocalPosition(at.x, at.y);
    auto* l = o.addComponent<engine::Label>(text);
    l->size = size;
    l->fontSize = 40;
    l->align = align;
    return *l;
}

void drawScene(engine::Scene& scene, OffscreenRenderer& r) {
    if (!scene.begun()) scene.begin();
    scene.step(kFrame);
    r.draw(scene);
}

// Pixels of a canvas rectangle that differ from the bare canvas, and the mean canvas x of them.
struct Ink {
    int count = 0;
    double meanX = 0;
};

Ink inkIn(const OffscreenRenderer& r, engine::Vec2 centre, engine::Vec2 size) {
    const auto& view = r.sceneRenderer().view();
    const engine::Color g = engine::sdl::SceneRenderer::kCanvasColor;
    const Pixel ground{static_cast<uint8_t>(std::lround(g.r * 255)), static_cast<uint8_t>(std::lround(g.g * 255)),
                       static_cast<uint8_t>(std::lround(g.b * 255)), 255};
    const engine::Vec2 topLeft = view.toPixels({centre.x - size.x / 2, centre.y + size.y / 2});
    const engine::Vec2 bottomRight = view.toPixels({centre.x + size.x / 2, centre.y - size.y / 2});
    Ink ink;
    double sumX = 0;
    for (int y = static_cast<int>(topLeft.y); y < static_cast<int>(bottomRight.y); ++y)
        for (int x = static_cast<int>(topLeft.x); x < static_cast<int>(bottomRight.x); ++x)
            if (distance(r.pixel(x, y), ground) > 60) {
                ++ink.count;
                sumX += view.toCanvas({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}).x;
            }
    if (ink.count > 0) ink.meanX = sumX / ink.count;
    return ink;
}

TEST(SdlLabelRender, TextIsDrawnWhereItsAlignmentPutsIt) {
    struct Case {
        engine::TextAlign align;
        double minMeanX, maxMeanX;  // where the ink's centre lies in a 600-unit box at x = 0
    };
    const std::array<Case, 3> cases{{{engine::TextAlign::Left, -300, -150},
                                     {engine::TextAlign::Center, -30, 30},
                                     {engine::TextAlign::Right, 150, 300}}};
    OffscreenRenderer r;
    for (const Case& c : cases) {
        SCOPED_TRACE("align " + std::to_string(static_cast<int>(c.align)));
        engine::Scene scene;
        addLabel(scene.canvas(), "Score", {0, 0}, {600, 100}, c.align);
        drawScene(scene, r);
        const Ink ink = inkIn(r, {0, 0}, {600, 100});
        EXPECT_GT(ink.count, 300);  // the glyphs of "Score" at 40 units
        EXPECT_GT(ink.meanX, c.minMeanX);
        EXPECT_LT(ink.meanX, c.maxMeanX);
    }
}

TEST(SdlLabelRender, LongTextWrapsAtSpacesInsideItsBox) {
    OffscreenRenderer r;
    engine::Scene scene;
    addLabel(scene.canvas(), "one two three four five six", {0, 0}, {260, 400});
    drawScene(scene, r);
    EXPECT_EQ(inkIn(r, {-250, 0}, {100, 400}).count, 0);  // nothing runs out of the box sideways
    EXPECT_EQ(inkIn(r, {250, 0}, {100, 400}).count, 0);
    EXPECT_GT(inkIn(r, {0, 80}, {260, 60}).count, 0);  // but over several lines
    EXPECT_GT(inkIn(r, {0, -80}, {260, 60}).count, 0);
}

TEST(SdlLabelRender, TextThatOverflowsItsBoxIsSetSmaller) {
    OffscreenRenderer r;
    engine::Scene scene;
    engine::Label& label = addLabel(scene.canvas(), "EndLess Mode New Score", {0, 0}, {560, 60});
    label.fontSize = 42;
    label.bold = true;
    drawScene(scene, r);
    EXPECT_GT(inkIn(r, {0, 0}, {560, 60}).count, 500);
    EXPECT_EQ(inkIn(r, {0, 60}, {720, 60}).count, 0);  // no second line above or below the box
    EXPECT_EQ(inkIn(r, {0, -60}, {720, 60}).count, 0);
    EXPECT_EQ(inkIn(r, {-320, 0}, {80, 60}).count, 0);  // nor out at its sides
}

TEST(SdlLabelRender, EmptyOrTransparentTextDrawsNothing) {
    OffscreenRenderer r;
    engine::Scene scene;
    addLabel(scene.canvas(), "", {0, 200}, {600, 100});
    addLabel(scene.canvas(), "hidden", {0, -200}, {600, 100}).color.a = 0;
    drawScene(scene, r);
    EXPECT_EQ(inkIn(r, {0, 0}, {720, 1280}).count, 0);
}

TEST(SdlSpriteRender, TintMultipliesThePicture) {
    OffscreenRenderer r;
    engine::Scene scene;
    addSprite(scene.canvas(), "Swatch", {-240, 0}, {200, 200});
    addSprite(scene.canvas(), "Swatch", {0, 0}, {200, 200}, {1, 0, 0, 1});
    addSprite(scene.canvas(), "Swatch", {240, 0}, {200, 200}, {0, 0, 1, 0.5f});
    addSprite(scene.canvas(), "", {0, 400}, {200, 200}, {0, 1, 0, 1});  // no picture: a plain rectangle
    drawScene(scene, r);
    const Pixel plain = r.pixelAtCanvas({-240, 0});
    ASSERT_GT(plain.r, 200);  // the swatch is a light picture made for tinting
    const Pixel red = r.pixelAtCanvas({0, 0});
    EXPECT_NEAR(red.r, plain.r, 2);
    EXPECT_LT(red.g, 3);
    EXPECT_LT(red.b, 3);
    const Pixel halfBlue = r.pixelAtCanvas({240, 0});  // half-way between the canvas and the tinted picture
    const engine::Color g = engine::sdl::SceneRenderer::kCanvasColor;
    EXPECT_NEAR(halfBlue.b, (g.b * 255 + plain.b) / 2, 3);
    EXPECT_NEAR(halfBlue.r, g.r * 255 / 2, 3);
    const Pixel green = r.pixelAtCanvas({0, 400});
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
}

// An opaque picture is copied, and what lies wholly under it is left out: it must still show
// its own pixels exactly, leave what reaches out from under it, and blend once faded.
TEST(SdlSpriteRender, AnOpaquePictureHidesOnlyWhatLiesUnderIt) {
    constexpr int kSide = 300;  // canvas units, and pixels at the offscreen frame's scale of 1
    const art::SpriteImage picture = art::drawSprite("Background", kSide, kSide);
    ASSERT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p >> 24 == 0xff; }));
    OffscreenRenderer r;
    engine::Scene scene;
    addSprite(scene.canvas(), "", {-100, 0}, {500, 100}, {1, 0, 0, 1});  // reaches out on the left
    addSprite(scene.canvas(), "Background", {0, 0}, {kSide, kSide});
    addSprite(scene.canvas(), "", {0, -400}, {200, 200}, {0, 1, 0, 1});
    addSprite(scene.canvas(), "Background", {0, -400}, {kSide, kSide}, {1, 1, 1, 0.5f});
    drawScene(scene, r);
    EXPECT_EQ(r.pixelAtCanvas({-300, 0}).r, 255);
    EXPECT_EQ(r.pixelAtCanvas({-300, 0}).g, 0);
    const engine::Vec2 corner = r.sceneRenderer().view().toPixels({-kSide / 2.0f, kSide / 2.0f});
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 50}, {150, 150}, {299, 299}}) {
        const uint32_t want = picture.at(x, y);
        const Pixel got = r.pixel(static_cast<int>(corner.x) + x, static_cast<int>(corner.y) + y);
        EXPECT_EQ(got.r, (want >> 16) & 0xff) << x << ", " << y;
        EXPECT_EQ(got.g, (want >> 8) & 0xff) << x << ", " << y;
        EXPECT_EQ(got.b, want & 0xff) << x << ", " << y;
    }
    const Pixel faded = r.pixelAtCanvas({0, -400});  // half the picture over the green square
    const uint32_t under = picture.at(kSide / 2, kSide / 2);
    EXPECT_NEAR(faded.g, (255 + ((under >> 8) & 0xff)) / 2, 3);
    EXPECT_NEAR(faded.r, ((under >> 16) & 0xff) / 2, 3);
}

TEST(SdlSpriteRender, APanelMovedOffTheCanvasDrawsNothing) {
    OffscreenRenderer empty, shown, parked, hidden;
    engine::Scene bare;
    drawScene(bare, empty);

    engine::Scene scene;
    engine::SceneObject& panel = scene.canvas().createChild("Panel");
    addSprite(panel, "PopupBg", {0, 0}, {600, 400});
    addLabel(panel, "Well done", {0, 0}, {500, 80});
    addSprite(panel, "StarOK", {-300, 150}, {120, 120});  // overhangs the panel's left edge
    drawScene(scene, shown);
    EXPECT_FALSE(sameFrame(shown, empty));

    for (engine::Vec2 away : {engine::Vec2{1500, 0}, engine::Vec2{-1500, 0}, engine::Vec2{0, 2000}}) {
        panel.setLocalPosition(away.x, away.y);
        drawScene(scene, parked);
        EXPECT_TRUE(sameFrame(parked, empty)) << "panel at " << away.x << ", " << away.y;
    }
    panel.setLocalPosition(0, 0);
    panel.setActive(false);
    drawScene(scene, hidden);
    EXPECT_TRUE(sameFrame(hidden, empty));
}

TEST(SdlSpriteRender, NothingShowsInTheBarsBesideTheCanvas) {
    OffscreenRenderer wide(1000, 1280);  // canvas at scale 1, bars of 140 pixels left and right
    engine::Scene scene;
    addSprite(scene.canvas(), "", {0, 0}, {1000, 1400}, {1, 1, 1, 1});
    drawScene(scene, wide);
    const engine::Color bar = engine::sdl::SceneRenderer::kBarColor;
    for (int x : {0, 139, 861, 999}) {
        const Pixel p = wide.pixel(x, 640);
        EXPECT_NEAR(p.r, bar.r * 255, 1) << "x " << x;
    }
    EXPECT_EQ(wide.pixel(140, 640).r, 255);
    EXPECT_EQ(wide.pixel(859, 640).r, 255);
}

TEST(SdlSpriteRender, UnknownSpriteIsReportedOnceAndDrawsNothing) {
    std::vector<std::string> console;
    engine::setConsoleSink([&](const std::string& line) { console.push_back(line); });
    OffscreenRenderer r, empty;
    engine::Scene bare;
    drawScene(bare, empty);
    engine::Scene scene;
    addSprite(scene.canvas(), "NoSuchSprite", {0, 0}, {200, 200});
    drawScene(scene, r);
    drawScene(scene, r);
    engine::setConsoleSink(nullptr);
    EXPECT_TRUE(sameFrame(r, empty));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("NoSuchSprite"), std::string::npos);
}

TEST(SdlCanvasView, FitsTheCanvasWholeAndCentred) {
    struct Case {
        int w, h;
        float scale, left, top;
    };
    const std::array<Case, 4> cases{
        {{720, 1280, 1, 0, 0}, {540, 960, 0.75f, 0, 0}, {1000, 1280, 1, 140, 0}, {720, 2000, 1, 0, 360}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto view = engine::sdl::CanvasView::fit(c.w, c.h);
        EXPECT_FLOAT_EQ(view.scale(), c.scale);
        const engine::Vec2 topLeft = view.toPixels({-360, 640});
        EXPECT_FLOAT_EQ(topLeft.x, c.left);
        EXPECT_FLOAT_EQ(topLeft.y, c.top);
        const engine::Vec2 back = view.toCanvas(view.toPixels({123, -456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, -456, 1e-3);
    }
}

TEST(SdlFrameFile, ScreenshotIsAPngOfTheFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("lumen-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    OffscreenRenderer r;
    engine::Scene scene;
    addSprite(scene.canvas(), "Swatch", {0, 0}, {200, 200});
    drawScene(scene, r);
    const std::string path = (dir / "frame.png").string();
    r.writePng(path);
    const std::string png = engine::readWholeFile(path);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_THROW(r.writePng((dir / "missing" / "frame.png").string()), std::runtime_error);
    std::filesystem::remove_all(dir);
}

// Two screens whose pictures together pass the texture budget: showing the second frees the
// first's, and a picture on screen is kept even when it alone passes the budget.
TEST(SdlTextureBudget, AScreenLeftBehindIsFreedWhenTheNextOnePassesTheBudget) {
    engine::Scene scene;
    engine::SceneObject& first = scene.canvas().createChild("First");
    engine::SceneObject& second = scene.canvas().createChild("Second");
    addSprite(first, "PopupBg", {0, 0}, {400, 400});
    addSprite(second, "StarOK", {0, 0}, {400, 400});
    second.setActive(false);
    scene.begin();
    OffscreenRenderer frame;
    const std::size_t oneScreen = 400u * 400u * 4u;
    frame.sceneRenderer().setTextureBudget(oneScreen + oneScreen / 2);
    frame.draw(scene);
    EXPECT_EQ(frame.sceneRenderer().cachedTextureCount(), 1u);
    first.setActive(false);
    second.setActive(true);
    frame.draw(scene);
    EXPECT_EQ(frame.sceneRenderer().cachedTextureCount(), 1u) << "the first screen's picture is still held";
    EXPECT_LE(frame.sceneRenderer().cachedTextureBytes(), oneScreen + oneScreen / 2);

    frame.sceneRenderer().setTextureBudget(oneScreen / 4);
    frame.draw(scene);
    EXPECT_EQ(frame.sceneRenderer().cachedTextureCount(), 1u) << "the picture on screen was freed";
}

// Width and height from a PNG's header chunk.
std::pair<int, int> pngSize(const std::string& png) {
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(SdlFrameFile, CaptureDrawsTheSceneOffscreenAtTheAskedSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("lumen-capture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Scene scene;
    addSprite(scene.canvas(), "Swatch", {0, 0}, {200, 200});
    scene.begin();
    engine::sdl::FrameCapture capture(scene);
    const std::string full = (dir / "full.png").string(), small = (dir / "small.png").string();
    EXPECT_EQ(capture.writePng(full), "");
    EXPECT_EQ(capture.writePng(small, 360, 640), "");
    EXPECT_EQ(pngSize(engine::readWholeFile(full)), std::make_pair(720, 1280));
    EXPECT_EQ(pngSize(engine::readWholeFile(small)), std::make_pair(360, 640));
    EXPECT_NE(capture.writePng(small, 0, 640), "");
    EXPECT_NE(capture.writePng((dir / "no" / "such" / "dir.png").string()), "");
    EXPECT_NE(capture.writePng(""), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
