// The cloud save and load flows of GameGoogleManager over the local game-services account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParamNames.h"
#include "ServicesFixture.h"
#include "game/SettingsFile.h"
#include "persist/EndlessFile.h"
#include "services/CloudPieces.h"
#include "services/LocalAccountStore.h"
#include "persist/StageListFile.h"

namespace {

using namespace servicestest;
using services::ServiceFault;
using services::ServiceFaults;

const std::vector<std::string> kSlots{GameGoogleManager::kSlotEndless, GameGoogleManager::kSlotSettings,
                                      GameGoogleManager::kSlotStagesS, GameGoogleManager::kSlotStagesB};

class CloudFlow : public ServicesScene {
protected:
    // The progress a save sends: endless best 12345; music off, effects on, test mode on,
    // adverts off, language 1, skin 3; S stages 0-2 played and 3 open; B stages 0-1 played.
    void writeProgress() {
        engine::writeFileAtomically(dataFile(endlessfile::kFileName),
                                    AesEncryptor::Encrypt(endlessfile::formatBest(12345)) + "\n");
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
    // Replaces what a slot holds, as another device (or a damaged upload) would.
    void overwriteSlot(const std::string& slot, const std::string& text) {
        services::LocalAccountStore& store = account().store();
        const auto current = store.openSlot(slot);
        store.commitSlot(slot, current.revision, services::utf8Bytes(text), "elsewhere", current.playedMs + 1);
    }

    bool endlessApplied() const { return ClsData::G_EndlessHCurrScore == 12345; }
    bool settingsApplied() const { return !ClsData::G_SoundBgmFlag && ClsData::G_NOAdMode; }
    bool stagesSApplied() const { return BeadListData::G_StageListS[0].score == 320; }
    bool stagesBApplied() const { return BeadListData::G_StageListB[0].beadclearcount == 250; }
    std::vector<bool> applied() const { return {endlessApplied(), settingsApplied(), stagesSApplied(), stagesBApplied()}; }

    std::string errorLog() const {
        const std::string path = dataFile("/ErrorLog.log");
        return engine::fileExists(path) ? engine::readWholeFile(path) : std::string();
    }
};

TEST_F(CloudFlow, SaveThenLoadRestoresProgressAndOptionsAndRewritesTheFiles) {
    startSignedIn();
    writeProgress();
    save();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudAllDone);
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_FALSE(shown("SprCloudSaveLoading"));
    EXPECT_EQ(slotText(GameGoogleManager::kSlotEndless), "000000012345");
    EXPECT_EQ(slotText(GameGoogleManager::kSlotSettings), "0111103");
    EXPECT_EQ(slotText(GameGoogleManager::kSlotStagesS),
              "000000000000000003201 000010000000000001501 000020000000000002101 000030000000000000001 ");
    EXPECT_EQ(slotText(GameGoogleManager::kSlotStagesB), "000000025000000000001 000010009900000000001 ");

    forgetProgress();
    load();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudAllDone);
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

    EXPECT_EQ(plainLineOf(endlessfile::kFileName), "000000012345");
    EXPECT_EQ(plainLineOf(settingsfile::kFileName), "0121106");
    const auto sLines = engine::splitLines(engine::readWholeFile(BeadListMgr::StageListFilePath(true, 1)));
    ASSERT_EQ(sLines.size(), 500u);
    EXPECT_EQ(AesEncryptor::DecryptString(sLines[2]), "000020000000000002101");
    EXPECT_EQ(AesEncryptor::DecryptString(sLines[499]), "004990000000000000000");
    EXPECT_TRUE(engine::fileExists(BeadListMgr::StageListFilePath(false, 1)));
    EXPECT_FALSE(engine::fileExists(BeadListMgr::StageListFilePath(true, 2)));
}

TEST_F(CloudFlow, SaveWithoutEndlessAndSettingsFilesWritesOnlyTheStageSlots) {
    startSignedIn();
    save();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(versionsOf(GameGoogleManager::kSlotEndless), 0);
    EXPECT_EQ(versionsOf(GameGoogleManager::kSlotSettings), 0);
    EXPECT_EQ(slotText(GameGoogleManager::kSlotStagesS), "000000000000000000001 ");
    EXPECT_EQ(versionsOf(GameGoogleManager::kSlotStagesB), 1);
    EXPECT_EQ(account().stats().slotsOpened, 2);
}

TEST_F(CloudFlow, ASetWithNoStageReachedSendsNothingForItsSlot) {
    startSignedIn();
    BeadListData::G_StageListB[0].lockflag = false;
    save();
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(versionsOf(GameGoogleManager::kSlotStagesS), 1);
    EXPECT_EQ(versionsOf(GameGoogleManager::kSlotStagesB), 0);
}

