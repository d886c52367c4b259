#include "app/KeyShortcuts.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

void KeyShortcuts::awake() {
    scene().addKeyHandler(this, [this](const engine::KeyStroke& key) { return handle(key); });
}

std::vector<std::string> KeyShortcuts::buttonsOf(const engine::KeyStroke& key) {
    if (key.alt) return {};
    if (key.ctrl && key.shift)
        return key.name == "Z" ? std::vector<std::string>{"GameRedoClick"} : std::vector<std::string>{};
    if (key.shift) return {};
    if (key.ctrl) {
        if (key.name == "Z") return {"GameUndoStartClick"};
        if (key.name == "Y") return {"GameRedoClick"};
        if (key.name == "H") return {"GameHintClick"};
        return {};
    }
    if (key.name == "U") return {"GameUndoStartClick"};
    if (key.name == "Y") return {"GameRedoClick"};
    if (key.name == "H") return {"GameHintClick"};
    if (key.name == "R") return {"GameRestartClick", "SprPlayEndRestart"};
    if (key.name == "N") return {"GoToNextStageClick"};
    if (key.name == "L") return {"GoToListClick", "SprPlayEndList"};
    if (key.name == "M") return {"SoundClick"};
    return {};
}

engine::Widget* KeyShortcuts::reachable(const std::string& name) const {
    engine::Widget* found = nullptr;
    scene().forEachObject([&](engine::SceneObject& obj) {
        if (found != nullptr || obj.name() != name) return;
        if (auto* button = obj.getComponent<engine::Button>();
            button != nullptr && scene().focus().canTakeFocus(*button))
            found = button;
    });
    return found;
}

bool KeyShortcuts::handle(const engine::KeyStroke& key) {
    for (const std::string& name : buttonsOf(key)) {
        if (auto* button = dynamic_cast<engine::Button*>(reachable(name))) {
            button->click();
            return true;
        }
    }
    return false;
}
