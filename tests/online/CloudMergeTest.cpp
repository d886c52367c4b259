// Several installations of one account saving and loading against a real lumen-server, in the
// orders players meet: alternate saves, saves that overlap, a fresh installation saving, three
// installations in turn. In every case each stage's best in the cloud afterwards is the best any
// installation ever had, and every installation that loaded holds it too.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <map>
#include <span>

#include <nlohmann/json.hpp>

#include "OnlineFixture.h"
#include "persist/Base64.h"
#include "persist/StageListFile.h"
#include "services/CloudPieces.h"
#include "services/KeptAside.h"
#include "services/ProgressOwner.h"
#include "stages/BeadListMgr.h"

namespace {

using namespace onlinetest;

constexpr const char* kSlotS = "SSwpqa9l3zsd1d1xsd9g0vfxS.icfg";
constexpr const char* kSlotB = "BBwpqa9l3zsd1d1xsd9g0vfxB.icfg";
constexpr const char* kSlotEndless = "upl8wse9ds3sfsd2.icfg";
constexpr const char* kLogin = "ann";
constexpr const char* kPassword = "correct horse";

// One stage's best: score (S) or beads cleared (B).
using Bests = std::map<int, int>;

std::span<BeadListData1> table(bool setS) {
    return setS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                : std::span<BeadListData1>(BeadListData::G_StageListB);
}

class CloudMerge : public OnlineGame {
public:
    // For the cases of the table, which play outside the class.
    using OnlineGame::finishFlow;
    using OnlineGame::runUntil;
    using OnlineGame::shown;
    GameGoogleManager& online() { return *online_; }

    // Enters an installation of Ann's account: the first one gives the account its name and
    // password, the others sign in with them (kept for their later starts). Its progress is read
    // back from its own files, as the start button does.
    void enter(const std::string& folder) {
        installation(folder, "Ann " + folder);
        if (!annId_.empty() && online_->client->localUserId() != annId_) {
            ASSERT_EQ(accountCall(&ServerGameServices::signInWithPassword, kLogin, kPassword), "");
            online_->AccountChanged();
        } else if (annId_.empty()) {
            ASSERT_EQ(accountCall(&ServerGameServices::giveCredentials, kLogin, kPassword), "");
            annId_ = online_->client->localUserId();
        }
        ASSERT_EQ(online_->client->localUserId(), annId_);
        giveThresholds();
        ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
        const bool hasEndless = engine::fileExists(dataFile(persist::endlessfile::kFileName));
        ClsData::G_EndlessHCurrScore = hasEndless ? std::stoll(plainLineOf(persist::endlessfile::kFileName)) : 0;
    }

    // Plays a stage to the best given and keeps it in the stage file, as the end of play does.
    void earn(bool setS, int stage, int best) {
        BeadListData1& record = table(setS)[static_cast<std::size_t>(stage)];
        (setS ? record.score : record.beadclearcount) = std::max(setS ? record.score : record.beadclearcount, best);
        record.lockflag = true;
        table(setS)[static_cast<std::size_t>(stage) + 1].lockflag = true;
        ClsData::G_GameMode = setS ? 1 : 2;
        BeadListMgr::instance->FileBeadStageListSave(stage);
        ClsData::G_GameMode = gamemode::kMenu;
        int& ever = (setS ? everS_ : everB_)[stage];
        ever = std::max(ever, best);
    }
    void earnEndless(std::int64_t best) {
        ClsData::G_EndlessHCurrScore = best;
        engine::writeFileAtomically(
            dataFile(persist::endlessfile::kFileName),
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(best), ClsData::G_EncryptFlag) + "\n");
        everEndless_ = std::max(everEndless_, best);
    }

    void save() {
        online_->SaveToCloudStart();
        finishFlow();
        EXPECT_FALSE(shown("SprCloudSaveMsg"));
    }
    void load() {
        online_->LoadFromCloudStart();
        finishFlow();
        EXPECT_FALSE(shown("SprCloudLoadMsg"));
    }

