// The cloud save and load flows of GameGoogleManager over the local game-services account.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ParamNames.h"
#include "ServicesFixture.h"
#include "game/SettingsFile.h"
#include "persist/EndlessFile.h"
#include "services/CloudPieces.h"
#include "services/ProgressOwner.h"
#include "services/CloudSlots.h"
#include "services/LocalAccountStore.h"
#include "persist/StageListFile.h"

namespace {

using namespace servicestest;
using services::ServiceFault;
using services::ServiceFaults;

// The saved games of the cloud copy, in the order both flows handle them.
const std::string kSlotEndless = "upl8wse9ds3sfsd2.icfg";
const std::string kSlotSettings = "csz4d17jugbmp0y7u8dazq.icfg";
const std::string kSlotStagesS = "SSwpqa9l3zsd1d1xsd9g0vfxS.icfg";
const std::string kSlotStagesB = "BBwpqa9l3zsd1d1xsd9g0vfxB.icfg";
const std::vector<std::string> kSlots{kSlotEndless, kSlotSettings, kSlotStagesS, kSlotStagesB};

TEST(CloudSlots, AreNamedAfterTheLocalFilesTheyCopy) {
    std::vector<std::string> names;
    for (const services::CloudSlot& slot : services::cloudSlots()) names.push_back(slot.name);
    EXPECT_EQ(names, kSlots);
}

class CloudFlow : public ServicesScene {
protected:
    // The progress a save sends: endless best 12345; music off, effects on, test mode on,
    // adverts off, language 1, skin 3; S stages 0-2 played and 3 open; B stages 0-1 played.
    void writeProgress() {
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(12345), ClsData::G_EncryptFlag) + "\n");
        ClsData::G_SoundBgmFlag = false;
        ClsData::G_SoundEffectFlag = true;
        ClsData::G_TestMode = true;
        ClsData::G_NOAdMode = true;
        ClsData::G_LangSelect = 1;
        ClsData::G_Skin = 3;
        SoundMgr::instance->FileSettingSave();
        giveThresholds();
        auto& s = BeadListData::G_StageListS;
        s[0].score = 320, s[0].lockflag = true;
        s[1].score = 150, s[1].lockflag = true;
        s[2].score = 210, s[2].lockflag = true;
        s[3].lockflag = true;
        auto& b = BeadListData::G_StageListB;
        b[0].beadclearcount = 250, b[0].lockflag = true;
        b[1].beadclearcount = 99, b[1].lockflag = true;
    }

    // Local state unlike the saved progress, as after reinstalling on another device.
    void forgetProgress() {
        fs::remove_all(ClsData::G_RootPAthpersistentDataPath);
        fs::create_directories(ClsData::G_RootPAthpersistentDataPath);
        resetStageTables();
        giveThresholds();
        ClsData::G_EndlessHCurrScore = 7;
        ClsData::G_SoundBgmFlag = true;
        ClsData::G_SoundEffectFlag = false;
        ClsData::G_TestMode = false;
        ClsData::G_NOAdMode = false;
        ClsData::G_LangSelect = 2;
        ClsData::G_Skin = 6;
        ClsData::G_CurrStarS = ClsData::G_CurrStarB = 0;
    }

    void save() {
        online_->SaveToCloudStart();
        finishFlow();
    }
    void load() {
        online_->LoadFromCloudStart();
        finishFlow();
    }

    int versionsOf(const std::string& slot) { return account().store().versionCount(slot); }
    std::string slotText(const std::string& slot) {
        const auto data = account().store().openSlot(slot).data;
        return std::string(data.begin(), data.end());
    }

public:
    // Replaces what a slot holds, as another device (or a damaged upload) would.
    void overwriteSlot(const std::string& slot, const std::string& text) {
        services::LocalAccountStore& store = account().store();
        const auto current = store.openSlot(slot);
        store.commitSlot(slot, current.revision, services::utf8Bytes(text), "elsewhere", current.playedMs + 1);
    }

