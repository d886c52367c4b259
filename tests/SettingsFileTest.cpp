// The settings file: every reader condition and failure of the start-up load, the first start,
// and the writer's line.
#include <optional>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/TestSandbox.h"
#include "app/ClsStart.h"
#include "app/ObjectMgr.h"
#include "game/SettingsFile.h"
#include "app/SoundMgr.h"
#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    bool bgm, effect;
    int lang;
    bool test, noAd;
    int skin;
    friend bool operator==(const Options&, const Options&) = default;
};

Options current() {
    return {ClsData::G_SoundBgmFlag, ClsData::G_SoundEffectFlag, ClsData::G_LangSelect,
            ClsData::G_TestMode,     ClsData::G_NOAdMode,        ClsData::G_Skin};
}

void apply(const Options& o) {
    ClsData::G_SoundBgmFlag = o.bgm;
    ClsData::G_SoundEffectFlag = o.effect;
    ClsData::G_LangSelect = o.lang;
    ClsData::G_TestMode = o.test;
    ClsData::G_NOAdMode = o.noAd;
    ClsData::G_Skin = o.skin;
}

std::ostream& operator<<(std::ostream& os, const Options& o) {
    return os << "{bgm " << o.bgm << ", effect " << o.effect << ", lang " << o.lang << ", test " << o.test << ", noAd "
              << o.noAd << ", skin " << o.skin << "}";
}

// Values none of the cases would produce by accident, in place before the file is read.
constexpr Options kBefore{false, false, 3, true, true, 5};

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        ClsData::reset();
        root_ = testsupport::freshTempFolder("lumen-settings");
        fs::create_directories(root_ / "Data");
        sandbox_.emplace(root_, testsupport::TestSandbox::withKey("SettingsTestKey1"), console);
    }
    void TearDown() override {
        scene.reset();
        sandbox_.reset();
    }

    std::string settingsPath() const { return (root_ / "Data" / "csz4d17jugbmp0y7u8dazq.icfg").string(); }
    std::string errorLog() const {
        const std::string path = (root_ / "Data" / "ErrorLog.log").string();
        return engine::fileExists(path) ? engine::readWholeFile(path) : "";
    }

    void writeSettings(const std::vector<std::string>& plainLines) {
        std::string text;
        for (const std::string& line : plainLines) text += AesEncryptor::Encrypt(line, ClsData::G_EncryptFlag) + "\n";
        engine::writeFileAtomically(settingsPath(), text);
    }

    // The creation steps of the error log, the panel switcher and start-up (which reads the file).
    void create(engine::SystemLanguage language = engine::SystemLanguage::English) {
        engine::PlatformInfo info;
        info.persistentDataPath = root_.string();
        info.systemLanguage = language;
        scene = std::make_unique<engine::Scene>(info);
        engine::SceneObject& managers = scene->canvas().createChild("Managers");
        managers.createChild("LogMgr").addComponent<LogMgr>();
        objects = managers.createChild("ObjectMgr").addComponent<ObjectMgr>();
        soundSprite = managers.createChild("SoundClick").addComponent<engine::Sprite>("unset");
        objects->SprSound = soundSprite;
        managers.createChild("ClsStart").addComponent<ClsStart>();
        sound = managers.createChild("SoundMgr").addComponent<SoundMgr>();
        scene->begin();
    }

    std::unique_ptr<engine::Scene> scene;
    std::vector<std::string> console;
    ObjectMgr* objects = nullptr;
    SoundMgr* sound = nullptr;
    engine::Sprite* soundSprite = nullptr;

private:
    fs::path root_;
    std::optional<testsupport::TestSandbox> sandbox_;
};

struct ReadCase {
    const char* name;
    std::vector<std::string> lines;
    Options expected;
    bool fails;
};

