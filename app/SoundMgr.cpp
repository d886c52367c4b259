#include "app/SoundMgr.h"

#include <exception>
#include <stdexcept>

#include "app/ObjectMgr.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveWriter.h"
#include "persist/AesEncryptor.h"

namespace {

// The option step of a toggle: nothing when the control already matches the stored flag;
// otherwise the flag takes the control's state and the settings file is written at once.
template <class AfterSave>
void optionStep(const char* label, const engine::Toggle* toggle, bool& stored, AfterSave&& afterSave) {
    guarded(label, [&] {
        if (toggle == nullptr) throw std::runtime_error("the option's toggle is not set");
        if (toggle->isOn() == stored) return;
        stored = toggle->isOn();
        if (SoundMgr* sound = SoundMgr::instance) sound->FileSettingSave();
        afterSave();
    });
}

}  // namespace

void SoundMgr::awake() {
    if (!registerInstance(this)) return;
    bindControls();
}

void SoundMgr::bindControls() {
    // Each handler reads its own control; the value passed along is not used.
    if (toggleBGM != nullptr) toggleBGM->onValueChanged = [this](bool on) { BGMToggle(on); };
    if (toggleEffect != nullptr) toggleEffect->onValueChanged = [this](bool on) { SoundEffToggle(on); };
    if (toggleTest != nullptr) toggleTest->onValueChanged = [this](bool on) { TestModeToggle(on); };
    if (toggleNoAD != nullptr) toggleNoAD->onValueChanged = [this](bool on) { NoADToggle(on); };
    if (dropLang != nullptr) dropLang->onValueChanged = [this](int index) { LangSelect(index); };
}

void SoundMgr::start() {
    if (instance != this) return;
    // The controls open on the options loaded at start-up.
    ShowOptions();
    if (ClsData::G_SoundBgmFlag) StartBGM();
}

void SoundMgr::ShowOptions() {
    if (toggleBGM != nullptr) toggleBGM->setIsOnWithoutNotify(ClsData::G_SoundBgmFlag);
    if (toggleEffect != nullptr) toggleEffect->setIsOnWithoutNotify(ClsData::G_SoundEffectFlag);
    if (toggleTest != nullptr) toggleTest->setIsOnWithoutNotify(ClsData::G_TestMode);
    if (toggleNoAD != nullptr) toggleNoAD->setIsOnWithoutNotify(ClsData::G_NOAdMode);
    if (dropLang != nullptr) dropLang->setValueWithoutNotify(ClsData::G_LangSelect);
}

void SoundMgr::ShowStoredOptions() {
    ShowOptions();
    if (ObjectMgr* panels = ObjectMgr::instance) panels->SetSoundSpr();  // the header button
    if (!ClsData::G_SoundBgmFlag)
        StopBGM();
    else if (musicSource != nullptr && !musicSource->isPlaying())
        StartBGM();  // music already playing goes on without a restart
}

// ---- Playing

void SoundMgr::StartBGM() {
    if (musicSource != nullptr) musicSource->play();
}

void SoundMgr::StopBGM() {
    if (musicSource != nullptr) musicSource->stop();
}

void SoundMgr::PlayZorbel() {
    if (ClsData::G_SoundEffectFlag && efxSource != nullptr) efxSource->playOneShot(Zorbel);
}

void SoundMgr::PlayNewScore() {
    if (ClsData::G_SoundEffectFlag && efxSource != nullptr) efxSource->playOneShot(NewScore);
}

// ---- Options

void SoundMgr::BGMToggle(bool) {
    optionStep("ClsSetting::BGMToggle error=", toggleBGM, ClsData::G_SoundBgmFlag, [this] {
        if (ClsData::G_SoundBgmFlag)
            StartBGM();
        else
            StopBGM();
    });
}

void SoundMgr::SoundEffToggle(bool) {
    optionStep("ClsSetting::SoundEffToggle error=", toggleEffect, ClsData::G_SoundEffectFlag, [] {
        if (ObjectMgr* panels = ObjectMgr::instance) panels->SetSoundSpr();  // the header button
    });
}

void SoundMgr::TestModeToggle(bool) {
    optionStep("ClsSetting::TestModeToggle error=", toggleTest, ClsData::G_TestMode, [] {});
}

void SoundMgr::NoADToggle(bool) {
    optionStep("ClsSetting::NoADToggle error=", toggleNoAD, ClsData::G_NOAdMode, [] {});
}

void SoundMgr::LangSelect(int) {
    guarded("ClsSetting::LangSelect error=", [&] {
        if (dropLang == nullptr) throw std::runtime_error("dropLang is not set");
        if (dropLang->value() == ClsData::G_LangSelect) return;
        ClsData::G_LangSelect = dropLang->value();
        FileSettingSave();
    });
}

void SoundMgr::FileSettingSave() {
    static const std::string kLabel = "SoundMgr::FileSettingSave error=";
    guarded(kLabel, [&] {
        game::savewriter::write(game::settingsfile::path(),
                                AesEncryptor::Encrypt(game::settingsfile::formatLine(), ClsData::G_EncryptFlag) + "\n",
                                kLabel);
    });
}