protected:
    bool endlessApplied() const { return ClsData::G_EndlessHCurrScore == 12345; }
    bool settingsApplied() const { return !ClsData::G_SoundBgmFlag && ClsData::G_NOAdMode; }
    bool stagesSApplied() const { return BeadListData::G_StageListS[0].score == 320; }
    bool stagesBApplied() const { return BeadListData::G_StageListB[0].beadclearcount == 250; }
    std::vector<bool> applied() const {
        return {endlessApplied(), settingsApplied(), stagesSApplied(), stagesBApplied()};
    }

    // Other progress in the local files, as a device that played on its own.
    void writeOtherLocalProgress() {
        forgetProgress();
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(7), ClsData::G_EncryptFlag) + "\n");
        SoundMgr::instance->FileSettingSave();
        for (const bool setS : {true, false}) {
            std::string content;
            for (int i = 0; i < 500; ++i)
                content +=
                    AesEncryptor::Encrypt(persist::formatStageListLine(i, BeadListData1(i == 0 ? 5 : 0, 0, i == 0, 0)),
                                          ClsData::G_EncryptFlag) +
                    "\n";
            engine::writeFileAtomically(BeadListMgr::StageListFilePath(setS, 1), content);
        }
    }

    // Every file of the data folder but the error log, with its bytes.
    std::map<std::string, std::string> dataFolderFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(ClsData::G_RootPAthpersistentDataPath)) {
            if (!entry.is_regular_file() || entry.path().filename() == "ErrorLog.log") continue;
            files[entry.path().string()] = engine::readWholeFile(entry.path().string());
        }
        return files;
    }

    std::string errorLog() const {
        const std::string path = dataFile("/ErrorLog.log");
        return engine::fileExists(path) ? engine::readWholeFile(path) : std::string();
    }
};

TEST_F(CloudFlow, SaveThenLoadRestoresProgressAndOptionsAndRewritesTheFiles) {
    startSignedIn();
    writeProgress();
    save();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_FALSE(shown("SprCloudSaveLoading"));
    EXPECT_EQ(slotText(kSlotEndless), "000000012345");
    EXPECT_EQ(slotText(kSlotSettings), "0111103");
    EXPECT_EQ(slotText(kSlotStagesS),
              "000000000000000003201 000010000000000001501 000020000000000002101 000030000000000000001 ");
    EXPECT_EQ(slotText(kSlotStagesB), "000000025000000000001 000010009900000000001 ");

    forgetProgress();
    load();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_FALSE(shown("SprCloudLoadMsg"));
    EXPECT_FALSE(shown("SprCloudLoadLoading"));
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 12345);
    EXPECT_FALSE(ClsData::G_SoundBgmFlag);
    EXPECT_TRUE(ClsData::G_SoundEffectFlag);
    EXPECT_TRUE(ClsData::G_TestMode);
    EXPECT_TRUE(ClsData::G_NOAdMode);
    EXPECT_EQ(ClsData::G_LangSelect, 2);  // language and skin stay local
    EXPECT_EQ(ClsData::G_Skin, 6);
    EXPECT_EQ(BeadListData::G_StageListS[2].score, 210);
    EXPECT_EQ(BeadListData::G_StageListS[0].starcnt, 3);
    EXPECT_TRUE(BeadListData::G_StageListS[3].lockflag);
    EXPECT_FALSE(BeadListData::G_StageListS[4].lockflag);
    EXPECT_EQ(ClsData::G_CurrStarS, 3 + 1 + 2);
    EXPECT_EQ(ClsData::G_CurrStarB, 2);
    EXPECT_EQ(ClsData::G_LockStageS, 3);
    EXPECT_EQ(ClsData::G_LockStageB, 1);

    EXPECT_EQ(plainLineOf(persist::endlessfile::kFileName), "000000012345");
    EXPECT_EQ(plainLineOf(game::settingsfile::kFileName), "0121106");
    const auto sLines = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1)));
    ASSERT_EQ(sLines.size(), 500u);
    EXPECT_EQ(AesEncryptor::DecryptString(sLines[2], ClsData::G_EncryptFlag), "000020000000000002101");
    EXPECT_EQ(AesEncryptor::DecryptString(sLines[499], ClsData::G_EncryptFlag), "004990000000000000000");
    EXPECT_TRUE(engine::fileExists(BeadListMgr::StageListFilePath(false, 1)));
    EXPECT_FALSE(engine::fileExists(BeadListMgr::StageListFilePath(true, 2)));
}