    std::string cloudText(const std::string& slot) {
        std::optional<services::SavedGameMetadata> opened;
        online_->client->openWithAutomaticConflictResolution(
            slot, services::DataSource::ReadNetworkOnly, services::ConflictResolutionStrategy::UseLongestPlaytime,
            [&](services::SavedGameRequestStatus, const services::SavedGameMetadata& game) { opened = game; });
        EXPECT_TRUE(runUntil([&] { return opened.has_value(); }));
        std::optional<std::vector<std::uint8_t>> data;
        online_->client->readBinaryData(*opened, [&](auto, const std::vector<std::uint8_t>& d) { data = d; });
        EXPECT_TRUE(runUntil([&] { return data.has_value(); }));
        return data ? std::string(data->begin(), data->end()) : std::string();
    }

    // The bests the account's cloud copy holds, stage by stage (stages never reached left out).
    Bests cloudBests(bool setS) {
        Bests bests;
        const std::string text = cloudText(setS ? kSlotS : kSlotB);
        if (text.empty()) return bests;
        for (const services::StageRecordPiece& r : services::parseStageSetPiece(text, setS ? 4800 : 2000).records)
            if (const int best = setS ? r.score : r.beadclearcount; best > 0) bests[r.stageIdx] = best;
        return bests;
    }
    Bests localBests(bool setS) const {
        Bests bests;
        const std::span<BeadListData1> records = table(setS);
        for (std::size_t i = 0; i < records.size(); ++i)
            if (const int best = setS ? records[i].score : records[i].beadclearcount; best > 0)
                bests[static_cast<int>(i)] = best;
        return bests;
    }

    // Every stage's best in the cloud is the best any installation ever had, and so is the endless best.
    void expectCloudHoldsEveryBest() {
        EXPECT_EQ(cloudBests(true), everS_);
        EXPECT_EQ(cloudBests(false), everB_);
        const std::string endless = cloudText(kSlotEndless);
        EXPECT_EQ(endless.empty() ? 0 : std::stoll(endless.substr(0, 12)), everEndless_);
    }
    // ... and an installation that loaded holds all of it.
    void expectLocalHoldsEveryBest() {
        EXPECT_EQ(localBests(true), everS_);
        EXPECT_EQ(localBests(false), everB_);
        EXPECT_EQ(ClsData::G_EndlessHCurrScore, everEndless_);
    }

    // Another installation of Ann's, writing the S slot over HTTP from the test's own thread: it
    // lands at the exact moment chosen, between the game's reads and its commit.
    void writeElsewhere(const Bests& bestsS, std::int64_t playedMs) {
        httplib::Client http("127.0.0.1", harness_.server().port());
        const nlohmann::json credentials = {{"name", kLogin}, {"password", kPassword}};
        const auto signedIn = http.Post("/v1/auth/password", credentials.dump(), "application/json");
        ASSERT_TRUE(signedIn && signedIn->status == 200);
        const httplib::Headers session = {
            {"Authorization", "Bearer " + nlohmann::json::parse(signedIn->body)["token"].get<std::string>()}};
        const auto current = http.Get(std::string("/v1/slots/") + kSlotS, session);
        ASSERT_TRUE(current);
        const std::int64_t version =
            current->status == 200 ? nlohmann::json::parse(current->body)["version"].get<std::int64_t>() : 0;
        std::string piece;
        const int last = bestsS.empty() ? 0 : bestsS.rbegin()->first + 1;
        for (int i = 0; i <= last; ++i) {
            const auto best = bestsS.find(i);
            piece +=
                persist::formatStageListLine(i, BeadListData1(best == bestsS.end() ? 0 : best->second, 0, true, 0)) +
                " ";
        }
        const std::string text = piece;
        const nlohmann::json write = {
            {"slots",
             {{{"name", kSlotS},
               {"base_version", version},
               {"data", persist::encodeBase64(std::vector<std::uint8_t>(text.begin(), text.end()))},
               {"description", "Saved game at elsewhere"},
               {"played_ms", playedMs}}}}};
        const auto written = http.Put("/v1/slots", session, write.dump(), "application/json");
        ASSERT_TRUE(written && written->status == 200) << (written ? written->body : "no answer");
        for (const auto& [stage, best] : bestsS) everS_[stage] = std::max(everS_[stage], best);
    }