class SettingsFileRead : public SettingsFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsFileRead, AppliesEachFieldUnderItsConditionAndStopsAtTheFirstBadOne) {
    const ReadCase& c = GetParam();
    writeSettings(c.lines);
    apply(kBefore);
    ClsData::G_FirstGame = true;
    create();
    EXPECT_EQ(current(), c.expected);
    EXPECT_FALSE(ClsData::G_FirstGame);
    const std::string log = errorLog();
    if (c.fails) {
        EXPECT_NE(log.find("::ClsStart::FileSettingLoad="), std::string::npos) << log;
        EXPECT_EQ(soundSprite->spriteName, "unset") << "the sound button is refreshed only after a full read";
    } else {
        EXPECT_EQ(log.find("FileSettingLoad"), std::string::npos) << log;
        EXPECT_EQ(soundSprite->spriteName, ClsData::G_SoundEffectFlag ? "Button_Common_BGM" : "Button_Common_BGM_NO");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileRead,
    testing::Values(ReadCase{"SevenCharacters", {"0110106"}, {false, true, 1, false, true, 6}, false},
                    ReadCase{"LastOfTwoLinesCounts", {"1111103", "0110106"}, {false, true, 1, false, true, 6}, false},
                    ReadCase{"SkinPastTheLastReadsAsZero", {"0110126"}, {false, true, 1, false, true, 0}, false},
                    ReadCase{"SkinJustPastTheLastReadsAsZero", {"0110107"}, {false, true, 1, false, true, 0}, false},
                    ReadCase{"MusicAlone", {"1"}, {true, false, 3, true, true, 5}, false},
                    ReadCase{"EmptyFile", {}, kBefore, true},
                    ReadCase{"SkinWithLeadingZero", {"0110100"}, {false, true, 1, false, true, 0}, false},
                    ReadCase{"SixCharacters", {"011010"}, {false, true, 1, false, true, 5}, true},
                    ReadCase{"FlagTwoReadsAsOff", {"2212204"}, {false, false, 1, false, false, 4}, false},
                    ReadCase{"LanguageNotADigit", {"11x0004"}, {true, true, 3, true, true, 5}, true},
                    ReadCase{"LanguageTheGameLacks", {"1140004"}, {true, true, 3, true, true, 5}, true},
                    ReadCase{"LanguageNine", {"0190004"}, {false, true, 3, true, true, 5}, true},
                    ReadCase{"SkinNotANumber", {"11000x4"}, {true, true, 0, false, false, 5}, true},
                    ReadCase{"EmptyLine", {""}, kBefore, true}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// What the file held is kept aside byte for byte before anything rewrites it; what could be read
// is written back; the player is told.
TEST_F(SettingsFile, AFileNotReadWholeIsKeptAsideAndWhatWasReadWrittenBack) {
    struct Case {
        const char* what;
        std::string content;
        Options expected;
        bool writtenBack;
    };
    const Case cases[] = {
        {"a line the cipher rejects", "not a cipher line\n", kBefore, false},
        {"a good line then a bad one",
         AesEncryptor::Encrypt("0110103", ClsData::G_EncryptFlag) + "\nnot a cipher line\n",
         {false, true, 1, false, true, 3},
         true},
        {"a field that cannot be read",
         AesEncryptor::Encrypt("11x0004", ClsData::G_EncryptFlag) + "\n",
         {true, true, 3, true, true, 5},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.reset();
        ClsData::reset();
        for (const auto& entry : fs::directory_iterator(fs::path(settingsPath()).parent_path()))
            fs::remove(entry.path());
        engine::writeFileAtomically(settingsPath(), c.content);
        apply(kBefore);
        create();
        EXPECT_EQ(current(), c.expected);
        EXPECT_NE(errorLog().find("ClsStart::FileSettingLoad="), std::string::npos);
        EXPECT_TRUE(ClsData::G_SaveDataUnreadable);
        std::vector<std::string> aside;
        for (const auto& entry : fs::directory_iterator(fs::path(settingsPath()).parent_path()))
            if (entry.path().filename().string().starts_with("csz4d17jugbmp0y7u8dazq.icfg.unreadable-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(engine::readWholeFile(aside[0]), c.content);
        ASSERT_EQ(engine::fileExists(settingsPath()), c.writtenBack);
        if (c.writtenBack) {
            const auto lines = engine::splitLines(engine::readWholeFile(settingsPath()));
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(AesEncryptor::DecryptString(lines[0], ClsData::G_EncryptFlag), game::settingsfile::formatLine());
        }
    }
}

TEST_F(SettingsFile, AFileLargerThanItsFormatIsKeptAsideUnread) {
    engine::writeFileAtomically(settingsPath(), std::string(game::settingsfile::kMaxFileBytes + 1, 'A'));
    apply(kBefore);
    create();
    EXPECT_EQ(current(), kBefore);
    EXPECT_NE(errorLog().find("more than the 1024 its format holds"), std::string::npos) << errorLog();
    EXPECT_FALSE(engine::fileExists(settingsPath()));
    EXPECT_TRUE(ClsData::G_SaveDataUnreadable);
}

TEST_F(SettingsFile, DataFolderThatCannotBeMadeLeavesTheInitialOptions) {
    engine::PlatformInfo info;
    const std::string blocker = settingsPath() + ".file";
    engine::writeFileAtomically(blocker, "not a folder");
    info.persistentDataPath = blocker;  // "/Data" cannot be made under a file
    scene = std::make_unique<engine::Scene>(info);
    scene->canvas().createChild("ClsStart").addComponent<ClsStart>();
    apply(kBefore);
    scene->begin();
    scene->step(1.0 / 60);
    EXPECT_EQ(current(), kBefore) << "the settings were never read";
    EXPECT_FALSE(ClsData::G_FirstGame);
}

TEST_F(SettingsFile, PlainLineWithTheCipherSwitchedOffIsWrittenAndReadAsIs) {
    ClsData::G_EncryptFlag = false;
    engine::writeFileAtomically(settingsPath(), "0110103\n");
    create();
    EXPECT_EQ(current(), (Options{false, true, 1, false, true, 3}));
    ClsData::G_Skin = 6;
    sound->FileSettingSave();
    EXPECT_EQ(engine::readWholeFile(settingsPath()), "0110106\n");
}

struct LanguageCase {
    const char* name;
    engine::SystemLanguage language;
    int index;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name << " gives language " << c.index; }

class SettingsFirstStart : public SettingsFile, public testing::WithParamInterface<LanguageCase> {};

TEST_P(SettingsFirstStart, ChoosesTheLanguageAndWritesNothing) {
    apply(kBefore);
    create(GetParam().language);
    EXPECT_TRUE(ClsData::G_FirstGame);
    EXPECT_TRUE(ClsData::G_SoundBgmFlag);
    EXPECT_TRUE(ClsData::G_SoundEffectFlag);
    EXPECT_EQ(ClsData::G_LangSelect, GetParam().index);
    EXPECT_FALSE(engine::fileExists(settingsPath()));
    EXPECT_EQ(ClsData::G_RootPAthpersistentDataPath, scene->platform().info.persistentDataPath + "/Data");
    EXPECT_EQ(scene->platform().targetFrameRate, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SettingsFirstStart,
    testing::Values(LanguageCase{"Korean", engine::SystemLanguage::Korean, 1},
                    LanguageCase{"Japanese", engine::SystemLanguage::Japanese, 2},
                    LanguageCase{"Chinese", engine::SystemLanguage::Chinese, 3},
                    LanguageCase{"ChineseSimplified", engine::SystemLanguage::ChineseSimplified, 0},
                    LanguageCase{"ChineseTraditional", engine::SystemLanguage::ChineseTraditional, 0},
                    LanguageCase{"English", engine::SystemLanguage::English, 0}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST_F(SettingsFile, WriterPutsOneCipherLineOfSevenCharacters) {
    create();
    struct Case {
        Options options;
        const char* plain;
    };
    for (const Case& c :
         {Case{{true, true, 0, false, false, 6}, "1100006"}, Case{{false, true, 2, true, false, 10}, "0121010"},
          Case{{true, false, 3, false, true, 4}, "1030104"}}) {
        apply(c.options);
        sound->FileSettingSave();
        const std::vector<std::string> lines = engine::splitLines(engine::readWholeFile(settingsPath()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0], c.plain) << "the line is enciphered";
        EXPECT_EQ(AesEncryptor::DecryptString(lines[0], ClsData::G_EncryptFlag), c.plain);
        EXPECT_EQ(engine::readWholeFile(settingsPath()).back(), '\n');
    }
}

TEST_F(SettingsFile, WrittenOptionsAreReadBackByTheNextStart) {
    create();
    const Options chosen{false, true, 2, true, true, 3};
    apply(chosen);
    sound->FileSettingSave();
    scene.reset();
    ClsData::reset();
    create();
    EXPECT_EQ(current(), chosen);
}

TEST_F(SettingsFile, FailedWriteLogsAndKeepsTheOldFileAndTheOptions) {
    create();
    writeSettings({"1100004"});
    const std::string before = engine::readWholeFile(settingsPath());
    ClsData::G_RootPAthpersistentDataPath += "/missing-folder";
    ClsData::G_Skin = 2;
    sound->FileSettingSave();
    EXPECT_EQ(ClsData::G_Skin, 2);
    EXPECT_EQ(engine::readWholeFile(settingsPath()), before);
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2].rfind("SoundMgr::FileSettingSave error=", 0), 0u);
}

}  // namespace