// Settings the account holds already are not written again by a save: the slot keeps the time they
// came with from their device, so a device whose settings changed after that still finds its own
// newer when it loads, however many saves of other devices came between.
TEST_F(CloudFlow, ASaveLeavesTheAccountsNewerSettingsWithTheirTime) {
    startSignedIn();
    writeProgress();
    save();
    overwriteSlot(kSlotSettings, "1011102");  // another device's, newer than this device's file
    fs::last_write_time(dataFile(game::settingsfile::kFileName),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto revision = account().store().openSlot(kSlotSettings).revision;
    BeadListData::G_StageListS[4].score = 90;  // a new result, so the save writes
    BeadListData::G_StageListS[4].lockflag = true;
    save();
    EXPECT_EQ(online_->cloudFlow().outcome(), services::CloudOutcome::Saved);
    EXPECT_NE(slotText(kSlotStagesS).find("000040000000000000901"), std::string::npos);
    EXPECT_EQ(slotText(kSlotSettings), "1011102");
    EXPECT_EQ(account().store().openSlot(kSlotSettings).revision, revision)
        << "the slot, and its time, as the other device left them";
}

TEST_F(CloudFlow, SaveWithoutEndlessAndSettingsFilesWritesOnlyTheStageSlots) {
    startSignedIn();
    const int openedBefore = account().stats().slotsOpened;  // the sign-in looks for a save to offer
    save();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(versionsOf(kSlotEndless), 0);
    EXPECT_EQ(versionsOf(kSlotSettings), 0);
    EXPECT_EQ(slotText(kSlotStagesS), "000000000000000000001 ");
    EXPECT_EQ(versionsOf(kSlotStagesB), 1);
    // Every slot is read to merge into, also those this installation has nothing for.
    EXPECT_EQ(account().stats().slotsOpened - openedBefore, 4);
}

TEST_F(CloudFlow, ASetWithNoStageReachedSendsNothingForItsSlot) {
    startSignedIn();
    BeadListData::G_StageListB[0].lockflag = false;
    save();
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(versionsOf(kSlotStagesS), 1);
    EXPECT_EQ(versionsOf(kSlotStagesB), 0);
}

// An account that never saved has nothing to load, and the message says so (not "try again later").
TEST_F(CloudFlow, LoadingWhenNoSlotWasEverWrittenSaysThereIsNoCloudSaveAndAppliesNothing) {
    startSignedIn();
    forgetProgress();
    load();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    EXPECT_FALSE(shown("SprCloudLoadLoading"));
    EXPECT_EQ(popupLabel("SprCloudLoadMsg", "Title"), "No Cloud Save Yet");
    EXPECT_EQ(popupLabel("SprCloudLoadMsg", "Message"),
              "This account has no cloud save yet. Save on any device to make one.");
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 7);
    EXPECT_EQ(account().stats().slotsRead, 4);
    EXPECT_TRUE(dataFolderFiles().empty());
    EXPECT_EQ(errorLog(), "");
}

// A save that fails at any slot leaves the cloud with the complete previous save.
struct SlotFailure {
    ServiceFault fault;
    int slot;
};

void PrintTo(const SlotFailure& c, std::ostream* os) {
    *os << ServiceFaults::name(c.fault) << " fails at slot " << c.slot;
}

std::string slotFailureName(const testing::TestParamInfo<SlotFailure>& info) {
    return paramnames::fromText(ServiceFaults::name(info.param.fault)) + "AtSlot" + std::to_string(info.param.slot);
}

class CloudSaveFailure : public CloudFlow, public testing::WithParamInterface<SlotFailure> {};

TEST_P(CloudSaveFailure, LeavesTheWholePreviousSaveAndShowsTheMessage) {
    startSignedIn();
    writeProgress();
    save();
    std::vector<std::string> previous;
    for (const std::string& slot : kSlots) previous.push_back(slotText(slot));

    engine::writeFileAtomically(
        dataFile(persist::endlessfile::kFileName),
        AesEncryptor::Encrypt(persist::endlessfile::formatBest(999999), ClsData::G_EncryptFlag) + "\n");
    ClsData::G_SoundBgmFlag = true;
    SoundMgr::instance->FileSettingSave();
    BeadListData::G_StageListS[0].score = 330;
    BeadListData::G_StageListB[0].beadclearcount = 290;
    ServiceFaults::failNext(GetParam().fault, GetParam().slot - 1);
    save();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudSaveMsg"));
    EXPECT_FALSE(shown("SprCloudSaveLoading"));
    EXPECT_FALSE(ClsData::G_PopUpFlag2);
    for (std::size_t k = 0; k < kSlots.size(); ++k) {
        EXPECT_EQ(slotText(kSlots[k]), previous[k]) << kSlots[k];
        EXPECT_EQ(versionsOf(kSlots[k]), 1) << kSlots[k];
    }
    // The next press starts a fresh save, and it sends everything.
    save();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(slotText(kSlotEndless), "000000999999");
    EXPECT_EQ(slotText(kSlotSettings), "1111103");
    EXPECT_EQ(slotText(kSlotStagesS).substr(0, 21), "000000000000000003301");
    EXPECT_EQ(slotText(kSlotStagesB).substr(0, 21), "000000029000000000001");
}