TEST_F(CloudFlow, LoadingSlotsNeverWrittenEndsAtTheFirstWithNothingApplied) {
    startSignedIn();
    forgetProgress();
    load();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    EXPECT_FALSE(shown("SprCloudLoadLoading"));
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 7);
    EXPECT_EQ(account().stats().slotsRead, 1);
    EXPECT_NE(errorLog().find("GameGoogleManager::OnSavedGameDataRead Error="), std::string::npos);
}

// A failure at slot k (1 to 4) of either flow.
struct SlotFailure {
    ServiceFault fault;
    int slot;
};

void PrintTo(const SlotFailure& c, std::ostream* os) { *os << ServiceFaults::name(c.fault) << " fails at slot " << c.slot; }

std::string slotFailureName(const testing::TestParamInfo<SlotFailure>& info) {
    return paramnames::fromText(ServiceFaults::name(info.param.fault)) + "AtSlot" + std::to_string(info.param.slot);
}

class CloudSaveFailure : public CloudFlow, public testing::WithParamInterface<SlotFailure> {};

TEST_P(CloudSaveFailure, StopsAtTheSlotWithTheMessageAndKeepsEarlierSlots) {
    startSignedIn();
    writeProgress();
    ServiceFaults::failNext(GetParam().fault, GetParam().slot - 1);
    save();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudSaveMsg"));
    EXPECT_FALSE(shown("SprCloudSaveLoading"));
    EXPECT_FALSE(ClsData::G_PopUpFlag2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(versionsOf(kSlots[k - 1]), k < GetParam().slot ? 1 : 0) << "slot " << k;
    // The next press starts a fresh save.
    save();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudAllDone);
    for (const std::string& slot : kSlots) EXPECT_EQ(versionsOf(slot), 1) << slot;
}

INSTANTIATE_TEST_SUITE_P(EachSlot, CloudSaveFailure,
                         testing::Values(SlotFailure{ServiceFault::Open, 1}, SlotFailure{ServiceFault::Open, 2},
                                         SlotFailure{ServiceFault::Open, 3}, SlotFailure{ServiceFault::Open, 4},
                                         SlotFailure{ServiceFault::Commit, 1}, SlotFailure{ServiceFault::Commit, 2},
                                         SlotFailure{ServiceFault::Commit, 3}, SlotFailure{ServiceFault::Commit, 4}),
                         slotFailureName);

class CloudLoadFailure : public CloudFlow, public testing::WithParamInterface<SlotFailure> {};

TEST_P(CloudLoadFailure, StopsAtTheSlotWithTheMessageAndKeepsWhatWasApplied) {
    startSignedIn();
    writeProgress();
    save();
    forgetProgress();
    ServiceFaults::failNext(GetParam().fault, GetParam().slot - 1);
    load();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    EXPECT_FALSE(shown("SprCloudLoadLoading"));
    std::vector<bool> expected;
    for (int k = 1; k <= 4; ++k) expected.push_back(k < GetParam().slot);
    EXPECT_EQ(applied(), expected);
    EXPECT_EQ(engine::fileExists(dataFile(endlessfile::kFileName)), GetParam().slot > 1);
}

INSTANTIATE_TEST_SUITE_P(EachSlot, CloudLoadFailure,
                         testing::Values(SlotFailure{ServiceFault::Open, 1}, SlotFailure{ServiceFault::Open, 2},
                                         SlotFailure{ServiceFault::Open, 3}, SlotFailure{ServiceFault::Open, 4},
                                         SlotFailure{ServiceFault::Read, 1}, SlotFailure{ServiceFault::Read, 2},
                                         SlotFailure{ServiceFault::Read, 3}, SlotFailure{ServiceFault::Read, 4}),
                         slotFailureName);

// A slot whose content is not a piece of ours: the load ends with its message, everything applied
// before it stays, nothing of the bad piece is applied and the later slots are not read.
struct BadPiece {
    const char* name;
    int slot;
    std::string text;
    const char* logLabel;
};

class CloudBadPiece : public CloudFlow, public testing::WithParamInterface<BadPiece> {};

