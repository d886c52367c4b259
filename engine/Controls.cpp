#include "engine/Controls.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace engine {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Lower-case spelling -> canonical name; letters, digits and F1-F12 are added by rule.
constexpr std::array<std::pair<const char*, const char*>, 16> kNamedKeys{{
    {"left", "Left"},
    {"right", "Right"},
    {"up", "Up"},
    {"down", "Down"},
    {"return", "Return"},
    {"enter", "Return"},
    {"keypad enter", "Keypad Enter"},
    {"kp_enter", "Keypad Enter"},
    {"space", "Space"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "Backspace"},
    {"tab", "Tab"},
    {"home", "Home"},
    {"end", "End"},
    {"delete", "Delete"},
}};

}  // namespace

std::string canonicalKeyName(const std::string& name) {
    const std::string key = lower(name);
    for (const auto& [spelling, canonical] : kNamedKeys)
        if (key == spelling) return canonical;
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
        std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const int n = std::stoi(key.substr(1));
        if (n >= 1 && n <= 12) return "F" + std::to_string(n);
    }
    return {};
}

std::optional<KeyStroke> parseKeyStroke(const std::string& text) {
    KeyStroke stroke;
    std::string rest = text;
    for (std::size_t plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size();
         plus = rest.find('+')) {
        const std::string modifier = lower(rest.substr(0, plus));
        if (modifier == "ctrl" || modifier == "control")
            stroke.ctrl = true;
        else if (modifier == "alt")
            stroke.alt = true;
        else if (modifier == "shift")
            stroke.shift = true;
        else
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    stroke.name = canonicalKeyName(rest);
    if (stroke.name.empty()) return std::nullopt;
    return stroke;
}

std::optional<NavDirection> arrowDirection(const KeyStroke& key) {
    if (key.ctrl || key.alt) return std::nullopt;
    if (key.name == "Left") return NavDirection::Left;
    if (key.name == "Right") return NavDirection::Right;
    if (key.name == "Up") return NavDirection::Up;
    if (key.name == "Down") return NavDirection::Down;
    return std::nullopt;
}

bool isPressKey(const KeyStroke& key) {
    return !key.alt && !key.ctrl && (key.name == "Return" || key.name == "Keypad Enter" || key.name == "Space");
}

bool isBackKey(const KeyStroke& key) { return key.name == "Escape" || key.name == "Backspace"; }

bool isFullScreenKey(const KeyStroke& key) {
    return key.name == "F11" || (key.alt && (key.name == "Return" || key.name == "Keypad Enter"));
}

std::optional<PadButton> parsePadButton(const std::string& text) {
    const std::string name = lower(text);
    if (name == "a") return PadButton::A;
    if (name == "b") return PadButton::B;
    if (name == "dpup") return PadButton::DpadUp;
    if (name == "dpdown") return PadButton::DpadDown;
    if (name == "dpleft") return PadButton::DpadLeft;
    if (name == "dpright") return PadButton::DpadRight;
    return std::nullopt;
}

std::optional<NavDirection> padDirection(PadButton button) {
    switch (button) {
        case PadButton::DpadUp: return NavDirection::Up;
        case PadButton::DpadDown: return NavDirection::Down;
        case PadButton::DpadLeft: return NavDirection::Left;
        case PadButton::DpadRight: return NavDirection::Right;
        default: return std::nullopt;
    }
}

}  // namespace engine