    std::map<std::string, std::int64_t> board(const std::string& boardId);

    // The slot set the server keeps from before the last replacing save: name -> text.
    std::map<std::string, std::string> previousSlots() {
        httplib::Client http("127.0.0.1", harness_.server().port());
        const nlohmann::json credentials = {{"name", kLogin}, {"password", kPassword}};
        const auto signedIn = http.Post("/v1/auth/password", credentials.dump(), "application/json");
        EXPECT_TRUE(signedIn && signedIn->status == 200);
        if (!signedIn || signedIn->status != 200) return {};
        const httplib::Headers session = {
            {"Authorization", "Bearer " + nlohmann::json::parse(signedIn->body)["token"].get<std::string>()}};
        const auto listed = http.Get("/v1/previous-slots", session);
        EXPECT_TRUE(listed && listed->status == 200);
        std::map<std::string, std::string> slots;
        if (!listed) return slots;
        const nlohmann::json body = nlohmann::json::parse(listed->body);
        for (const auto& slot : body["slots"]) {
            const std::vector<std::uint8_t> data = persist::decodeBase64(slot["data"].get<std::string>());
            slots[slot["name"].get<std::string>()] = std::string(data.begin(), data.end());
        }
        return slots;
    }

    // Opens the copy chooser as the account screen's button does, once it shows both copies.
    void openChooser() {
        online_->ChooseCopyStart();
        ASSERT_TRUE(runUntil([&] { return online_->cloudFlow().state() == services::CloudFlow::State::Choosing; }));
        EXPECT_TRUE(shown("SprCopyChooser"));
    }

    // The next start after a sign-out stays signed out; the player then signs in (the device's
    // own account).
    void signInAgainAfterStart(const std::string& folder, const std::string& playerName) {
        installation(folder, playerName, false);
        step(30);
        ASSERT_FALSE(online_->GAuthented);
        online_->SignInByPlayer();
        ASSERT_TRUE(runUntil([&] { return online_->GAuthented; }));
    }

    std::string annId_;
    Bests everS_, everB_;
    std::int64_t everEndless_ = 0;
};

struct MergeCase {
    const char* what;
    std::function<void(CloudMerge&)> play;
};

class CloudMergeCases : public CloudMerge, public testing::WithParamInterface<MergeCase> {};

TEST_P(CloudMergeCases, TheCloudHoldsEveryBestAnyInstallationEverHad) {
    GetParam().play(*this);
    expectCloudHoldsEveryBest();
    // Any installation that loads now holds every best too.
    enter("a");
    load();
    expectLocalHoldsEveryBest();
}