INSTANTIATE_TEST_SUITE_P(EachSlot, CloudSaveFailure,
                         testing::Values(SlotFailure{ServiceFault::Open, 1}, SlotFailure{ServiceFault::Open, 2},
                                         SlotFailure{ServiceFault::Open, 3}, SlotFailure{ServiceFault::Open, 4},
                                         SlotFailure{ServiceFault::Commit, 1}, SlotFailure{ServiceFault::Commit, 2},
                                         SlotFailure{ServiceFault::Commit, 3}, SlotFailure{ServiceFault::Commit, 4}),
                         slotFailureName);

// A load that meets a fault anywhere applies nothing: every local file keeps its bytes and the
// state in memory stays the local one.
struct LoadFault {
    const char* name;
    std::function<void(CloudFlow&)> arm;  // after the save, before the load
    const char* logLabel;                 // the line the fault leaves in the error log; "" for none
};

class CloudLoadFault : public CloudFlow, public testing::WithParamInterface<LoadFault> {
public:
    static LoadFault serviceFault(ServiceFault fault, int slot) {
        return {nullptr, [fault, slot](CloudFlow&) { ServiceFaults::failNext(fault, slot - 1); }, ""};
    }
    static LoadFault badPiece(const char* name, int slot, std::string text, const char* label) {
        return {name,
                [slot, text](CloudFlow& test) { test.overwriteSlot(kSlots[static_cast<std::size_t>(slot - 1)], text); },
                label};
    }
};

TEST_P(CloudLoadFault, LeavesEveryLocalFileByteIdentical) {
    startSignedIn();
    writeProgress();
    save();
    writeOtherLocalProgress();
    GetParam().arm(*this);
    const auto files = dataFolderFiles();
    ASSERT_EQ(files.size(), 4u);
    load();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    EXPECT_FALSE(shown("SprCloudLoadLoading"));
    EXPECT_EQ(applied(), std::vector<bool>(4, false));
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 7);
    EXPECT_TRUE(ClsData::G_SoundBgmFlag);
    EXPECT_EQ(dataFolderFiles(), files);
    EXPECT_NE(errorLog().find(GetParam().logLabel), std::string::npos) << errorLog();
}

INSTANTIATE_TEST_SUITE_P(
    EachSlot, CloudLoadFault,
    testing::Values(
        CloudLoadFault::serviceFault(ServiceFault::Open, 1), CloudLoadFault::serviceFault(ServiceFault::Open, 2),
        CloudLoadFault::serviceFault(ServiceFault::Open, 3), CloudLoadFault::serviceFault(ServiceFault::Open, 4),
        CloudLoadFault::serviceFault(ServiceFault::Read, 1), CloudLoadFault::serviceFault(ServiceFault::Read, 2),
        CloudLoadFault::serviceFault(ServiceFault::Read, 3), CloudLoadFault::serviceFault(ServiceFault::Read, 4),
        CloudLoadFault::badPiece("EndlessShort", 1, "12345", "GameGoogleManager::OnSavedGameDataRead Error="),
        CloudLoadFault::badPiece("EndlessNotANumber", 1, "00000000abcd",
                                 "GameGoogleManager::OnSavedGameDataRead Error="),
        CloudLoadFault::badPiece("EndlessNegative", 1, "-00000000001", "GameGoogleManager::OnSavedGameDataRead Error="),
        CloudLoadFault::badPiece("SettingsShort", 2, "0111", "GameGoogleManager::OnSavedGameDataRead Error="),
        CloudLoadFault::badPiece("StagesSecondRecordDamaged", 3, "000000000000000003201 0000100000000000x1501 ",
                                 "GameGoogleManager::FileBeadStageSListCloudToGame="),
        CloudLoadFault::badPiece("StagesScoreOutOfRange", 3, "000000000099999999991 ",
                                 "GameGoogleManager::FileBeadStageSListCloudToGame="),
        CloudLoadFault::badPiece("StagesNotUtf8", 3, std::string("\xff\xfe", 2),
                                 "GameGoogleManager::FileBeadStageSListCloudToGame="),
        CloudLoadFault::badPiece("StagesCopiedRecord", 3, "000000000000000003201 000000000000000003201 ",
                                 "GameGoogleManager::FileBeadStageSListCloudToGame="),
        CloudLoadFault::badPiece("StagesOnlySpaces", 3, "   ", "GameGoogleManager::FileBeadStageSListCloudToGame="),
        CloudLoadFault::badPiece("StagesBIndexPastTheSet", 4, "000000025000000000001 020000000100000000001 ",
                                 "GameGoogleManager::FileBeadStageBListCloudToGame="),
        CloudLoadFault::badPiece("StagesBShortRecord", 4, "0000000250000000001 ",
                                 "GameGoogleManager::FileBeadStageBListCloudToGame="),
        // The last file of the load cannot be written: a folder stands where it would be staged.
        LoadFault{"StageFileUnwritable",
                  [](CloudFlow&) { fs::create_directory(BeadListMgr::StageListFilePath(false, 1) + ".tmp-cloud"); },
                  "BeadListMgr::BeadStageListSave error="}),
    [](const testing::TestParamInfo<LoadFault>& info) {
        if (info.param.name != nullptr) return std::string(info.param.name);
        return std::string(info.index < 4 ? "Open" : "Read") + std::to_string(info.index % 4 + 1);
    });

