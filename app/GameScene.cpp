#include "app/GameScene.h"

#include "app/AccountPanel.h"
#include "app/ClickMgr.h"
#include "app/DailyMgr.h"
#include "app/ClsStart.h"
#include "app/GameInfo.h"
#include "app/InvariantWatch.h"
#include "app/KeyShortcuts.h"
#include "app/LayerHooks.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "app/SceneParts.h"
#include "app/LanguageMgr.h"
#include "app/SoundMgr.h"
#include "app/StatisticsPanel.h"
#include "engine/Audio.h"
#include "engine/Scene.h"
#include "game/BlockColor.h"
#include "game/LogMgr.h"
#include "services/GameGoogleManager.h"
#include "services/VideoAdMgr.h"
#include "stages/GameInfo2.h"

namespace app {

std::function<void()> command(ClickMgr& click, void (ClickMgr::*handler)()) {
    return [&click, handler] { (click.*handler)(); };
}

namespace {

SoundMgr& addSound(engine::SceneObject& managers) {
    engine::SceneObject& object = managers.createChild("SoundMgr");
    auto* sound = object.addComponent<SoundMgr>();
    sound->efxSource = object.createChild("SoundEffects").addComponent<engine::AudioSource>();
    auto* music = object.createChild("SoundMusic").addComponent<engine::AudioSource>();
    music->clip = engine::AudioClip{"Music"};
    music->loop = true;
    music->volume = 0.6f;
    sound->musicSource = music;
    return *sound;
}

}  // namespace

void buildGameScene(engine::Scene& scene) {
    installLayerHooks();
    engine::SceneObject& canvas = scene.canvas();
    engine::SceneObject& managers = canvas.createChild("Managers");
    // Creation order is awake order: the panel switcher is registered before start-up reads the
    // settings and refreshes the sound button through it.
    managers.createChild("LogMgr").addComponent<LogMgr>();
    auto* objects = managers.createChild("ObjectMgr").addComponent<ObjectMgr>();
    managers.createChild("ClsStart").addComponent<ClsStart>();
    auto* popups = managers.createChild("PopUPMgr").addComponent<PopUPMgr>();
    SoundMgr& sound = addSound(managers);
    auto* click = managers.createChild("ClickMgr").addComponent<ClickMgr>();
    auto* info = managers.createChild("GameInfo").addComponent<GameInfo>();
    auto* texts = managers.createChild("GameInfo2").addComponent<GameInfo2>();
    managers.createChild("BlockColor").addComponent<BlockColor>();
    managers.createChild("GameGoogleManager").addComponent<GameGoogleManager>();
    managers.createChild("VideoAdMgr").addComponent<VideoAdMgr>();
    managers.createChild("DailyMgr").addComponent<DailyMgr>();
    managers.createChild("InvariantWatch").addComponent<InvariantWatch>();
    managers.createChild("LanguageMgr").addComponent<LanguageMgr>();
    managers.createChild("KeyShortcuts").addComponent<KeyShortcuts>();

    SceneParts parts{scene, *objects, *popups, *click, sound, *info, *texts};
    buildMainPanel(parts, canvas);
    buildDeveloperPanels(parts, canvas);
    buildStartPanel(parts, canvas);
    buildLogoPanel(parts, canvas);
    buildPopups(parts, canvas);
    buildAccountPanel(parts, canvas);
    buildStatisticsPanel(parts, canvas);
    buildTestBanner(parts, canvas);
}

}  // namespace app