const MergeCase kMergeCases[] = {
    {"AlternateSavesKeepTheOtherInstallationsStars",
     [](CloudMerge& t) {
         // A saves; C earns 6 B stars and saves; A, which never loaded C's save, saves again.
         t.enter("a");
         t.earn(true, 0, 320);
         t.earn(true, 1, 150);
         t.save();
         t.enter("c");
         t.earn(false, 0, 300);
         t.earn(false, 1, 310);
         t.save();
         t.enter("a");
         t.earn(true, 2, 220);
         t.save();
     }},
    {"AFreshInstallationSavingEmptiesNothing",
     [](CloudMerge& t) {
         // 21 stars and an endless best on the account; a brand-new installation presses Save.
         t.enter("a");
         for (int stage = 0; stage < 7; ++stage) t.earn(true, stage, 300 + stage);
         t.earnEndless(3928);
         t.save();
         t.enter("fresh");
         t.save();
     }},
    {"ThreeInstallationsSavingInTurnConverge",
     [](CloudMerge& t) {
         for (const char* folder : {"a", "b", "c"}) {
             t.enter(folder);
             t.earn(true, 0, 100 + 10 * folder[0]);  // each does better on stage 0 than the one before it
             t.earn(false, folder[0] - 'a', 200);
             t.save();
         }
         t.enter("b");  // b loads the union and goes on from it
         t.load();
         t.earn(true, 0, 1200);
         t.earnEndless(566);
         t.save();
         t.enter("c");  // c, behind on everything, saves again without loading
         t.save();
     }},
    {"AnOverlappingSaveIsMergedNotLost",
     [](CloudMerge& t) {
         t.enter("a");
         t.earn(true, 0, 250);
         t.save();
         t.earn(true, 1, 330);
         // A's save has read every slot; before it commits, B's save lands with a longer play.
         t.online().SaveToCloudStart();
         ASSERT_TRUE(t.runUntil([&] {
             return t.online().CloudSaveData() == GameGoogleManager::kCloudAllDone || !t.online().Cloudflag();
         }));
         t.writeElsewhere({{0, 180}, {3, 290}}, 24 * 3600 * 1000);
         t.finishFlow();
         EXPECT_FALSE(t.shown("SprCloudSaveMsg"));
         EXPECT_EQ(t.online().cloudFlow().conflicts(), 1);  // refused once, read and merged again
     }},
};

// ---- Progress knows its account

// The scores a board holds, by account.
std::map<std::string, std::int64_t> CloudMerge::board(const std::string& boardId) {
    std::optional<std::vector<services::LeaderboardEntry>> page;
    online_->client->loadScores(boardId, [&](const auto& entries) { page = entries; });
    EXPECT_TRUE(runUntil([&] { return page.has_value(); }));
    std::map<std::string, std::int64_t> scores;
    for (const services::LeaderboardEntry& entry : page.value_or(std::vector<services::LeaderboardEntry>{}))
        scores[entry.userId] = entry.value;
    return scores;
}

// An installation with an endless best of 3,928 on its own account signs in to Ann's, whose board
// holds 566, without loading: nothing is posted to Ann's board, and the player is asked.
TEST_F(CloudMerge, ProgressOfAnotherAccountIsNotPostedAndThePlayerIsAsked) {
    enter("a");
    earnEndless(566);
    online_->ReportScore();
    save();
    ASSERT_TRUE(runUntil([&] { return board(online_->LeaderboardIdEndless)[annId_] == 566; }));

    installation("x", "Xavier");
    const std::string xavier = online_->client->localUserId();
    giveThresholds();
    ClsData::G_EndlessHCurrScore = 3928;
    engine::writeFileAtomically(
        dataFile(persist::endlessfile::kFileName),
        AesEncryptor::Encrypt(persist::endlessfile::formatBest(3928), ClsData::G_EncryptFlag) + "\n");
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return board(online_->LeaderboardIdEndless)[xavier] == 3928; }));

    ASSERT_EQ(accountCall(&ServerGameServices::signInWithPassword, kLogin, kPassword), "");
    online_->AccountChanged();
    // The sign-in loads the board's 566 for Ann, so a refresh would offer 3,928.
    ASSERT_TRUE(runUntil([] { return ClsData::G_LB_EScore == 566; }));
    EXPECT_TRUE(shown("SprProgressOwner"));
    EXPECT_FALSE(online_->ProgressIsOurs());
    online_->ReportScore();
    step(30);
    EXPECT_EQ(board(online_->LeaderboardIdEndless)[annId_], 566);

    // Kept apart: Ann's progress is loaded here, Xavier's kept aside in the data folder.
    online_->KeepProgressApart();
    finishFlow();
    EXPECT_TRUE(online_->ProgressIsOurs());
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 566);
    online_->ReportScore();
    step(30);
    EXPECT_EQ(board(online_->LeaderboardIdEndless)[annId_], 566);

    // Signed out of Ann's, the player signs in again, to Xavier's own account: the question comes
    // up, nothing of Ann's is posted to Xavier, and keeping apart brings Xavier's progress back.
    online_->SignOut();
    signInAgainAfterStart("x", "Xavier");
    ASSERT_EQ(online_->client->localUserId(), xavier);
    EXPECT_TRUE(shown("SprProgressOwner"));
    online_->KeepProgressApart();
    finishFlow();
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 3928);

    // Merged: Ann's account then holds Xavier's best, and its board may show it.
    ASSERT_EQ(accountCall(&ServerGameServices::signInWithPassword, kLogin, kPassword), "");
    online_->AccountChanged();
    ASSERT_TRUE(shown("SprProgressOwner"));
    online_->MergeProgressIntoAccount();
    ASSERT_TRUE(runUntil([&] { return online_->cloudFlow().outcome() == services::CloudOutcome::Loaded; }));
    EXPECT_EQ(std::stoll(cloudText(kSlotEndless).substr(0, 12)), 3928);
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return board(online_->LeaderboardIdEndless)[annId_] == 3928; }));
}