// Saving with and without the endless and settings files, then loading on a fresh data folder,
// restores everything that was saved and leaves the rest local.
struct SavedFiles {
    bool endless;
    bool settings;
};

class CloudSavedFiles : public CloudFlow, public testing::WithParamInterface<SavedFiles> {};

TEST_P(CloudSavedFiles, ALoadOnAFreshDataFolderRestoresWhatWasSaved) {
    const SavedFiles with = GetParam();
    startSignedIn();
    writeProgress();
    if (!with.endless) fs::remove(dataFile(persist::endlessfile::kFileName));
    if (!with.settings) fs::remove(dataFile(game::settingsfile::kFileName));
    save();
    EXPECT_EQ(versionsOf(kSlotEndless), with.endless ? 1 : 0);
    EXPECT_EQ(versionsOf(kSlotSettings), with.settings ? 1 : 0);

    forgetProgress();
    load();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_FALSE(shown("SprCloudLoadMsg"));
    EXPECT_EQ(applied(), (std::vector<bool>{with.endless, with.settings, true, true}));
    EXPECT_EQ(ClsData::G_CurrStarS, 3 + 1 + 2);
    EXPECT_EQ(ClsData::G_CurrStarB, 2);
    EXPECT_EQ(ClsData::G_LockStageS, 3);
    EXPECT_EQ(engine::fileExists(dataFile(persist::endlessfile::kFileName)), with.endless);
    EXPECT_EQ(engine::fileExists(dataFile(game::settingsfile::kFileName)), with.settings);
    if (with.endless) {
        EXPECT_EQ(plainLineOf(persist::endlessfile::kFileName), "000000012345");
    }
    if (with.settings) {
        EXPECT_EQ(plainLineOf(game::settingsfile::kFileName), "0121106");
    }
    const auto lines = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(false, 1)));
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(AesEncryptor::DecryptString(lines[1], ClsData::G_EncryptFlag), "000010009900000000001");
    EXPECT_EQ(errorLog(), "");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithout, CloudSavedFiles,
                         testing::Values(SavedFiles{true, true}, SavedFiles{false, true}, SavedFiles{true, false},
                                         SavedFiles{false, false}),
                         [](const testing::TestParamInfo<SavedFiles>& info) {
                             return std::string(info.param.endless ? "Endless" : "NoEndless") +
                                    (info.param.settings ? "Settings" : "NoSettings");
                         });

// A load merges: every stage keeps the better of the local and the cloud record, and stages the
// cloud never reached keep their local progress (in memory and in every stage file).
TEST_F(CloudFlow, ALoadMergesTheCloudIntoTheLocalRecordsAndLowersNone) {
    startSignedIn();
    giveThresholds();
    const auto play = [](int stage, int score) {
        BeadListData::G_StageListS[stage].score = score;
        BeadListData::G_StageListS[stage].lockflag = true;
    };
    for (int i = 0; i < 50; ++i) play(i, 150);
    play(10, 990);
    save();
    // Locally the player went on to stage 60, on this set and far into the next file, but did
    // worse on stage 10 than the saved copy.
    for (int i = 0; i < 60; ++i) play(i, 250);
    ASSERT_TRUE(online_->FileBeadStageSListCloudToGame(services::buildStageSetPiece(BeadListData::G_StageListS)));
    play(700, 250);
    std::string second;
    for (int i = 500; i < 1000; ++i)
        second += AesEncryptor::Encrypt(persist::formatStageListLine(i, BeadListData::G_StageListS[i]),
                                        ClsData::G_EncryptFlag) +
                  "\n";
    engine::writeFileAtomically(BeadListMgr::StageListFilePath(true, 2), second);

    load();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(BeadListData::G_StageListS[10].score, 990);
    EXPECT_EQ(BeadListData::G_StageListS[49].score, 250);
    EXPECT_EQ(BeadListData::G_StageListS[55].score, 250);
    EXPECT_TRUE(BeadListData::G_StageListS[55].lockflag);
    EXPECT_EQ(BeadListData::G_StageListS[700].score, 250);
    EXPECT_EQ(ClsData::G_LockStageS, 700);
    const auto first = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1)));
    EXPECT_EQ(AesEncryptor::DecryptString(first[10], ClsData::G_EncryptFlag), "000100000000000009901");
    EXPECT_EQ(AesEncryptor::DecryptString(first[55], ClsData::G_EncryptFlag), "000550000000000002501");
    const auto secondLines = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 2)));
    EXPECT_EQ(AesEncryptor::DecryptString(secondLines[200], ClsData::G_EncryptFlag), "007000000000000002501");
}

