// The real window under a virtual X display: the game binary is started on Xvfb, its window is
// resized so the canvas is letterboxed, and it is driven through its start screen to a stage by
// real mouse clicks (xdotool) at the places the game reports for its buttons; then a bead group is
// clicked and the score label must change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/sdl/WindowPlace.h"
#include "tests/VirtualDisplay.h"

#include <X11/Xlib.h>  // last: its macros (None, Bool, Status) would clash with the headers above

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kReplyTimeout = std::chrono::seconds(60);  // generous: sanitizer builds draw slowly

using testsupport::findProgram;

// The current environment with some variables replaced.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [key, value] : changes)
            if (entry.rfind(key + "=", 0) == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [key, value] : changes) env.push_back(key + "=" + value);
    return env;
}

// A child process with optional pipes to its standard input and output; killed if still running
// when it goes out of scope.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pipeIo, int keepFd = -1,
          bool errorsToOutput = false) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pipeIo) {
            if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        }
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, errorsToOutput && pipeIo ? out[1] : devNull, 2);
        if (!pipeIo) posix_spawn_file_actions_adddup2(&actions, devNull, 1);
        (void)keepFd;  // inherited because it is not close-on-exec
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(devNull);
        if (pipeIo) {
            ::close(in[0]);
            ::close(out[1]);
            toChild_ = in[1];
            fromChild_ = out[0];
        }
    }
    ~Child() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            if (!waitFor(std::chrono::seconds(5))) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void terminate() { ::kill(pid_, SIGTERM); }

    void send(const std::string& lines) {
        const char* p = lines.data();
        size_t left = lines.size();
        while (left > 0) {
            const ssize_t n = ::write(toChild_, p, left);
            if (n <= 0) return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    // The next line of output, or nullopt after the timeout or at the end of output.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd pfd{fromChild_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // The first output line that is a JSON object holding `key`.
    std::optional<nlohmann::json> readJsonWith(const std::string& key) {
        const auto deadline = Clock::now() + kReplyTimeout;
        while (Clock::now() < deadline) {
            auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (!line) return std::nullopt;
            if (line->empty() || (*line)[0] != '{') continue;
            auto j = nlohmann::json::parse(*line, nullptr, false);
            if (!j.is_discarded() && j.contains(key)) return j;
        }
        return std::nullopt;
    }

    bool waitFor(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    bool exited() const { return exited_; }
    std::string howItEnded() const {
        if (!exited_) return "still running";
        if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
        return "exit code " + std::to_string(exitCode());
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
    bool exited_ = false;
    int status_ = 0;
};

// Runs a program to its end and returns its output.
std::string runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Child child(argv, env, true);
    std::string out;
    while (auto line = child.readLine(std::chrono::seconds(20))) out += *line + "\n";
    child.waitFor(std::chrono::seconds(20));
    return out;
}

TEST(SdlWindowWithoutDisplay, SaysHowToRunTheGameAndFails) {
    const auto home = fs::temp_directory_path() / ("lumen-nodisplay-" + std::to_string(::getpid()));
    std::vector<std::string> env;
    for (const std::string& e : environmentWith({}))
        if (e.rfind("DISPLAY=", 0) != 0 && e.rfind("WAYLAND_DISPLAY=", 0) != 0 && e.rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(e);
    Child game({std::string(LUMEN_BINARY_DIR) + "/lumen", "--data-dir", (home / "data").string()}, env, true, -1, true);
    ASSERT_TRUE(game.started());
    std::string said;
    while (auto line = game.readLine(std::chrono::seconds(60))) said += *line + "\n";
    ASSERT_TRUE(game.waitFor(std::chrono::seconds(30)));
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("xvfb-run"), std::string::npos) << said;
    EXPECT_NE(said.find("--headless"), std::string::npos) << said;
    std::error_code ec;
    fs::remove_all(home, ec);
}

// The logo's wait is two seconds of game time unless the command line skips it.
TEST(GameCommandLine, SkipLogoShowsTheStartScreenOnTheFirstFrame) {
    const auto home = fs::temp_directory_path() / ("lumen-skiplogo-" + std::to_string(::getpid()));
    for (const bool skip : {false, true}) {
        std::vector<std::string> argv = {std::string(LUMEN_BINARY_DIR) + "/lumen",
                                         "--headless",
                                         "--data-dir",
                                         (home / "data").string(),
                                         "--script",
                                         "-"};
        if (skip) argv.push_back("--skip-logo");
        Child game(argv, environmentWith({}), true);
        ASSERT_TRUE(game.started());
        game.send("frames 1\nstate\nwait 2\nstate\nquit\n");
        const auto first = game.readJsonWith("G_MenuLevel");
        const auto later = game.readJsonWith("G_MenuLevel");
        ASSERT_TRUE(first && later) << "skip " << skip;
        EXPECT_EQ((*first)["G_MenuLevel"], skip ? 100 : 0) << "skip " << skip;
        EXPECT_EQ((*first)["PanLogo"], !skip) << "skip " << skip;
        EXPECT_EQ((*later)["G_MenuLevel"], 100) << "skip " << skip;
        ASSERT_TRUE(game.waitFor(std::chrono::seconds(30)));
        EXPECT_EQ(game.exitCode(), 0);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

// In sanitizer builds the game's leak check is left out: the desktop-bus and X libraries SDL loads
// keep allocations to the end that no code of ours can free (the unit tests check our own code).
std::string gameAsanOptions() {
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current != nullptr ? current : "";
    return options + (options.empty() ? "" : ":") + "detect_leaks=0";
}

class SdlWindowUnderXvfb : public testing::Test {
protected:
    void SetUp() override {
        xvfbPath_ = findProgram("Xvfb");
        xdotoolPath_ = findProgram("xdotool");
        if (!xvfbPath_ || !xdotoolPath_) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        dataDir_ = fs::temp_directory_path() / ("lumen-window-" + std::to_string(::getpid()));
        fs::create_directories(dataDir_);
        startDisplay();
    }
    void TearDown() override {
        game_.reset();
        display_.reset();
        std::error_code ec;
        if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
    }

    // Without GLX, as on a server, the game has to fall back to its software renderer.
    void startDisplay() {
        display_ = std::make_unique<testsupport::VirtualDisplay>(*xvfbPath_, false);
        ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
        display = display_->name();
    }

    void startGame() {
        const std::string binary = std::string(LUMEN_BINARY_DIR) + "/lumen";
        game_ = std::make_unique<Child>(
            std::vector<std::string>{binary, "--seed", "11", "--data-dir", (dataDir_ / "data").string(), "--skip-logo",
                                     "--script", "-"},
            environmentWith({{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", gameAsanOptions()}}),
            true);
        ASSERT_TRUE(game_->started());
    }

    // Where the game shows the named object, in window points.
    std::pair<int, int> where(const std::string& name) {
        game_->send("where " + name + "\n");
        auto reply = game_->readJsonWith("where");
        if (!reply) {
            ADD_FAILURE() << "no place reported for " << name;
            return {-1, -1};
        }
        return {(*reply)["window"][0].get<int>(), (*reply)["window"][1].get<int>()};
    }

    nlohmann::json state() {
        game_->send("state\n");
        auto reply = game_->readJsonWith("G_MenuLevel");
        if (!reply)
            ADD_FAILURE() << "no state; the game is "
                          << (game_->waitFor(std::chrono::milliseconds(0)) ? game_->howItEnded() : "silent");
        return reply.value_or(nlohmann::json::object());
    }

    // The state once it is as wanted, or after 5 s of frames without: on a loaded machine a
    // click can reach the game after the frames that followed it.
    nlohmann::json stateWhen(const std::function<bool(const nlohmann::json&)>& wanted) {
        nlohmann::json s = state();
        for (int i = 0; i < 25 && !wanted(s); ++i) {
            game_->send("wait 0.2\n");
            s = state();
        }
        return s;
    }
    nlohmann::json stateWith(const std::string& key, int wanted) {
        return stateWhen([&](const nlohmann::json& s) { return s.value(key, -1) == wanted; });
    }

    // The game's window id, once it shows; empty if the game ends first or never shows one.
    std::string window() {
        const auto deadline = Clock::now() + kReplyTimeout;
        while (Clock::now() < deadline && !game_->waitFor(std::chrono::milliseconds(200))) {
            const std::string out =
                runToEnd({*xdotoolPath_, "search", "--name", "^Lumen$"}, environmentWith({{"DISPLAY", display}}));
            if (!out.empty()) return out.substr(0, out.find('\n'));
        }
        if (game_->exited()) ADD_FAILURE() << "the game ended before its window showed: " << game_->howItEnded();
        return {};
    }

    // A real click of the mouse on the window; frames run meanwhile so the game sees it.
    void click(const std::string& name) {
        const auto [x, y] = where(name);
        runToEnd({*xdotoolPath_, "mousemove", "--window", windowId, std::to_string(x), std::to_string(y), "click", "1"},
                 environmentWith({{"DISPLAY", display}}));
        game_->send("wait 0.6\n");
    }

    // The place the game keeps of its last window, written before the game starts.
    void placeWindow(const engine::sdl::WindowPlace& place) {
        fs::create_directories(dataDir_ / "data");
        std::ofstream(dataDir_ / "data" / engine::sdl::WindowPlace::kFileName) << place.text();
    }

    std::string display;
    std::string windowId;
    std::unique_ptr<Child> game_;

private:
    std::optional<std::string> xvfbPath_, xdotoolPath_;
    fs::path dataDir_;
    std::unique_ptr<testsupport::VirtualDisplay> display_;
};

// The top-level windows a display maps and destroys, as its X server reports them.
class TopLevelWindowWatch {
public:
    explicit TopLevelWindowWatch(const std::string& display) : connection_(XOpenDisplay(display.c_str())) {
        if (connection_ == nullptr) return;
        XSelectInput(connection_, DefaultRootWindow(connection_), SubstructureNotifyMask);
        XSync(connection_, False);
    }
    ~TopLevelWindowWatch() {
        if (connection_ != nullptr) XCloseDisplay(connection_);
    }
    TopLevelWindowWatch(const TopLevelWindowWatch&) = delete;
    TopLevelWindowWatch& operator=(const TopLevelWindowWatch&) = delete;

    bool watching() const { return connection_ != nullptr; }

    // Reads what the server has reported so far.
    void catchUp() {
        XSync(connection_, False);
        while (XPending(connection_) > 0) {
            XEvent event;
            XNextEvent(connection_, &event);
            if (event.type == MapNotify) mapped_.push_back(event.xmap.window);
            if (event.type == DestroyNotify &&
                std::find(mapped_.begin(), mapped_.end(), event.xdestroywindow.window) != mapped_.end())
                ++destroyedAfterShowing_;
        }
    }
    size_t timesMapped() const { return mapped_.size(); }
    int destroyedAfterShowing() const { return destroyedAfterShowing_; }

private:
    Display* connection_;
    std::vector<Window> mapped_;
    int destroyedAfterShowing_ = 0;
};

// The first cell, in column order, whose bead has a neighbour of its colour.
std::optional<std::pair<int, int>> groupCell(const std::string& board) {
    if (board.size() != 100) return std::nullopt;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) {
            const char v = board[static_cast<size_t>(c * 10 + r)];
            if (v == '9') continue;
            if ((r < 9 && board[static_cast<size_t>(c * 10 + r + 1)] == v) ||
                (c < 9 && board[static_cast<size_t>((c + 1) * 10 + r)] == v))
                return std::make_pair(c, r);
        }
    return std::nullopt;
}

std::string pieceName(int col, int row) {
    char name[16];
    std::snprintf(name, sizeof name, "Bead%02d%02d%02d", col * 10 + row, col, row);
    return name;
}

TEST_F(SdlWindowUnderXvfb, MouseClicksReachAStageAndScoreAGroup) {
    if (!fs::exists(fs::path(LUMEN_SOURCE_DIR) / "assets" / "BeadListData_S.xml"))
        GTEST_SKIP() << "the stage definitions are not in assets/";
    // A window wider than the screen's shape, from the place the game keeps of its last window:
    // the canvas sits between bars, and clicks must be mapped through them. (A resize sent by
    // xdotool once the window shows was now and then lost to the game on a loaded machine.)
    placeWindow({0, 0, 800, 900});
    startGame();
    game_->send("wait 0.1\n");             // the logo gives way to the start screen at once (--skip-logo)
    ASSERT_EQ(state()["PanStart"], true);  // answered once the window has its renderer
    windowId = window();
    ASSERT_FALSE(windowId.empty()) << "no window named Lumen on " << display;
    EXPECT_EQ(where("GameStartClick").first, 400);  // the canvas centre, midway between the bars
    click("GameStartClick");
    EXPECT_EQ(stateWhen([](const nlohmann::json& now) { return now.value("PanMenu", false); })["PanMenu"], true);
    click("GamePlay1Click");
    EXPECT_EQ(stateWith("G_MenuLevel", 200)["G_MenuLevel"], 200);
    click("List000000");
    nlohmann::json s = stateWith("G_MenuLevel", 210);
    ASSERT_EQ(s["G_MenuLevel"], 210) << "the first stage did not start";
    ASSERT_EQ(s["G_CurrStage"], 0);
    const std::string scoreBefore = s.value("LblScore", "");

    const auto cell = groupCell(s.value("board", ""));
    ASSERT_TRUE(cell.has_value()) << "the stage has no group to clear";
    click(pieceName(cell->first, cell->second));
    s = stateWhen([](const nlohmann::json& now) { return now.value("G_CurrScore", 0) > 0; });
    EXPECT_GT(s["G_CurrScore"].get<int>(), 0);
    EXPECT_NE(s.value("LblScore", ""), scoreBefore);
    EXPECT_NE(s.value("LblScore", ""), "");

    game_->send("quit\n");
    ASSERT_TRUE(game_->waitFor(std::chrono::seconds(30))) << "the game did not end";
    EXPECT_EQ(game_->exitCode(), 0);
}

// Without a GPU each renderer the game tries first re-creates its window; the player must see one
// window appear, not one that flashes up and is replaced (whose id a click could still be sent to).
TEST_F(SdlWindowUnderXvfb, TheWindowIsShownOnceWhenItCanBeDrawnInto) {
    TopLevelWindowWatch watch(display);
    ASSERT_TRUE(watch.watching()) << "cannot watch " << display;
    startGame();
    game_->send("wait 0.1\n");
    ASSERT_TRUE(state().contains("PanStart"));
    watch.catchUp();
    EXPECT_EQ(watch.timesMapped(), 1u);
    EXPECT_EQ(watch.destroyedAfterShowing(), 0);
    game_->send("quit\n");
    ASSERT_TRUE(game_->waitFor(std::chrono::seconds(30)));
}

// The window steps the same fixed frames as a headless run and leaves out only frames in which
// nothing is due, sleeping through them: one script, run both ways, must print the same states,
// clock, play clock and board included. The waits are long enough for the window to sleep
// through most of them (the play clock's 0.2 s steps, the fall after a press, the menu's
// delayed starts).
TEST_F(SdlWindowUnderXvfb, AScriptPlaysTheSameGameInTheWindowAsHeadless) {
    const std::string script =
        "wait 1.9\nstate\nwait 0.2\nstate\n"  // the logo gives way to the start screen
        "click GameStartClick\nwait 1.3\nstate\n"
        "click GamePlay1Click\nwait 1\nclick List000000\nwait 0.1\nstate\nwait 0.15\nstate\n"
        "back 1\nwait 1\nback 1\nwait 1\n"
        "click GamePlay3Click\nwait 1.1\nstate\n"  // the endless game starts 0.3 s after the click
        "playgroups 2\nwait 2.7\nstate\n"
        "playgroups 1\nframes 7\nstate\n"  // in the middle of the fall
        "back 1\nwait 3.05\nstate\n"       // back to the menu
        "click GamePlay3Click\nwait 0.25\nstate\n"
        "wait 4\nstate\nquit\n";
    constexpr int kStates = 11;
    const auto run = [&](bool headless, const std::string& tag) {
        // The same folder for both: its name is part of the state.
        const fs::path data = fs::temp_directory_path() / ("lumen-diff-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(data, ec);
        std::vector<std::string> argv = {
            std::string(LUMEN_BINARY_DIR) + "/lumen", "--seed", "5", "--data-dir", data.string(), "--script", "-"};
        if (headless) argv.insert(argv.begin() + 1, "--headless");
        Child game(
            argv,
            environmentWith({{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", gameAsanOptions()}}),
            true);
        std::vector<nlohmann::json> states;
        if (!game.started()) return states;
        game.send(script);
        for (int i = 0; i < kStates; ++i) {
            auto s = game.readJsonWith("G_MenuLevel");
            if (!s) break;
            states.push_back(std::move(*s));
        }
        EXPECT_TRUE(game.waitFor(std::chrono::seconds(30))) << tag << " did not end";
        fs::remove_all(data, ec);
        return states;
    };
    const std::vector<nlohmann::json> headless = run(true, "headless");
    const std::vector<nlohmann::json> window = run(false, "window");
    ASSERT_EQ(headless.size(), size_t{kStates});
    ASSERT_EQ(window.size(), size_t{kStates});
    EXPECT_EQ(headless[0]["G_MenuLevel"], 0) << "the logo";
    EXPECT_EQ(headless[1]["G_MenuLevel"], 100) << "the start screen";
    EXPECT_NE(headless[3]["G_MenuLevel"], 210) << "the stage starts 0.2 s after its click";
    EXPECT_EQ(headless[4]["G_MenuLevel"], 210);
    EXPECT_EQ(headless[6]["G_GameMode"], 3) << "the endless game did not start";
    EXPECT_GT(headless[6]["G_EndlessCurrScore"].get<long long>(), 0) << "no group was played";
    EXPECT_GT(headless[10]["G_GameTotPlayTime"].get<double>(), 8) << "the play clock did not run";
    for (size_t i = 0; i < headless.size(); ++i)
        for (const auto& [key, value] : headless[i].items())
            EXPECT_EQ(window[i].value(key, nlohmann::json()), value) << "state " << i << ", " << key;
}

// On a display with GLX but no direct rendering (Xvfb), OpenGL would rasterise on the CPU with a
// thread per core: the game draws with the software renderer and says why on its error stream.
TEST(SdlWindowUnderXvfbWithGlx, TakesTheSoftwareRendererAndSaysWhy) {
    const auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::VirtualDisplay display(*xvfb, true);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path data = fs::temp_directory_path() / ("lumen-glx-" + std::to_string(::getpid()));
    Child game({std::string(LUMEN_BINARY_DIR) + "/lumen", "--data-dir", data.string(), "--skip-logo", "--script", "-"},
               environmentWith(
                   {{"DISPLAY", display.name()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", gameAsanOptions()}}),
               true, -1, true);
    ASSERT_TRUE(game.started());
    game.send("wait 0.1\nstate\nquit\n");
    std::string said;
    while (auto line = game.readLine(kReplyTimeout)) {
        said += *line + "\n";
        if (line->find("G_MenuLevel") != std::string::npos) break;
    }
    EXPECT_NE(said.find("G_MenuLevel"), std::string::npos) << said;
    EXPECT_NE(said.find("no direct rendering"), std::string::npos) << said;
    EXPECT_NE(said.find("software renderer"), std::string::npos) << said;
    ASSERT_TRUE(game.waitFor(std::chrono::seconds(30)));
    EXPECT_EQ(game.exitCode(), 0);
    std::error_code ec;
    fs::remove_all(data, ec);
}

TEST_F(SdlWindowUnderXvfb, TheSystemsQuitRequestEndsTheGameCleanly) {
    startGame();
    game_->send("wait 0.5\nstate\n");
    ASSERT_TRUE(game_->readJsonWith("G_MenuLevel").has_value());
    game_->terminate();  // what a session's log-out sends
    game_->send("wait 5\n");
    ASSERT_TRUE(game_->waitFor(std::chrono::seconds(30))) << "the quit request did not end the game";
    EXPECT_EQ(game_->exitCode(), 0);
}

}  // namespace
