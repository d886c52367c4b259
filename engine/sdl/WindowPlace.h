#pragma once
// Where the window was and how big: kept in the data folder between runs (written whole and
// renamed into place), read back as untrusted text.
#include <optional>
#include <string>

namespace engine::sdl {

struct WindowPlace {
    int x = 0, y = 0;           // screen points, the window's top-left corner
    int width = 0, height = 0;  // screen points
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;

    static constexpr int kSmallestSide = 100, kLargestSide = 16384, kFarthest = 65536;
    static constexpr const char* kFileName = "Window.json";

    // The place in a file's text; empty, with the reason in `problem`, when the text is not a
    // JSON object with whole numbers x, y, width and height in range.
    static std::optional<WindowPlace> parse(const std::string& text, std::string* problem = nullptr);
    std::string text() const;

    // Reads DATA/Window.json; empty when it is missing or unreadable (the reason logged).
    static std::optional<WindowPlace> load(const std::string& dataFolder);
    // Writes it; a failure is logged, never thrown.
    void save(const std::string& dataFolder) const;
};

}  // namespace engine::sdl
