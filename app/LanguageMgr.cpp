#include "app/LanguageMgr.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PopUPMgr.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#ifndef LUMEN_WEB
#include "engine/sdl/FontLibrary.h"
#endif
#include "game/ClsData.h"
#include "game/LogMgr.h"

namespace {

struct LanguageNames {
    const char* catalogue;  // the folder of its lumen.mo
    const char* own;
    const char* english;
    const char* faceLanguage;  // fontconfig's name of the language; "" for the Latin face
};
constexpr std::array<LanguageNames, 4> kNames{{{"en", "English", "English", ""},
                                               {"ko", "한국어", "Korean", "ko"},
                                               {"ja", "日本語", "Japanese", "ja"},
                                               {"zh_CN", "中文", "Chinese", "zh-cn"}}};

const LanguageNames& namesOf(int index) {
    return kNames[index >= 0 && index < static_cast<int>(kNames.size()) ? static_cast<std::size_t>(index) : 0];
}

}  // namespace

const char* languageCodeOf(int index) { return namesOf(index).catalogue; }

std::string languageFolder(const std::string& data) {
    std::error_code ec;
    if (!data.empty() && std::filesystem::is_directory(data + "/locale", ec)) return data + "/locale";
#ifdef LUMEN_LOCALE_BUILD_DIR
    return LUMEN_LOCALE_BUILD_DIR;  // a developer build, before it is installed
#else
    return data + "/locale";
#endif
}

void applyLanguage(engine::Language& shown, int index, const std::string& folder) {
    const std::string code = languageCodeOf(index);
    if (code == "en") {
        shown.set(code, std::nullopt);
        return;
    }
    std::string error;
    auto catalogue = engine::Catalogue::load(folder + "/" + code + "/lumen.mo", error);
    if (!catalogue) {
        LogMgr::Error("LanguageMgr::applyLanguage error=", error);
        shown.set("en", std::nullopt);
        return;
    }
    shown.set(code, std::move(catalogue));
}

bool languageHasFace(int index) {
    const LanguageNames& names = namesOf(index);
    if (*names.faceLanguage == '\0') return true;
#ifdef LUMEN_WEB
    return true;  // the browser draws every script with the faces of the system it runs on
#else
    // The installed fonts do not change while the game runs; asking fontconfig takes a while.
    static std::array<std::optional<bool>, kNames.size()> known;
    std::optional<bool>& has = known[static_cast<std::size_t>(&names - kNames.data())];
    if (!has) has = !engine::sdl::findFontFace({}, names.faceLanguage, false).path.empty();
    return *has;
#endif
}

std::string languageChoiceName(int index) {
    return languageHasFace(index) ? namesOf(index).own : namesOf(index).english;
}

void LanguageMgr::awake() {
    if (folder.empty()) folder = languageFolder(scene().platform().info.dataPath);
}

void LanguageMgr::update() {
    if (ClsData::G_LangSelect != shown_) {
        shown_ = ClsData::G_LangSelect;
        if (languageHasFace(shown_)) {
            applyLanguage(scene().language(), shown_, folder);
        } else {
            engine::consoleLog(std::string("lumen: no font covers ") + namesOf(shown_).english +
                               " (install fonts-noto-cjk); the texts are shown in English");
            applyLanguage(scene().language(), 0, folder);
            if (!noticeShown_) faceMissing_ = shown_;
        }
    }
    if (faceMissing_ != 0) showNoFaceNotice();
}

void LanguageMgr::showNoFaceNotice() {
    PopUPMgr* popups = PopUPMgr::instance;
    // Not over the logo or a loading card, nor over another notice.
    if (popups == nullptr || ClsData::G_MenuLevel == menulevel::kLogo || ClsData::G_PopUpFlag2 ||
        ClsData::G_SaveDataUnreadable || (popups->SprDataNotice != nullptr && popups->SprDataNotice->activeSelf()))
        return;
    const std::string language = namesOf(faceMissing_).english;
    popups->ShowDataNotice(kNoFaceTitle, "No installed font can show " + language +
                                             ", so the game is in English. Install fonts-noto-cjk to play in " +
                                             language + ".");
    faceMissing_ = 0;
    noticeShown_ = true;
}
