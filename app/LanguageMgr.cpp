#include "app/LanguageMgr.h"

#include <filesystem>
#include <string>

#include "app/GameMain.h"
#include "engine/Translation.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"

const char* languageCodeOf(int index) {
    switch (index) {
        case 1: return "ko";
        case 2: return "ja";
        case 3: return "zh_CN";
        default: return "en";
    }
}

std::string languageFolder() {
    std::error_code ec;
    const std::string data = app::findInstalledDataPath();
    if (!data.empty() && std::filesystem::is_directory(data + "/locale", ec)) return data + "/locale";
#ifdef LUMEN_LOCALE_BUILD_DIR
    return LUMEN_LOCALE_BUILD_DIR;  // a developer build, before it is installed
#else
    return data + "/locale";
#endif
}

void applyLanguage(int index, const std::string& folder) {
    const std::string code = languageCodeOf(index);
    if (code == "en") {
        engine::setLanguage(code, std::nullopt);
        return;
    }
    std::string error;
    auto catalogue = engine::Catalogue::load(folder + "/" + code + "/lumen.mo", error);
    if (!catalogue) {
        LogMgr::Error("LanguageMgr::applyLanguage error=", error);
        engine::setLanguage("en", std::nullopt);
        return;
    }
    engine::setLanguage(code, std::move(catalogue));
}

void LanguageMgr::awake() {
    if (folder.empty()) folder = languageFolder();
}

void LanguageMgr::update() {
    if (ClsData::G_LangSelect == shown_) return;
    shown_ = ClsData::G_LangSelect;
    applyLanguage(shown_, folder);
}

LanguageMgr::~LanguageMgr() { engine::setLanguage("en", std::nullopt); }
