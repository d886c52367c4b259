// The copy chooser in the whole scene with the local account: the account screen's button opens
// it with this device's figures beside the account's, and Keep Both changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "GameSceneFixture.h"
#include "app/AccountPanel.h"
#include "app/PopUPMgr.h"
#include "engine/Widgets.h"
#include "persist/EndlessFile.h"
#include "services/GameGoogleManager.h"

namespace {

// Both tests below need two copies that differ, so they save one endless best to the account and
// then give this device another. The helpers set that figure, wait for online work frame by frame,
// and read the chooser's labels.
class CopyChooserScene : public apptest::GameSceneFixture {
protected:
    // Sets the best in memory and in the file under the data folder, so the two agree whichever
    // one is read. The file holds one encrypted line.
    void setEndlessBest(std::int64_t best) {
        ClsData::G_EndlessHCurrScore = best;
        engine::writeFileAtomically(
            dataFolder() + persist::endlessfile::kFileName,
            AesEncryptor::Encrypt(persist::endlessfile::formatBest(best), ClsData::G_EncryptFlag) + "\n");
    }
    // The condition is tested before each frame, so one that already holds costs no step. It is
    // tested once more for the result, so it must have no side effects.
    bool stepUntil(const std::function<bool()>& pred, int frames = 600) {
        for (int k = 0; k < frames && !pred(); ++k) step();
        return pred();
    }
    std::string figure(int side, int row) {
        engine::Label* label =
            PopUPMgr::instance->CopyFigures[static_cast<std::size_t>(side)][static_cast<std::size_t>(row)];
        return label != nullptr ? label->text : "<none>";
    }
};

TEST_F(CopyChooserScene, ShowsThisDevicesFiguresBesideTheAccountsAndKeepBothChangesNothing) {
    launch();
    toMenu();
    GameGoogleManager& online = *GameGoogleManager::instance;
    ASSERT_TRUE(stepUntil([&] { return online.CheckLogin(); }));
    setEndlessBest(4321);
    // Cloudflag falling only tells that the request has ended; the outcome tells that it ended in
    // a save. The account then holds 4321, and the 77 set afterwards stays on this device, so a
    // swapped pair of columns would show.
    online.SaveToCloudStart();
    ASSERT_TRUE(stepUntil([&] { return !online.Cloudflag(); }));
    ASSERT_EQ(online.cloudFlow().outcome(), services::CloudOutcome::Saved);
    setEndlessBest(77);

    click("MenuLeftHide");
    run(1.5);
    click("BtnAccount");
    click("AccountChooseCopy");
    ASSERT_TRUE(stepUntil([&] { return popupOpen("SprCopyChooser"); }));
    EXPECT_FALSE(AccountPanel::instance->isShowing()) << "the account screen gives way to the chooser";
    // Rows: S stars, B stars, endless best, play time, saved, device; side 0 this device's.
    EXPECT_EQ(figure(0, 2), "77");
    // Figures of a thousand and more are grouped: 4321 reads "4,321", while 77 stays as it is.
    EXPECT_EQ(figure(1, 2), "4,321");
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(figure(side, 0), "0");
        EXPECT_EQ(figure(side, 1), "0");
        EXPECT_TRUE(std::regex_match(figure(side, 3), std::regex("[0-9]+:[0-5][0-9]:[0-5][0-9]"))) << figure(side, 3);
        EXPECT_TRUE(
            std::regex_match(figure(side, 4), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]")))
            << figure(side, 4);
    }
    // One byte less than the zeroed array is offered, so the last byte stays zero and the name is
    // terminated even if it is cut.
    char host[65] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(figure(0, 5), host);
    EXPECT_EQ(figure(1, 5), host) << "the account's copy names the device that saved it";

    // Closing counts as the Keep Both answer: the flow ends as Chosen, and the best stays 77
    // instead of becoming the account's 4321.
    click("CopyChooserClose");
    EXPECT_FALSE(popupOpen("SprCopyChooser"));
    EXPECT_FALSE(online.Cloudflag());
    EXPECT_EQ(online.cloudFlow().outcome(), services::CloudOutcome::Chosen);
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 77);
}

// Using the account's copy keeps this device's aside; the account screen then offers it back,
// asks once more, and brings it back merged with what is held now, the kept folder gone.
// LUMEN_SCREENSHOT_DIR keeps the screen as it asks, as restore-replaced-copy.png.
TEST_F(CopyChooserScene, TheAccountScreenBringsTheReplacedCopyBackAfterAskingAgain) {
    launch();
    toMenu();
    GameGoogleManager& online = *GameGoogleManager::instance;
    ASSERT_TRUE(stepUntil([&] { return online.CheckLogin(); }));
    setEndlessBest(4321);
    online.SaveToCloudStart();
    ASSERT_TRUE(stepUntil([&] { return !online.Cloudflag(); }));
    setEndlessBest(9000);  // played here since, not saved

    click("MenuLeftHide");
    run(1.5);
    click("BtnAccount");
    EXPECT_FALSE(scene->find("AccountRestoreCopy")->activeInHierarchy()) << "nothing is kept yet";
    click("AccountChooseCopy");
    ASSERT_TRUE(stepUntil([&] { return popupOpen("SprCopyChooser"); }));
    // The account's 4321 is below the 9000 held here, so taking its copy shows as a drop, and the
    // later restore as a rise back to 9000.
    click("CopyUseAccount");
    ASSERT_TRUE(stepUntil([&] { return !online.Cloudflag(); }));
    ASSERT_EQ(ClsData::G_EndlessHCurrScore, 4321);
    ASSERT_FALSE(online.ReplacedCopyKeptAt().empty());

    click("MenuLeftHide");
    run(1.5);
    click("BtnAccount");
    AccountPanel& panel = *AccountPanel::instance;
    ASSERT_TRUE(scene->find("AccountRestoreCopy")->activeInHierarchy());
    click("AccountRestoreCopy");
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 4321) << "the first press only asks";
    EXPECT_NE(panel.LblMessage->text.find("Press again to restore it."), std::string::npos) << panel.LblMessage->text;
    EXPECT_NE(panel.LblMessage->text.find(online.ReplacedCopyKeptAt()), std::string::npos) << panel.LblMessage->text;
    step();
    keepScreenshot("restore-replaced-copy");
    click("AccountRestoreCopy");
    EXPECT_EQ(ClsData::G_EndlessHCurrScore, 9000);
    // Memory alone would not prove the restore, so the file's first line is decrypted and compared
    // too.
    const std::string endlessFile = engine::readWholeFile(dataFolder() + persist::endlessfile::kFileName);
    EXPECT_EQ(AesEncryptor::DecryptString(engine::splitLines(endlessFile).at(0), ClsData::G_EncryptFlag),
              persist::endlessfile::formatBest(9000));
    EXPECT_EQ(panel.LblMessage->text, "The replaced copy is back.");
    EXPECT_TRUE(online.ReplacedCopyKeptAt().empty());
    // The button's state is read after one more frame, once the kept copy is gone.
    step();
    EXPECT_FALSE(scene->find("AccountRestoreCopy")->activeInHierarchy());
}

}  // namespace
