// Makes at build time what the browser build cannot make itself: the sprite atlas (every sprite
// drawn with cairo into one PNG, with a JSON index of where each lies), the sound clips
// synthesised into WAV files, and the stage definitions read and checked from the packaged XML
// and written as the stage table that the browser reads (persist/StageTableText.h).
#include <CLI/CLI.hpp>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "art/CairoHandle.h"
#include "art/SoundSynth.h"
#include "art/SpriteArt.h"
#include "art/SpriteRecipes.h"
#include "engine/AtomicFile.h"
#include "persist/BeadListData.h"
#include "persist/StageDefinitionReader.h"
#include "persist/StageTableText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAtlasWidth = 2048;
constexpr int kGap = 2;  // transparent pixels between sprites, so that scaling never bleeds one into another

// Turns a cairo status into an exception that main reports; `what` says which step failed.
void check(cairo_status_t status, const std::string& what) {
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(what + ": " + cairo_status_to_string(status));
}

// Cairo hands over the PNG in pieces through repeated calls, so each piece must be appended to the
// string behind `closure`, never assigned.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The parent folder is made first, so callers can name nested targets such as sounds/x.wav; a
// folder that already exists is no error.
void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    engine::writeFileAtomically(path.string(), bytes);
}

// A sprite's rectangle in atlas pixels, with x and y at its top left corner.
struct Placed {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// Shelves, tallest sprites first: each row as high as its first sprite.
std::vector<Placed> packAtlas(double scale, int& height) {
    std::vector<Placed> sprites;
    for (const std::string& name : art::allSpriteNames()) {
        const art::SpriteSize natural = art::naturalSpriteSize(name);
        // Sizes are rounded but never reach zero: a width of 1 at scale 0.25 rounds to 0 and is
        // raised to 1. The cap at the atlas width ensures that every sprite fits in an empty row.
        const int w = std::min(kAtlasWidth, std::max(1, static_cast<int>(std::lround(natural.width * scale))));
        const int h = std::max(1, static_cast<int>(std::lround(natural.height * scale)));
        sprites.push_back({name, 0, 0, w, h});
    }
    // The pointers are taken only once `sprites` is complete, because a push_back could move its
    // elements. Sorting them leaves the returned list in name-list order.
    std::vector<Placed*> order;
    for (Placed& p : sprites) order.push_back(&p);
    // A stable sort keeps sprites of equal height in list order, so the same input gives the same
    // layout.
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) { return a->h > b->h; });
    int x = 0, y = 0, rowHeight = 0;
    for (Placed* p : order) {
        // After a sprite 1000 wide, x is 1002: one 1046 wide ends exactly at 2048 and stays, one
        // 1047 wide opens a new row. The gap is not counted here, so the last sprite may touch the
        // right edge.
        if (x + p->w > kAtlasWidth) {
            x = 0;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        p->x = x;
        p->y = y;
        x += p->w + kGap;
        rowHeight = std::max(rowHeight, p->h);
    }
    height = y + rowHeight;
    return sprites;
}

void writeAtlas(const fs::path& out, double scale) {
    int height = 0;
    const std::vector<Placed> sprites = packAtlas(scale, height);
    const art::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kAtlasWidth, height));
    // Cairo reports a failed creation through the surface's status, not a null pointer.
    check(cairo_surface_status(surface), "creating the atlas");
    nlohmann::json index = nlohmann::json::object();
    {
        const art::CairoContext cr(cairo_create(surface));
        for (const Placed& p : sprites) {
            // Save and restore confine the clip and the translation to one sprite. Without them
            // the offsets would add up and the clips would shrink to nothing; the clip also keeps
            // a sprite's paint out of its neighbours.
            cairo_save(cr);
            cairo_rectangle(cr, p.x, p.y, p.w, p.h);
            cairo_clip(cr);
            cairo_translate(cr, p.x, p.y);
            art::paintSprite(cr, p.name, p.w, p.h);
            cairo_restore(cr);
            // A cairo context keeps its first error, so one check covers all the calls above, and
            // doing it per sprite lets the message name the culprit.
            check(cairo_status(cr), "drawing sprite " + p.name);
            index[p.name] = {p.x, p.y, p.w, p.h};
        }
    }
    std::string png;
    check(cairo_surface_write_to_png_stream(surface, appendBytes, &png), "writing the atlas");
    write(out / "sprites.png", png);
    // The rectangles are in scaled pixels, so the scale is stored beside them for converting back
    // to canvas units.
    write(out / "sprites.json", nlohmann::json{{"scale", scale}, {"sprites", index}}.dump());
    std::cout << "atlas: " << sprites.size() << " sprites, " << kAtlasWidth << " x " << height << ", " << png.size()
              << " bytes\n";
}