// The played time a save records is the larger of the account's and this installation's (what it
// last saved or loaded, plus its play since).
TEST_F(CloudFlow, ASaveRecordsTheLargerOfTheAccountsAndThisInstallationsPlayTime) {
    startSignedIn();
    writeProgress();
    const auto played = [this](const std::string& slot) { return account().store().openSlot(slot).playedMs; };
    ClsData::G_GameTotPlayTime = 100;
    save();
    for (const std::string& slot : kSlots) EXPECT_EQ(played(slot), 100000) << slot;
    ClsData::G_GameTotPlayTime = 130;
    save();
    EXPECT_EQ(played(kSlotStagesS), 130000);
    // Another device saves the S set with a little more play behind it: the next save here,
    // with more play of its own since, records its own.
    overwriteSlot(kSlotStagesS, slotText(kSlotStagesS));
    ClsData::G_GameTotPlayTime = 150;
    save();
    EXPECT_EQ(played(kSlotStagesS), 150000);
    EXPECT_EQ(played(kSlotEndless), 150000);
    // A device that has played far longer saved: its time stands.
    services::LocalAccountStore& store = account().store();
    const auto current = store.openSlot(kSlotStagesS);
    store.commitSlot(kSlotStagesS, current.revision, current.data, "elsewhere", 900000);
    ClsData::G_GameTotPlayTime = 160;
    save();
    EXPECT_EQ(played(kSlotStagesS), 900000);
    EXPECT_EQ(played(kSlotEndless), 900000);
}

// ---- Whose progress it is

struct OwnerCase {
    const char* what;
    std::optional<std::string> owner;  // the file's content; nullopt: no file
    bool progress;                     // the folder holds progress (an endless best)
    bool ours;
    bool asked;
};

class ProgressOwnerCases : public CloudFlow, public testing::WithParamInterface<OwnerCase> {};

// The owner file is read as untrusted: whatever it holds, nothing is posted to an account the
// progress is not known to belong to, the player is asked, and the file is left as it was.
TEST_P(ProgressOwnerCases, TheRecordedOwnerDecidesWhetherScoresArePostedAndTheQuestionIsAsked) {
    const OwnerCase& c = GetParam();
    const std::string ownerFile = ClsData::G_RootPAthpersistentDataPath + services::progressowner::kFileName;
    if (c.owner) engine::writeFileAtomically(ownerFile, *c.owner);
    if (c.progress)  // an endless best played before the sign-in
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(900), ClsData::G_EncryptFlag) + "\n");
    startSignedIn();
    EXPECT_EQ(online_->ProgressIsOurs(), c.ours);
    EXPECT_EQ(shown("SprProgressOwner"), c.asked);
    if (c.asked) {
        EXPECT_EQ(engine::readWholeFile(ownerFile), *c.owner);
    }
    ClsData::G_TotStarS = 14400;
    ClsData::G_CurrStarS = 5;
    const int posted = account().stats().scoresPosted;
    online_->ReportScore();
    step(3);
    EXPECT_EQ(account().stats().scoresPosted > posted, c.ours);
}

INSTANTIATE_TEST_SUITE_P(
    OwnerFiles, ProgressOwnerCases,
    testing::Values(OwnerCase{"NoOwnerFreshFolderIsAdopted", std::nullopt, false, true, false},
                    OwnerCase{"NoOwnerProgressFromBeforeOwnersIsAdopted", std::nullopt, true, true, false},
                    OwnerCase{"AnotherAccountsProgressAsks", std::string("local someone-else\n"), true, false, true},
                    OwnerCase{"AnotherAccountsButNothingPlayedIsTaken", std::string("local someone-else\n"), false,
                              true, false},
                    OwnerCase{"TwoLinesAsks", std::string("local a\nlocal b\n"), true, false, true},
                    OwnerCase{"BinaryAsks", std::string("\x01\x02\xff\n", 4), true, false, true},
                    OwnerCase{"TooLongAsks", std::string(5000, 'x') + "\n", true, false, true}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return info.param.what; });