// Stars earned on Ann's account, then signed out: a later sign-in, to the device's own account,
// posts none of Ann's 18 stars to it.
TEST_F(CloudMerge, AfterSigningOutTheDeviceAccountGetsNoneOfThePreviousAccountsStars) {
    enter("a");  // Ann's account exists
    installation("i", "Ivy");
    const std::string ivy = online_->client->localUserId();
    ASSERT_EQ(accountCall(&ServerGameServices::signInWithPassword, kLogin, kPassword), "");
    online_->AccountChanged();
    EXPECT_FALSE(shown("SprProgressOwner"));  // nothing played here yet: no question
    ASSERT_TRUE(online_->ProgressIsOurs());
    giveThresholds();
    for (int stage = 0; stage < 6; ++stage) earn(true, stage, 300);
    ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
    ClsData::G_TotStarS = 14400;
    ASSERT_EQ(ClsData::G_CurrStarS, 18);
    online_->ReportScore();
    ASSERT_TRUE(runUntil([&] { return board(online_->LeaderboardIdS)[annId_] == 18; }));

    online_->SignOut();
    signInAgainAfterStart("i", "Ivy");
    ASSERT_EQ(online_->client->localUserId(), ivy);
    giveThresholds();
    ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
    ClsData::G_TotStarS = 14400;
    EXPECT_TRUE(shown("SprProgressOwner"));
    online_->ReportScore();
    step(30);
    EXPECT_EQ(board(online_->LeaderboardIdS).count(ivy), 0u);
}

// ---- Replacing is an explicit choice

// A holds more S progress and an endless best; B, behind on S and ahead on B, uses its own copy:
// the account then holds exactly B's progress, and the server keeps A's copy as the previous
// slots until B's next ordinary save.
TEST_F(CloudMerge, UsingThisDevicesProgressReplacesTheAccountsAndTheServerKeepsTheReplacedCopy) {
    enter("a");
    earn(true, 0, 320);
    earn(true, 1, 150);
    earn(false, 0, 120);
    earnEndless(900);
    save();
    const std::string savedS = cloudText(kSlotS);
    const std::string savedEndless = cloudText(kSlotEndless);
    EXPECT_TRUE(previousSlots().empty());

    enter("b");
    earn(true, 0, 100);
    earn(false, 0, 300);
    earn(false, 1, 280);
    earnEndless(40);
    openChooser();
    online_->UseDeviceCopy();
    finishFlow();
    EXPECT_EQ(online_->cloudFlow().outcome(), services::CloudOutcome::Saved);
    EXPECT_FALSE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(cloudBests(true), localBests(true));
    EXPECT_EQ(cloudBests(false), localBests(false));
    EXPECT_EQ(cloudBests(true), (Bests{{0, 100}}));  // A's 320 and 150 are not merged in
    EXPECT_EQ(std::stoll(cloudText(kSlotEndless).substr(0, 12)), 40);

    const std::map<std::string, std::string> kept = previousSlots();
    ASSERT_TRUE(kept.count(kSlotS) && kept.count(kSlotEndless));
    EXPECT_EQ(kept.at(kSlotS), savedS);
    EXPECT_EQ(kept.at(kSlotEndless), savedEndless);

    // The next ordinary save merges as always and drops the kept copy.
    earn(true, 2, 50);
    save();
    EXPECT_TRUE(previousSlots().empty());
    EXPECT_EQ(cloudBests(true), (Bests{{0, 100}, {2, 50}}));
}

