#include "app/AppState.h"

#include <utility>

#include "app/DevPanel.h"
#include "app/GameInfo.h"
#include "app/MenuHide.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/BaseBead.h"
#include "game/BeadMgr.h"

namespace app {

namespace {

bool shown(const engine::SceneObject* o) { return o != nullptr && o->activeInHierarchy(); }

// The list, play and menu panels stay active out of view: shown means in place.
bool inPlace(const engine::SceneObject* o) { return shown(o) && o->localPosition() == ObjectMgr::kInPlace; }

void addPanels(nlohmann::json& s, const ObjectMgr& m) {
    s["PanLogo"] = shown(m.PanLogo);
    s["PanStart"] = shown(m.PanStart);
    s["PanStartText"] = shown(m.PanStartText);
    s["PanMain"] = shown(m.PanMain);
    s["PanMenu"] = inPlace(m.PanMenu);
    s["PanList"] = inPlace(m.PanList);
    s["PanPlay"] = inPlace(m.PanPlay);
    s["PanStarScore"] = shown(m.PanStarScore);
    s["PanTest"] = shown(m.PanTest);
    if (m.Lbltest != nullptr) s["Lbltest"] = m.Lbltest->text;
    if (m.SprSound != nullptr) s["SprSound"] = m.SprSound->spriteName;
}

void addPopups(nlohmann::json& s, const PopUPMgr& p) {
    const std::pair<const char*, engine::SceneObject*> popups[] = {{"SprPlayEnd", p.SprPlayEnd},
                                                                   {"PanSkinSelect", p.PanSkinSelect},
                                                                   {"SprVersionUP1", p.SprVersionUP1},
                                                                   {"SprVersionUP2", p.SprVersionUP2},
                                                                   {"SprDataSave", p.SprDataSave},
                                                                   {"SprDataLoad", p.SprDataLoad},
                                                                   {"SprCloudSaveLoading", p.SprCloudSaveLoading},
                                                                   {"SprCloudSaveMsg", p.SprCloudSaveMsg},
                                                                   {"SprCloudLoadLoading", p.SprCloudLoadLoading},
                                                                   {"SprCloudLoadMsg", p.SprCloudLoadMsg},
                                                                   {"SprProgressOwner", p.SprProgressOwner},
                                                                   {"SprCopyChooser", p.SprCopyChooser},
                                                                   {"SprGameQuit", p.SprGameQuit},
                                                                   {"SprPlayEsc", p.SprPlayEsc},
                                                                   {"SprDataNotice", p.SprDataNotice}};
    nlohmann::json open = nlohmann::json::array();
    for (const auto& [name, popup] : popups)
        if (popup != nullptr && popup->activeSelf()) open.push_back(name);
    s["popups"] = open;
    if (p.SprPlayEndMessage != nullptr) s["SprPlayEndMessage"] = p.SprPlayEndMessage->text;
    if (p.SprDataNoticeTitle != nullptr) s["SprDataNoticeTitle"] = p.SprDataNoticeTitle->text;
    // The end-of-play buttons: shown or not, and their x.
    const std::pair<const char*, engine::SceneObject*> buttons[] = {{"SprPlayEndRestart", p.SprPlayEndRestart},
                                                                    {"SprPlayEndList", p.SprPlayEndList},
                                                                    {"SprPlayEndNext", p.SprPlayEndNext}};
    for (const auto& [name, button] : buttons) {
        if (button == nullptr) continue;
        s[std::string(name)] = button->activeSelf();
        s[std::string(name) + "X"] = button->localPosition().x;
    }
    int effects = 0;
    if (p.EffectParent != nullptr) effects = static_cast<int>(p.EffectParent->children().size());
    s["celebrationEffects"] = effects;
}

void addSideMenu(nlohmann::json& s, const MenuHide& m) {
    s["sideMenuHidden"] = m.bMenuLeftHide;
    s["sideMenuSliding"] = m.IsHideWorking;
    if (m._spr != nullptr) s["sideMenuImage"] = m._spr->spriteName;
}

// The keyboard and gamepad focus: the focused object, and the cell when it is a bead.
void addFocus(nlohmann::json& s, const engine::Scene& scene) {
    const engine::Widget* focused = scene.focus().current();
    if (focused == nullptr) {
        s["focus"] = nullptr;
        return;
    }
    s["focus"] = focused->object().name();
    const BeadMgr* board = BeadMgr::instance;
    if (board == nullptr || !board->piecesCreated()) return;
    for (int col = 0; col < board->cols; ++col)
        for (int row = 0; row < board->rows; ++row) {
            const BeadPosData& cell = board->cell(col, row);
            if (cell.state == BeadPosData::EMPTY || cell.idx < 0) continue;
            if (&board->BaseBeadList[static_cast<size_t>(cell.idx)]->object() == &focused->object())
                s["focusCell"] = {col, row};
        }
}

}  // namespace

nlohmann::json appState(engine::Scene& scene) {
    nlohmann::json s = nlohmann::json::object();
    if (const ObjectMgr* m = ObjectMgr::instance) addPanels(s, *m);
    if (const PopUPMgr* p = PopUPMgr::instance) addPopups(s, *p);
    engine::SceneObject& root = scene.root();
    if (const GameInfo* info = root.getComponentInChildren<GameInfo>(); info != nullptr && info->LblScore != nullptr)
        s["LblScore"] = info->LblScore->text;
    if (const MenuHide* menu = root.getComponentInChildren<MenuHide>()) addSideMenu(s, *menu);
    if (const DevPanel* dev = root.getComponentInChildren<DevPanel>()) s["PanDev"] = shown(dev->Panel);
    if (const SoundMgr* sound = SoundMgr::instance; sound != nullptr && sound->musicSource != nullptr)
        s["musicPlaying"] = sound->musicSource->isPlaying();
    addFocus(s, scene);
    s["fullScreen"] = scene.platform().fullScreen();
    return s;
}

}  // namespace app