// ---- The automatic save

// A new result offered to the boards asks for a save: it runs at once without a pop-up, then at
// most once every 30 s of play, and the account screen's text says when it was made or why not.
TEST_F(CloudFlow, ANewResultIsSavedAutomaticallyAtMostEvery30Seconds) {
    startSignedIn();
    const auto commits = [this] { return account().stats().slotsCommitted; };
    const auto run = [this](int seconds) { step(seconds * 60); };
    const auto newEndlessBest = [this](std::int64_t best) {
        ClsData::G_EndlessHCurrScore = best;
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(best), ClsData::G_EncryptFlag) + "\n");
    };
    EXPECT_EQ(online_->CloudSaveStatusText(), "");
    online_->ReportScore();  // nothing new since the sign-in: no save
    step(5);
    EXPECT_EQ(commits(), 0);

    writeProgress();
    newEndlessBest(12345);
    online_->ReportScore();
    bool popupSeen = false;
    ASSERT_TRUE(runUntil([&] {
        popupSeen = popupSeen || shown("SprCloudSaveLoading");
        return commits() > 0 && !online_->Cloudflag();
    }));
    EXPECT_FALSE(popupSeen);
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(slotText(kSlotEndless), "000000012345");
    EXPECT_EQ(online_->CloudSaveStatusText(), "Saved to the cloud just now");

    // Another result 10 s later waits for the interval; a failing save says why, and is tried again.
    const int afterFirst = commits();
    run(10);
    newEndlessBest(20000);
    online_->ReportScore();
    run(15);
    EXPECT_EQ(commits(), afterFirst);
    ServiceFaults::failNext(ServiceFault::Commit);
    run(6);
    ASSERT_TRUE(runUntil([&] { return !online_->Cloudflag(); }));
    EXPECT_EQ(commits(), afterFirst);
    EXPECT_EQ(online_->CloudSaveStatusText(), "Not saved: the cloud save failed.");
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    run(31);
    ASSERT_TRUE(runUntil([&] { return commits() > afterFirst && !online_->Cloudflag(); }));
    EXPECT_EQ(slotText(kSlotEndless), "000000020000");
}

// ---- The buttons