// Writes the lowest byte first whatever the host's byte order: 16000 (0x3E80) in 4 bytes becomes
// 80 3E 00 00.
void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A mono 16-bit PCM WAV file.
std::string wavFile(const std::vector<std::int16_t>& samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 16000 samples give 32000 data bytes, a field
    // of 32036 and a file of 32044.
    putLittle(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);  // PCM
    putLittle(out, 1, 2);  // mono
    putLittle(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per sample frame and bits per sample; all three must agree with
    // mono 16-bit data.
    putLittle(out, static_cast<std::uint32_t>(rate * 2), 4);
    putLittle(out, 2, 2);
    putLittle(out, 16, 2);
    out += "data";
    putLittle(out, dataBytes, 4);
    for (const std::int16_t s : samples) putLittle(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

void writeSounds(const fs::path& out, int rate) {
    std::size_t bytes = 0;
    nlohmann::json index = nlohmann::json::object();
    for (const std::string& name : art::synth::allClipNames()) {
        const std::string wav = wavFile(art::synth::synthesizeClip(name, rate, 1), rate);
        write(out / "sounds" / (name + ".wav"), wav);
        index[name] = {{"loops", art::synth::clipLoops(name)}, {"seconds", art::synth::clipSeconds(name)}};
        bytes += wav.size();
    }
    write(out / "sounds" / "sounds.json", index.dump());
    std::cout << "sounds: " << index.size() << " clips, " << bytes << " bytes\n";
}

template <std::size_t N>
void writeStageTable(const fs::path& source, const fs::path& target, std::array<BeadListData1, N>& table) {
    const std::string xml = engine::readWholeFile(source.string());
    const persist::DefinitionRead read = persist::readStageDefinitions(xml, table);
    // One refused element stops the run before the target is written, so a partly read table never
    // replaces an earlier one.
    if (read.refused > 0)
        throw std::runtime_error(source.string() + ": " + std::to_string(read.refused) +
                                 " stage element(s) refused, first: " + read.firstFault);
    // A file without any stage elements refuses nothing, so it needs its own check.
    if (read.defined == 0) throw std::runtime_error(source.string() + " defines no stage");
    const std::string text = persist::formatStageTable(table);
    write(target, text);
    std::cout << "stages: " << read.defined << " from " << source.filename().string() << ", " << text.size()
              << " bytes\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes the browser build's sprite atlas, sound files and stage tables"};
    std::string outDir, assetsDir;
    // The page's whole download is kept near 2.5 MB compressed: sprites at their canvas size (the
    // browser scales them to the screen) and mono sound at 16 kHz.
    double scale = 1.0;
    int rate = 16000;
    app.add_option("outdir", outDir, "The folder of the page's data (created if missing)")->required();
    app.add_option("--assets", assetsDir, "The source tree's assets folder")->required();
    app.add_option("--scale", scale, "Atlas pixels per canvas unit")->check(CLI::Range(0.25, 4.0));
    app.add_option("--rate", rate, "Sample rate of the sound files")
        ->check(CLI::Range(art::synth::minSampleRate, art::synth::maxSampleRate));
    // On a parse error or --help this macro returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);
    try {
        const fs::path out(outDir), assets(assetsDir);
        // The target keeps the source's file name but holds the text from formatStageTable, not a
        // copy of the XML.
        writeStageTable(assets / "BeadListData_S.xml", out / "assets" / "BeadListData_S.xml",
                        BeadListData::G_StageListS);
        writeStageTable(assets / "BeadListData_B.xml", out / "assets" / "BeadListData_B.xml",
                        BeadListData::G_StageListB);
        writeAtlas(out, scale);
        writeSounds(out, rate);
    } catch (const std::exception& error) {
        std::cerr << "webdata: " << error.what() << "\n";
        return 1;
    }
    // Cairo allows this only when none of its objects are still in use; the atlas surface and
    // context are local to writeAtlas, which has returned by now.
    cairo_debug_reset_static_data();
    return 0;
}