TEST_P(CloudBadPiece, EndsTheLoadAndLosesNothingAppliedBefore) {
    startSignedIn();
    writeProgress();
    save();
    overwriteSlot(kSlots[static_cast<std::size_t>(GetParam().slot - 1)], GetParam().text);
    forgetProgress();
    BeadListData::G_StageListS[7].score = 42;  // local progress the S piece would not mention
    load();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudFailed);
    EXPECT_TRUE(shown("SprCloudLoadMsg"));
    std::vector<bool> expected;
    for (int k = 1; k <= 4; ++k) expected.push_back(k < GetParam().slot);
    EXPECT_EQ(applied(), expected);
    EXPECT_EQ(BeadListData::G_StageListS[7].score, 42);
    if (GetParam().slot >= 3) {
        // No record of a rejected stage piece is applied and no stage file is rewritten.
        EXPECT_EQ(BeadListData::G_StageListS[1].score, GetParam().slot == 3 ? 0 : 150);
        EXPECT_EQ(engine::fileExists(BeadListMgr::StageListFilePath(GetParam().slot == 3, 1)), false);
    }
    EXPECT_NE(errorLog().find(GetParam().logLabel), std::string::npos) << errorLog();
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, CloudBadPiece,
    testing::Values(
        BadPiece{"EndlessShort", 1, "12345", "GameGoogleManager::OnSavedGameDataRead Error="},
        BadPiece{"EndlessNotANumber", 1, "00000000abcd", "GameGoogleManager::OnSavedGameDataRead Error="},
        BadPiece{"EndlessNegative", 1, "-00000000001", "GameGoogleManager::OnSavedGameDataRead Error="},
        BadPiece{"SettingsShort", 2, "0111", "GameGoogleManager::OnSavedGameDataRead Error="},
        BadPiece{"StagesSecondRecordDamaged", 3, "000000000000000003201 0000100000000000x1501 ",
                 "GameGoogleManager::FileBeadStageSListCloudToGame="},
        BadPiece{"StagesScoreOutOfRange", 3, "000000000099999999991 ",
                 "GameGoogleManager::FileBeadStageSListCloudToGame="},
        BadPiece{"StagesNotUtf8", 3, std::string("\xff\xfe", 2), "GameGoogleManager::FileBeadStageSListCloudToGame="},
        BadPiece{"StagesBIndexPastTheSet", 4, "000000025000000000001 020000000100000000001 ",
                 "GameGoogleManager::FileBeadStageBListCloudToGame="},
        BadPiece{"StagesBShortRecord", 4, "0000000250000000001 ", "GameGoogleManager::FileBeadStageBListCloudToGame="}),
    [](const testing::TestParamInfo<BadPiece>& info) { return info.param.name; });

// ---- The buttons

TEST_F(CloudFlow, PressesWhileAFlowRunsDoNothing) {
    startSignedIn();
    writeProgress();
    online_->SaveToCloudStart();
    step();
    const int step = online_->CloudSaveData;
    online_->SaveToCloudStart();
    online_->LoadFromCloudStart();
    EXPECT_EQ(online_->CloudSaveData, step);
    finishFlow();
    EXPECT_EQ(online_->CloudSaveData, GameGoogleManager::kCloudAllDone);
    EXPECT_EQ(account().stats().slotsOpened, 4);
    EXPECT_EQ(account().stats().slotsRead, 0);
}

class CloudSignedOut : public CloudFlow, public testing::WithParamInterface<bool> {};

TEST_P(CloudSignedOut, APressStartsASignInAndNoFlow) {
    const bool saving = GetParam();
    ServiceFaults::failNext(ServiceFault::SignIn);
    scene_->begin();
    ASSERT_TRUE(runUntil([] { return ClsData::G_UserID == "Not UserID"; }));
    const int attempts = account().stats().authenticateCalls;

    saving ? online_->SaveToCloudStart() : online_->LoadFromCloudStart();
    EXPECT_FALSE(online_->Cloudflag);
    EXPECT_EQ(online_->CloudSaveData, 0);
    EXPECT_FALSE(shown(saving ? "SprCloudSaveLoading" : "SprCloudLoadLoading"));
    EXPECT_EQ(account().stats().authenticateCalls, attempts + 1);
    ASSERT_TRUE(runUntil([this] { return online_->GAuthented; }));
    EXPECT_EQ(ClsData::G_UserID, "Tester");
    EXPECT_EQ(account().stats().slotsOpened, 0);

    // Signed in now: the next press runs the flow.
    saving ? online_->SaveToCloudStart() : online_->LoadFromCloudStart();
    EXPECT_TRUE(online_->Cloudflag);
    finishFlow();
    EXPECT_GT(account().stats().slotsOpened, 0);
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
            piece += stages::formatStageListLine(i, r) + " ";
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
    EXPECT_EQ(AesEncryptor::DecryptString(second[200]), "007000000000000000770");  // from memory
    EXPECT_EQ(ClsData::G_CurrStarS, 500);
}

TEST_F(StagePiece, LaterLocalRecordsStayAndUnopenedPieceKeepsTheLockIndex) {
    giveThresholds();
    BeadListData::G_StageListB[5].beadclearcount = 260;
    BeadListData::G_StageListB[5].starcnt = 2;
    ClsData::G_LockStageB = 5;
    ASSERT_TRUE(online_->FileBeadStageBListCloudToGame(records(3, /*firstOpen=*/3)));
    EXPECT_EQ(ClsData::G_LockStageB, 5);
    EXPECT_FALSE(BeadListData::G_StageListB[0].lockflag);
    EXPECT_EQ(BeadListData::G_StageListB[5].beadclearcount, 260);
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
