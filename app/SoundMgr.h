#pragma once
// Music and sound effects, and the option controls: toggles for music, effects, test mode and
// the no-adverts option, and the language drop-down. Every option change goes to ClsData and at
// once to the settings file. One instance.
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/SingleInstance.h"

namespace engine {
class Toggle;
class Dropdown;
}  // namespace engine

class SoundMgr : public engine::Component, public engine::SingleInstance<SoundMgr> {
public:
    // Set with the scene.
    engine::AudioClip Zorbel{"Zorbel"};
    engine::AudioClip NewScore{"NewScore"};
    engine::AudioSource* efxSource = nullptr;
    engine::AudioSource* musicSource = nullptr;
    engine::Toggle* toggleBGM = nullptr;
    engine::Toggle* toggleEffect = nullptr;
    engine::Toggle* toggleTest = nullptr;
    engine::Toggle* toggleNoAD = nullptr;
    engine::Dropdown* dropLang = nullptr;

    void awake() override;
    // Shows the loaded options on the controls and starts the music when it is on.
    void start() override;

    void StartBGM();
    void StopBGM();
    void PlayZorbel();
    void PlayNewScore();

    void BGMToggle(bool flag);
    void SoundEffToggle(bool flag);
    void TestModeToggle(bool flag);
    void NoADToggle(bool flag);
    void LangSelect(int index);

    void FileSettingSave();
    // Shows the stored options on the controls without notifying their handlers.
    void ShowOptions();
    // After the options changed behind the controls (a cloud load): the controls show them and
    // the music plays or stops to match.
    void ShowStoredOptions();

private:
    void bindControls();
};