// B uses the account's copy: its files then hold exactly the account's progress, and its own is
// kept in a dated folder of its data folder, from which copying the files back restores it.
TEST_F(CloudMerge, UsingTheAccountsProgressReplacesLocalAndKeepsADatedCopyOfTheOld) {
    enter("a");
    earn(true, 0, 320);
    earn(false, 0, 120);
    save();
    ASSERT_EQ(cloudText(kSlotEndless), "");  // no endless best on the account: the one here goes too

    enter("b");
    earn(true, 0, 100);
    earn(true, 1, 200);
    earn(false, 0, 300);
    earnEndless(4000);
    const Bests oldS = localBests(true);
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(ClsData::G_RootPAthpersistentDataPath))
        if (entry.is_regular_file())
            before[entry.path().filename().string()] = engine::readWholeFile(entry.path().string());
    openChooser();
    online_->UseAccountCopy();
    finishFlow();
    EXPECT_EQ(online_->cloudFlow().outcome(), services::CloudOutcome::Loaded);
    EXPECT_FALSE(shown("SprCloudLoadMsg"));
    EXPECT_EQ(localBests(true), cloudBests(true));
    EXPECT_EQ(localBests(false), cloudBests(false));
    EXPECT_EQ(localBests(true), (Bests{{0, 320}}));  // B's 200 on stage 1 is not merged in
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 0);
    EXPECT_EQ(std::stoll(plainLineOf(persist::endlessfile::kFileName)), 0);

    const std::vector<std::string> folders = services::keptaside::folders(ClsData::G_RootPAthpersistentDataPath);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(fs::path(folders[0]).filename().string().find("replaced-2"), std::string::npos) << folders[0];
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folders[0])) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(before.count(name)) << name << " was not in the data folder";
        EXPECT_EQ(engine::readWholeFile(entry.path().string()), before.at(name)) << name;
        ++copies;
    }
    EXPECT_GE(copies, 3);  // the endless file and a file of each stage set

    // Copying them back brings B's old progress back.
    for (const auto& entry : fs::directory_iterator(folders[0]))
        fs::copy_file(entry.path(), fs::path(ClsData::G_RootPAthpersistentDataPath) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    ASSERT_TRUE(BeadListMgr::instance->FileBeadStageListLoad());
    EXPECT_EQ(localBests(true), oldS);
    EXPECT_EQ(std::stoll(plainLineOf(persist::endlessfile::kFileName)), 4000);

    // The next successful save ends the keeping.
    save();
    EXPECT_TRUE(services::keptaside::folders(ClsData::G_RootPAthpersistentDataPath).empty());
}

// A replacement names the copy the player saw: when another device saves while the chooser is
// open, nothing is replaced and the player is told.
TEST_F(CloudMerge, AReplacementRefusedWhenAnotherDeviceSavedWhileThePlayerChose) {
    enter("a");
    earn(true, 0, 320);
    save();
    enter("b");
    earn(true, 0, 100);
    openChooser();
    writeElsewhere({{0, 500}}, 1000);
    online_->UseDeviceCopy();
    finishFlow();
    EXPECT_EQ(online_->cloudFlow().outcome(), services::CloudOutcome::SavedElsewhere);
    EXPECT_TRUE(shown("SprCloudSaveMsg"));
    EXPECT_EQ(cloudBests(true), (Bests{{0, 500}}));
    EXPECT_TRUE(previousSlots().empty());
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeInstallations, CloudMergeCases, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) { return info.param.what; });

}  // namespace
