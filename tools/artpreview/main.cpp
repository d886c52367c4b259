// Writes every sprite as a PNG, a contact sheet, mock-ups of the main screens and every sound
// clip as a WAV file, so the generated art and sound can be looked at and listened to.
#include "engine/AtomicFile.h"
#include "art/SoundSynth.h"
#include "art/SpriteArt.h"
#include "tools/artpreview/Sheets.h"

#include <CLI/CLI.hpp>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string wavFile(const std::vector<std::int16_t>& samples, int sampleRate, int channels) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // integer PCM
    putLittleEndian(out, static_cast<std::uint32_t>(channels), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate * channels * 2), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(channels * 2), 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (std::int16_t s : samples) putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    engine::writeFileAtomically(path.string(), bytes);
    std::cout << path.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Draws every sprite and synthesises every sound clip of the game into a folder"};
    std::string outDir = "artpreview-out";
    double scale = 2.0;
    int sampleRate = 44100;
    app.add_option("outdir", outDir, "Folder to write into (created if missing)");
    app.add_option("--scale", scale, "Pixels per canvas unit of the single sprites")->check(CLI::Range(0.25, 8.0));
    app.add_option("--rate", sampleRate, "Sample rate of the WAV files")
        ->check(CLI::Range(art::synth::minSampleRate, art::synth::maxSampleRate));
    CLI11_PARSE(app, argc, argv);

    try {
        const std::filesystem::path root(outDir);
        std::filesystem::create_directories(root / "sprites");
        for (const auto& name : art::allSpriteNames())
            write(root / "sprites" / (name + ".png"), artpreview::spritePng(name, scale));
        write(root / "contact_sheet.png", artpreview::contactSheetPng());
        for (char skin : std::string("0ABCDEF"))
            write(root / (std::string("mock_play_") + skin + ".png"), artpreview::mockScreenPng(skin));
        write(root / "mock_popup.png", artpreview::mockPopupPng());
        write(root / "mock_list.png", artpreview::mockListPng());
        for (const auto& clip : art::synth::allClipNames())
            write(root / (clip + ".wav"), wavFile(art::synth::synthesizeClip(clip, sampleRate, 2), sampleRate, 2));
    } catch (const std::exception& error) {
        std::cerr << "artpreview: " << error.what() << "\n";
        return 1;
    }
    // The sheet labels filled cairo's and fontconfig's caches; emptying them keeps leak checks
    // quiet.
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