TEST_F(CloudFlow, PressesWhileAFlowRunsDoNothing) {
    startSignedIn();
    writeProgress();
    const int openedBefore = account().stats().slotsOpened;  // the sign-in looks for a save to offer
    online_->SaveToCloudStart();
    step();
    const int step = online_->CloudSaveData();
    online_->SaveToCloudStart();
    online_->LoadFromCloudStart();
    EXPECT_EQ(online_->CloudSaveData(), step);
    finishFlow();
    EXPECT_EQ(online_->CloudSaveData(), GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(account().stats().slotsOpened - openedBefore, 4);
    EXPECT_EQ(account().stats().slotsRead, 4);
}

class CloudSignedOut : public CloudFlow, public testing::WithParamInterface<bool> {};

// After a failed sign-in (an outage), a press signs in first and then runs its flow: the first
// press saves or loads, it never signs in silently and does nothing.
TEST_P(CloudSignedOut, APressAfterAFailedSignInSignsInAndThenRunsTheFlow) {
    const bool saving = GetParam();
    ServiceFaults::failNext(ServiceFault::SignIn);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    const int attempts = account().stats().authenticateCalls;

    saving ? online_->SaveToCloudStart() : online_->LoadFromCloudStart();
    EXPECT_TRUE(online_->Cloudflag()) << "a second press waits for this one";
    EXPECT_TRUE(shown(saving ? "SprCloudSaveLoading" : "SprCloudLoadLoading"));
    EXPECT_EQ(account().stats().authenticateCalls, attempts + 1);
    finishFlow();
    EXPECT_TRUE(online_->GAuthented);
    EXPECT_EQ(ClsData::G_UserID, "Tester");
    EXPECT_GT(account().stats().slotsOpened, 0);
    if (saving)
        EXPECT_FALSE(shown("SprCloudSaveMsg"));
    else  // the flow ran: it found that the account never saved
        EXPECT_EQ(popupLabel("SprCloudLoadMsg", "Title"), "No Cloud Save Yet");
}

// A press while an automatic attempt is on its way, asked before the service came back: that
// attempt fails, and the press then signs in on its own and runs its flow.
TEST_P(CloudSignedOut, APressDuringAnEarlierAttemptSignsInOnItsOwn) {
    const bool saving = GetParam();
    ServiceFaults::setAlways(ServiceFault::SignIn, true);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    const int attempts = account().stats().authenticateCalls;
    ASSERT_TRUE(runUntil([&] { return account().stats().authenticateCalls > attempts; }, 4 * 60));
    ServiceFaults::setAlways(ServiceFault::SignIn, false);  // back, but the retry asked already failed
    saving ? online_->SaveToCloudStart() : online_->LoadFromCloudStart();
    finishFlow();
    EXPECT_TRUE(online_->GAuthented);
    EXPECT_GT(account().stats().slotsOpened, 0);
    EXPECT_NE(popupLabel(saving ? "SprCloudSaveMsg" : "SprCloudLoadMsg", "Message"),
              "The server cannot be reached. Check the connection.");
}

// A press whose sign-in fails says why, and opens no slot.
TEST_P(CloudSignedOut, APressWhoseSignInFailsSaysWhy) {
    const bool saving = GetParam();
    ServiceFaults::setAlways(ServiceFault::SignIn, true);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    saving ? online_->SaveToCloudStart() : online_->LoadFromCloudStart();
    finishFlow();
    EXPECT_FALSE(online_->Cloudflag());
    EXPECT_FALSE(shown(saving ? "SprCloudSaveLoading" : "SprCloudLoadLoading"));
    const std::string popup = saving ? "SprCloudSaveMsg" : "SprCloudLoadMsg";
    EXPECT_TRUE(shown(popup));
    EXPECT_EQ(popupLabel(popup, "Message"), "The server cannot be reached. Check the connection.");
    EXPECT_EQ(account().stats().slotsOpened, 0);
}

INSTANTIATE_TEST_SUITE_P(SaveAndLoad, CloudSignedOut, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Save" : "Load"; });

// ---- Applying stage-set pieces

class StagePiece : public CloudFlow {
protected:
    static std::string records(int count, int firstOpen = 0) {
        std::string piece;
        for (int i = 0; i < count; ++i) {
            BeadListData1 r(150, 0, i >= firstOpen, 0);
            piece += persist::formatStageListLine(i, r) + " ";
        }
        return piece;
    }
};

TEST_F(StagePiece, FilesRewrittenFollowTheNumberOfRecords) {
    giveThresholds();
    BeadListData::G_StageListS[700].score = 77;
    ASSERT_TRUE(online_->FileBeadStageSListCloudToGame(records(499)));
    EXPECT_TRUE(engine::fileExists(BeadListMgr::StageListFilePath(true, 1)));
    EXPECT_FALSE(engine::fileExists(BeadListMgr::StageListFilePath(true, 2)));

    ASSERT_TRUE(online_->FileBeadStageSListCloudToGame(records(500)));
    const auto second = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 2)));
    ASSERT_EQ(second.size(), 500u);
    EXPECT_EQ(AesEncryptor::DecryptString(second[200], ClsData::G_EncryptFlag),
              "007000000000000000000");  // not in the piece: reset
    EXPECT_EQ(BeadListData::G_StageListS[700].score, 0);
    EXPECT_EQ(ClsData::G_CurrStarS, 500);
}

TEST_F(StagePiece, LaterLocalRecordsAreResetAndAPieceWithNoStageOpenLeavesTheFirstLock) {
    giveThresholds();
    BeadListData::G_StageListB[5].beadclearcount = 260;
    BeadListData::G_StageListB[5].starcnt = 2;
    ClsData::G_LockStageB = 5;
    ASSERT_TRUE(online_->FileBeadStageBListCloudToGame(records(3, /*firstOpen=*/3)));
    EXPECT_EQ(ClsData::G_LockStageB, 0);
    EXPECT_FALSE(BeadListData::G_StageListB[0].lockflag);
    EXPECT_EQ(BeadListData::G_StageListB[5].beadclearcount, 0);
    EXPECT_FALSE(BeadListData::G_StageListB[5].lockflag);
    EXPECT_EQ(ClsData::G_CurrStarB, 0);  // recounted from the piece's records only (B counts beads)
}

TEST_F(StagePiece, AStageWithoutDefinitionEarnsNoStar) {
    giveThresholds();
    BeadListData::G_StageListS[1].beaddata.clear();
    ASSERT_TRUE(online_->FileBeadStageSListCloudToGame(records(2)));
    EXPECT_EQ(BeadListData::G_StageListS[0].starcnt, 1);
    EXPECT_EQ(BeadListData::G_StageListS[1].starcnt, 0);
    EXPECT_EQ(ClsData::G_CurrStarS, 1);
}

}  // namespace
