#include "app/LanguageList.h"

#include "engine/SceneObject.h"
#include "engine/Widgets.h"

void LanguageList::start() {
    if (Choice != nullptr) Choice->onOpen = [this] { Open(); };
}

void LanguageList::Open() {
    if (Window == nullptr || Choice == nullptr) return;
    const int current = Choice->value();
    for (int i = 0; i < static_cast<int>(Entries.size()); ++i) {
        engine::Sprite* entry = Entries[static_cast<size_t>(i)];
        if (entry == nullptr) continue;
        entry->spriteName = i == current ? "ButtonPrimary" : "ButtonSecondary";
        // The keys land on the language in use.
        if (auto* button = entry->object().getComponent<engine::Button>()) button->defaultFocus = i == current;
    }
    Window->setActive(true);
}

void LanguageList::Choose(int index) {
    Close();
    if (Choice != nullptr) Choice->setValue(index);
}

void LanguageList::Close() {
    if (Window == nullptr) return;
    Window->setActive(false);
}

void LanguageListDim::onPointerClick() {
    if (List != nullptr) List->Close();
}

bool LanguageList::isOpen() const { return Window != nullptr && Window->activeSelf(); }
