#pragma once
// The list the language choice opens: one entry per language under its own name, the one in use
// marked. Choosing an entry sets the drop-down (so the option step runs) and closes the list;
// the back key and the dimmed area around it close it too. No single instance.
#include <vector>

#include "engine/Component.h"

namespace engine {
class Dropdown;
class SceneObject;
class Sprite;
}  // namespace engine

// On the dim layer around the list: a press there closes it. It takes no keyboard focus.
class LanguageListDim : public engine::Component {
public:
    class LanguageList* List = nullptr;
    void onPointerClick() override;
};

class LanguageList : public engine::Component {
public:
    // Set with the scene.
    engine::Dropdown* Choice = nullptr;     // the drop-down that opens the list
    engine::SceneObject* Window = nullptr;  // the pop-up holding the entries
    std::vector<engine::Sprite*> Entries;   // each entry's background, in the drop-down's order

    void start() override;
    void Open();
    void Choose(int index);
    void Close();
    bool isOpen() const;
};
