// A save the disk refuses is told to the player, once, with why: the error log alone left a
// player to lose the session's options, endless best and stages at quit without knowing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "GameSceneFixture.h"
#include "app/PopUPMgr.h"
#include "app/SoundMgr.h"
#include "engine/AtomicFile.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "game/SaveWriter.h"
#include "persist/EndlessFile.h"
#include "stages/BeadListMgr.h"

namespace {

namespace fs = std::filesystem;

const char* const kSettingsFile = "csz4d17jugbmp0y7u8dazq.icfg";

// Files may grow to a few bytes only while it lives: the write of a save stops as on a full disk
// (EFBIG), for root too. The error log cannot grow either; nothing else is written meanwhile.
class FileSizeLimit {
public:
    FileSizeLimit() {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        tight.rlim_cur = 16;
        set_ = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

class SaveFailure : public apptest::GameSceneFixture {
public:
    using GameSceneFixture::click;
    using GameSceneFixture::dataFolder;

    void SetUp() override {
        GameSceneFixture::SetUp();
        launch();
        toMenu();
    }
    std::string noticeMessage() const { return PopUPMgr::instance->SprDataNoticeMessage->text; }
    void expectTold(const char* message) {
        ASSERT_TRUE(popupOpen("SprDataNotice"));
        EXPECT_EQ(text("SprDataNoticeTitle"), PopUPMgr::kNotSavedTitle);
        EXPECT_EQ(noticeMessage(), message);
    }
    // A folder where the save file belongs: the rename over it fails (EISDIR), for root too.
    void folderInPlaceOf(const std::string& name) {
        const fs::path path = fs::path(dataFolder()) / name;
        fs::remove(path);
        fs::create_directories(path);
    }
    // The error log's file may itself be refused; the console has every line.
    bool logged(const std::string& label) const {
        for (const std::string& line : console)
            if (line.find(label) != std::string::npos) return true;
        return false;
    }
};

// ---- Why, for each way the disk refuses

struct RefusalCase {
    const char* name;
    const char* message;
    bool needsPermissions;                             // root writes whatever the permissions say
    std::function<void(SaveFailure&)> changeAnOption;  // makes the disk refuse, then changes an option
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SaveRefused : public SaveFailure, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SaveRefused, TellsThePlayerWhyAndLogsTheWritersLine) {
    const RefusalCase& c = GetParam();
    if (c.needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    ASSERT_FALSE(popupOpen("SprDataNotice"));
    c.changeAnOption(*this);
    ASSERT_TRUE(fs::is_directory(dataFolder()));
    ::chmod(dataFolder().c_str(), 0700);  // the log can be read again
    step();
    expectTold(c.message);
    EXPECT_TRUE(logged("SoundMgr::FileSettingSave error="));
    EXPECT_TRUE(ClsData::G_SoundEffectFlag == false) << "the option itself changed";
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveRefused,
                         testing::Values(RefusalCase{"SaveFileReplacedByAFolder", PopUPMgr::kNotSavedFolderInTheWay,
                                                     false,
                                                     [](SaveFailure& t) {
                                                         t.folderInPlaceOf(kSettingsFile);
                                                         t.click("SoundClick");
                                                     }},
                                         RefusalCase{"ReadOnlyDataFolder", PopUPMgr::kNotSavedNotPermitted, true,
                                                     [](SaveFailure& t) {
                                                         ASSERT_EQ(::chmod(t.dataFolder().c_str(), 0500), 0);
                                                         t.click("SoundClick");
                                                     }},
                                         RefusalCase{"FullDisk", PopUPMgr::kNotSavedDiskFull, false,
                                                     [](SaveFailure& t) {
                                                         const FileSizeLimit limit;
                                                         ASSERT_TRUE(limit.set());
                                                         t.click("SoundClick");
                                                     }}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- Every save of progress, and once a process

TEST_F(SaveFailure, EachSaveOfProgressIsToldOnceAndTheGamePlaysOn) {
    struct Save {
        const char* name;
        std::string file;
        std::function<void()> play;  // a change that writes the file
        const char* label;
    };
    const Save saves[] = {
        {"endless best", persist::endlessfile::kFileName + 1,
         [this] {
             click("GamePlay3Click");
             run(0.5);
             ASSERT_TRUE(pressAnyGroup());
         },
         "BeadMgr::FileEndLessSave error="},
        {"stage progress", "SSwpqa9l3zsd1d1xsd9g0vfxS01.icfg",
         [this] {
             startStage(gamemode::kStageS, 0);
             bead(0, 0);
             bead(0, 0);
         },
         "BeadListMgr::BeadStageListSave error="},
        {"options", kSettingsFile, [this] { click("SoundClick"); }, "SoundMgr::FileSettingSave error="},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        scene.reset();
        fs::remove_all(dataFolder());
        relaunch();
        folderInPlaceOf(s.file);  // after start-up, which keeps aside what it cannot read
        toMenu();
        s.play();
        step();
        expectTold(PopUPMgr::kNotSavedFolderInTheWay);
        EXPECT_TRUE(logged(s.label));
        click("SprDataNoticeOK");
        EXPECT_FALSE(popupOpen("SprDataNotice"));

        // Every later failure reaches the log only.
        console.clear();
        folderInPlaceOf(kSettingsFile);
        click("SoundClick");
        step(5);
        EXPECT_FALSE(popupOpen("SprDataNotice")) << "told once";
        EXPECT_TRUE(logged("SoundMgr::FileSettingSave error="));
    }
}

// A save that waits for the logo, or for a cloud operation's card, is told when it has gone.
TEST_F(SaveFailure, WaitsForTheLogoAndForAnotherNotice) {
    relaunch();
    folderInPlaceOf(kSettingsFile);
    ClsData::G_SaveDataUnreadable = true;  // a damaged file was kept aside at start-up
    SoundMgr::instance->FileSettingSave();
    step(5);
    EXPECT_FALSE(popupOpen("SprDataNotice")) << "the logo is up";
    toMenu();
    step();
    ASSERT_TRUE(popupOpen("SprDataNotice"));
    EXPECT_EQ(text("SprDataNoticeTitle"), PopUPMgr::kUnreadableTitle);
    click("SprDataNoticeOK");
    step();
    expectTold(PopUPMgr::kNotSavedFolderInTheWay);
}

// The cause each refusal of the system is told as.
TEST(SaveWriterCause, FollowsTheSystemsReason) {
    struct Case {
        int error;
        game::savewriter::Cause cause;
    };
    for (const Case c : {Case{ENOSPC, game::savewriter::kDiskFull}, Case{EDQUOT, game::savewriter::kDiskFull},
                         Case{EFBIG, game::savewriter::kDiskFull}, Case{EACCES, game::savewriter::kNotPermitted},
                         Case{EROFS, game::savewriter::kNotPermitted}, Case{EISDIR, game::savewriter::kFolderInTheWay},
                         Case{ENOTDIR, game::savewriter::kFolderInTheWay}, Case{EIO, game::savewriter::kOther}})
        EXPECT_EQ(game::savewriter::causeOf(engine::FileSystemError("cannot write", c.error)), c.cause) << c.error;
    EXPECT_EQ(game::savewriter::causeOf(std::runtime_error("no system error")), game::savewriter::kOther);
}

}  // namespace
