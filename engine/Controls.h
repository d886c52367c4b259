#pragma once
// The desktop controls as the engine names them, shared by the window back end and the script
// runner: a key stroke (a key name with its modifiers) and a gamepad button.
#include <optional>
#include <string>

namespace engine {

// A key by its canonical name ("Left", "Return", "Space", "Escape", "Backspace", "F11", "U", ...)
// with the modifiers held.
struct KeyStroke {
    std::string name;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Reads "Left", "return", "ctrl+z", "Alt+Enter": modifiers joined by '+', the key last, any case.
// Empty for an unknown key or modifier.
std::optional<KeyStroke> parseKeyStroke(const std::string& text);
// The canonical name of a key name in any case, with its usual other names ("Enter" is "Return",
// "Esc" is "Escape"); empty when the key is not one the game knows.
std::string canonicalKeyName(const std::string& name);

enum class NavDirection { Left, Right, Up, Down };
// The direction an arrow key names, if it is one.
std::optional<NavDirection> arrowDirection(const KeyStroke& key);
bool isPressKey(const KeyStroke& key);       // Return, keypad Enter or Space, without Alt
bool isBackKey(const KeyStroke& key);        // Escape or Backspace
bool isFullScreenKey(const KeyStroke& key);  // F11, or Alt with Return or keypad Enter

enum class PadButton { A, B, DpadUp, DpadDown, DpadLeft, DpadRight };
// "a", "b", "dpup", "dpdown", "dpleft", "dpright" (any case).
std::optional<PadButton> parsePadButton(const std::string& text);
std::optional<NavDirection> padDirection(PadButton button);

}  // namespace engine
