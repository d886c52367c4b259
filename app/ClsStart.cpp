#include "app/ClsStart.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include <dirent.h>
#include <sys/stat.h>

#include "app/ObjectMgr.h"
#include "game/SettingsFile.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "game/SaveDamage.h"
#include "game/SaveWriter.h"
#include "persist/AesEncryptor.h"

namespace {

// Group and other lose every permission on the folder and its files; the owner's stay as they
// are, so a file found with none keeps its data and fails to read with a clear error.
void keepToOwner(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0 &&
        (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
        ::chmod(path.c_str(), info.st_mode & 07700);
}

void keepFilesToOwner(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") keepToOwner(folder + "/" + name);
    }
    ::closedir(dir);
}

// Creates each missing folder along path private to its owner, as the folders a program makes
// for its user's data should be; a folder that exists keeps its mode.
void createPrivateFolders(const std::filesystem::path& path) {
    std::filesystem::path built;
    for (const std::filesystem::path& part : path) {
        built /= part;
        if (part.empty() || std::filesystem::exists(built)) continue;
        if (::mkdir(built.c_str(), ClsStart::kDataFolderMode) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + built.string() + ": " + std::strerror(errno));
    }
}

}  // namespace

std::string ClsStart::PrepareDataFolder(const std::string& persistentDataPath) {
    const std::string folder = persistentDataPath + "/Data";
    createPrivateFolders(persistentDataPath);
    if (::mkdir(folder.c_str(), kDataFolderMode) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
    if (!std::filesystem::is_directory(folder)) throw std::runtime_error(folder + " is not a folder");
    keepToOwner(folder);
    return folder;
}

std::string ClsStart::CheckStartUp(const engine::PlatformInfo& info, std::shared_ptr<engine::FolderLock>& lock) {
    const persist::BuildConfig& config = persist::BuildConfig::current();
    if (const std::string problem = AesEncryptor::keyTextProblem(config.cipherKeyText); !problem.empty())
        return "the key text (cipher.key in " +
               (config.sourceFile.empty() ? std::string("the configuration") : config.sourceFile) + ") " + problem +
               "; the game does not start with it";
    try {
        std::string error;
        lock = engine::FolderLock::acquire(PrepareDataFolder(info.persistentDataPath), error);
        if (!lock) return "Lumen is already running (" + error + ")";
    } catch (const std::exception& e) {
        return std::string("the data folder cannot be prepared: ") + e.what();
    }
    return {};
}

void ClsStart::awake() {
    // Nothing is caught here: without its data folder the game keeps the initial options.
    engine::Platform& platform = scene().platform();
    platform.targetFrameRate = 60;
    ClsData::G_RootPAthpersistentDataPath = PrepareDataFolder(platform.info.persistentDataPath);
    std::string error;
    lock_ = engine::FolderLock::acquire(ClsData::G_RootPAthpersistentDataPath, error);
    if (!lock_) {
        // Another game writes here: touch nothing and stop.
        engine::consoleLog("Lumen is already running (" + error + ")");
        platform.quit();
        return;
    }
    // No writer of this folder is at work now, so any temporary file is a killed save's.
    engine::removeTemporaryFiles(ClsData::G_RootPAthpersistentDataPath);
    keepFilesToOwner(ClsData::G_RootPAthpersistentDataPath);
    ClsData::G_RootPAthdataPath = "jar:file://" + platform.info.dataPath + "!/assets/";
    FileSettingLoad();
}

void ClsStart::start() {
    guarded("ClsStart::Start Error=", [&] {
        const engine::PlatformInfo& info = scene().platform().info;
        // A zero width gives an infinite or undefined ratio, which no band fits.
        const double ratio = static_cast<double>(info.screenHeight) / static_cast<double>(info.screenWidth);
        if (ObjectMgr* panels = ObjectMgr::instance) {
            panels->ScreenSet(ratio);
            panels->SetObjectEnabled(ObjectMgr::kLogo, true);
            panels->SetObjectEnabled(ObjectMgr::kStart, true);
            panels->SetObjectEnabled(ObjectMgr::kMain, true);
            panels->SetObjectEnabled(ObjectMgr::kList, true);
            panels->SetObjectEnabled(ObjectMgr::kPlay, true);
            panels->SetObjectEnabled(ObjectMgr::kStarScore, false);
        }
        invoke("GameLogoClick", logoSeconds, [this] { GameLogoClick(); });
    });
}

void ClsStart::GameLogoClick() {
    guarded("ClsStart::GameLogoClick Error=", [&] {
        if (ObjectMgr* panels = ObjectMgr::instance) {
            panels->SetObjectEnabled(ObjectMgr::kLogo, false);
            panels->StartShowText();
        }
        ClsData::G_MenuLevel = menulevel::kMenu;
    });
}

void ClsStart::FileSettingLoad() {
    static const std::string kLabel = "ClsStart::FileSettingLoad=";
    guarded(kLabel, [&] {
        const std::string path = game::settingsfile::path();
        const game::savedamage::SaveFileBytes file =
            game::savedamage::readSaveFile(path, game::settingsfile::kMaxFileBytes);
        if (file.state == game::savedamage::SaveFileBytes::State::Missing) {
            ClsData::G_SoundEffectFlag = true;
            ClsData::G_SoundBgmFlag = true;
            ClsData::G_FirstGame = true;
            ClsData::G_LangSelect = languageIndexFor(scene().platform().info.systemLanguage);
            return;
        }
        ClsData::G_FirstGame = false;
        if (file.state == game::savedamage::SaveFileBytes::State::Unreadable) {
            game::savedamage::keepAside(path, kLabel, file.error);
            return;
        }
        // Every line is deciphered; the last one that deciphers is the settings text.
        const game::settingsfile::SettingsContent content = game::settingsfile::readSettingsText(file.bytes);
        std::string fault = content.whole() ? ""
                                            : std::to_string(content.refusedLines) + " line(s) of " + path +
                                                  " could not be read, first " + content.firstFault;
        try {
            game::settingsfile::applyText(content.text);
        } catch (const std::exception& e) {
            fault = fault.empty() ? e.what() : fault + "; " + e.what();
        }
        if (fault.empty()) {
            if (ObjectMgr* panels = ObjectMgr::instance) panels->SetSoundSpr();
            return;
        }
        if (file.bytes.empty()) {
            LogMgr::Error(kLabel, fault);  // an empty file holds nothing to keep
            return;
        }
        // What was read is written back once the damaged file is safe aside.
        if (game::savedamage::keepAside(path, kLabel, fault) && !content.text.empty())
            game::savewriter::write(
                path, AesEncryptor::Encrypt(game::settingsfile::formatLine(), ClsData::G_EncryptFlag) + "\n", kLabel);
    });
}

int ClsStart::languageIndexFor(engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Korean: return 1;
        case engine::SystemLanguage::Japanese: return 2;
        case engine::SystemLanguage::Chinese: return 3;  // not the simplified or traditional values
        default: return 0;
    }
}
