#pragma once
// Start-up: fixes the frame rate, prepares the data folder and loads the settings file when the
// scene is created; fits and shows the first panels when it starts, and leaves the logo for the
// start screen two seconds later. No single instance: only the engine drives it.
#include <string>

#include "engine/Component.h"
#include "engine/Platform.h"

class ClsStart : public engine::Component {
public:
    double logoSeconds = 2.0;  // the logo's time on screen; the command line may set 0

    void awake() override;  // creation step
    void start() override;  // start step

    // Hides the logo, starts the blinking start text and enters the main-menu level.
    void GameLogoClick();
    // Reads the settings file into ClsData (or chooses first-start values when there is none).
    void FileSettingLoad();

    // Language index stored for a device language: Korean 1, Japanese 2, Chinese 3, others 0.
    static int languageIndexFor(engine::SystemLanguage language);
};
