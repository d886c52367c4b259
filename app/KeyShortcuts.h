#pragma once
// The keyboard shortcuts of play: U or Ctrl+Z undo, R restart, N the next stage, L the stage list,
// M the music. A shortcut is its button: it clicks the button of that command that a tap could
// reach now (active, interactable, not covered), and does nothing when none can be reached.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Controls.h"

namespace engine {
class Widget;
}

class KeyShortcuts : public engine::Component {
public:
    void awake() override;

    // The buttons a key stands for, in the order they are tried (the play bar's, the end card's).
    static std::vector<std::string> buttonsOf(const engine::KeyStroke& key);
    // Clicks the first of the key's buttons that can be reached; false when none can.
    bool handle(const engine::KeyStroke& key);

private:
    engine::Widget* reachable(const std::string& name) const;
};
