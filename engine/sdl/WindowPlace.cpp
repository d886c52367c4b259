#include "engine/sdl/WindowPlace.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"

namespace engine::sdl {

namespace {

constexpr std::size_t kLargestFile = 4096;

bool readInt(const nlohmann::json& doc, const char* key, int lowest, int highest, int& out, std::string& problem) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number_integer()) {
        problem = std::string("'") + key + "' is not a whole number";
        return false;
    }
    const auto value = it->get<long long>();
    if (value < lowest || value > highest) {
        problem = std::string("'") + key + "' is out of range";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::optional<WindowPlace> WindowPlace::parse(const std::string& text, std::string* problem) {
    std::string why;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    WindowPlace place;
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a JSON object";
    } else if (readInt(doc, "x", -kFarthest, kFarthest, place.x, why) &&
               readInt(doc, "y", -kFarthest, kFarthest, place.y, why) &&
               readInt(doc, "width", kSmallestSide, kLargestSide, place.width, why) &&
               readInt(doc, "height", kSmallestSide, kLargestSide, place.height, why)) {
        return place;
    }
    if (problem != nullptr) *problem = why;
    return std::nullopt;
}

std::string WindowPlace::text() const {
    return nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height}}.dump() + "\n";
}

std::optional<WindowPlace> WindowPlace::load(const std::string& dataFolder) {
    const std::string path = (std::filesystem::path(dataFolder) / kFileName).string();
    if (!fileExists(path)) return std::nullopt;
    std::string problem;
    try {
        if (auto place = parse(readWholeFile(path, kLargestFile), &problem)) return place;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    consoleLog("lumen: the window's place in " + path + " is not used: " + problem);
    return std::nullopt;
}

void WindowPlace::save(const std::string& dataFolder) const {
    if (dataFolder.empty()) return;
    const std::string path = (std::filesystem::path(dataFolder) / kFileName).string();
    try {
        writeFileAtomically(path, text());
    } catch (const std::exception& e) {
        consoleLog("lumen: cannot keep the window's place in " + path + ": " + e.what());
    }
}

}  // namespace engine::sdl
