#include "tools/monkey/Session.h"

#include <stdlib.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "app/GameScene.h"
#include "app/GameState.h"
#include "app/InvariantWatch.h"
#include "app/ScriptCommands.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "persist/BuildConfig.h"
#include "services/ServiceFaults.h"

namespace monkey {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kHalfWidth = 360, kHalfHeight = 640;

bool takesTaps(const engine::Widget& w) {
    if (const auto* b = dynamic_cast<const engine::Button*>(&w)) return b->interactable;
    if (const auto* t = dynamic_cast<const engine::Toggle*>(&w)) return t->interactable;
    if (const auto* d = dynamic_cast<const engine::Dropdown*>(&w)) return d->interactable;
    return false;
}

}  // namespace

Session::Session(const std::string& installed, unsigned long long seed, std::set<std::string> ignored)
    : ignored_(std::move(ignored)) {
    char folder[] = "/tmp/lumen-monkey-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a data folder");
    dataDir_ = folder;
    engine::setConsoleSink([](const std::string&) {});
    persist::BuildConfig::setCurrent(persist::BuildConfig::load(persist::BuildConfig::defaultPath(installed)));
    InvariantWatch::setCheckEveryFrame(true);
    InvariantWatch::setHandler([this](const InvariantWatch::Violations& all) {
        if (fault_) return;
        InvariantWatch::Violations found;
        for (const auto& v : all)
            if (ignored_.count(v.invariant) == 0) found.push_back(v);
        if (!found.empty()) fault_ = Fault{found.front().invariant, InvariantWatch::describe(found)};
    });

    engine::PlatformInfo info;
    info.persistentDataPath = dataDir_;
    info.dataPath = installed;
    info.version = LUMEN_VERSION;
    info.systemLanguage = engine::systemLanguageFromEnvironment();
    scene_ = std::make_unique<engine::Scene>(info);
    scene_->random().setSeed(seed);
    app::buildGameScene(*scene_);
    runner_ = std::make_unique<engine::ScriptRunner>(*scene_, kFrame, discard_);
    runner_->setStateProvider([this] { return app::gameState(*scene_); });
    app::addGameCommands(*runner_, *scene_);
    scene_->begin();
}

Session::~Session() {
    runner_.reset();
    scene_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

std::string Session::run(const std::string& line) {
    std::string error = runner_->runLine(line);
    discard_.str({});
    return error;
}

bool Session::quit() const { return scene_->platform().quitRequested() || runner_->finished(); }
long long Session::frames() const { return scene_->clock().frame(); }

namespace {

int uniform(std::mt19937_64& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

template <class T, std::size_t N>
const T& oneOf(std::mt19937_64& rng, const std::array<T, N>& choices) {
    return choices[static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(N) - 1))];
}

std::string pointerLine(const char* command, engine::Vec2 p, const std::string& note) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.2f %.2f", command, static_cast<double>(p.x), static_cast<double>(p.y));
    return note.empty() ? std::string(text) : std::string(text) + "  # " + note;
}

// A hand held still: nothing for 0 frames, else `frames N`.
void holdFor(std::vector<std::string>& lines, int frames) {
    if (frames > 0) lines.push_back("frames " + std::to_string(frames));
}

// The game's shortcuts, the keys that move and press the focus, the back keys, and a few it ignores.
constexpr std::array<const char*, 26> kKeys{
    "Left", "Right", "Up",  "Down",   "Return",       "Space",      "U",   "ctrl+z",   "R",      "N",
    "L",    "M",     "F11", "Escape", "Backspace",    "alt+return", "Tab", "kp_enter", "ctrl+u", "shift+r",
    "Home", "7",     "Y",   "ctrl+y", "ctrl+shift+z", "H"};
constexpr std::array<const char*, 6> kPadButtons{"a", "b", "dpup", "dpdown", "dpleft", "dpright"};
// What resets the board under a held press, or might.
constexpr std::array<const char*, 10> kResets{"key U",  "key ctrl+z", "key R", "key L",      "key N",
                                              "back 1", "back 4",     "pad a", "key Return", "key Y"};
constexpr std::array<const char*, 6> kTexts{"ann", "\"Bob Two\"", "\xe5\x90\x8d\xe5\x89\x8d",
                                            "a",   "\"\"",        "a_rather_long_player_name_0123456789"};

}  // namespace

std::vector<std::string> Session::nextAction(std::mt19937_64& rng) {
    const int pick = uniform(rng, 0, 99);
    if (pick < 22) {
        const Target t = buttonTarget(rng).value_or(pressTarget(rng));
        return {pointerLine("tap", t.at, t.note)};
    }
    if (pick < 42) return heldPress(rng);
    if (pick < 47) return doublePress(rng);
    if (pick < 52) return pressOverReset(rng);
    if (pick < 57) {
        const Target t = anyTarget(rng);
        return {pointerLine("tap", t.at, t.note)};
    }
    if (pick < 65) return {"back " + std::to_string(uniform(rng, 1, 12))};
    if (pick < 78) return {std::string("key ") + oneOf(rng, kKeys)};
    if (pick < 85) return {std::string("pad ") + oneOf(rng, kPadButtons)};
    if (pick < 87) {
        const std::vector<std::string> names = services::ServiceFaults::allNames();
        const std::string name = names[static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(names.size()) - 1))];
        switch (uniform(rng, 0, 5)) {
            case 0: return {"fail clear"};
            case 1: return {"fail " + name + " always"};
            case 2: return {"fail " + name + " " + std::to_string(uniform(rng, 1, 3))};
            default: return {"fail " + name};
        }
    }
    if (pick < 89 && scene_->focus().typingField() != nullptr) return {std::string("type ") + oneOf(rng, kTexts)};
    char text[32];
    std::snprintf(text, sizeof text, "wait %.2f", uniform(rng, 0, 60) / 100.0);
    return {text};
}

// Press, hold 0 to 40 frames, release: where it was pressed, or after sliding elsewhere (a drag,
// most often from one bead to another).
std::vector<std::string> Session::heldPress(std::mt19937_64& rng) {
    const Target from = pressTarget(rng);
    std::vector<std::string> lines{pointerLine("press", from.at, from.note)};
    holdFor(lines, uniform(rng, 0, 40));
    Target to = from;
    if (uniform(rng, 0, 3) == 0)
        to = uniform(rng, 0, 2) > 0 ? beadTarget(rng).value_or(anyTarget(rng)) : anyTarget(rng);
    lines.push_back(pointerLine("release", to.at, to.note));
    return lines;
}

// A second press before the first was released (two fingers, or a lost release), then one
// release, or none.
std::vector<std::string> Session::doublePress(std::mt19937_64& rng) {
    const Target first = pressTarget(rng), second = pressTarget(rng);
    std::vector<std::string> lines{pointerLine("press", first.at, first.note)};
    holdFor(lines, uniform(rng, 0, 20));
    lines.push_back(pointerLine("press", second.at, second.note));
    holdFor(lines, uniform(rng, 0, 20));
    switch (uniform(rng, 0, 3)) {
        case 0: break;
        case 1: lines.push_back(pointerLine("release", first.at, first.note)); break;
        default: lines.push_back(pointerLine("release", second.at, second.note)); break;
    }
    return lines;
}

// A bead held while the other hand undoes, restarts, leaves or presses a key, then let go.
std::vector<std::string> Session::pressOverReset(std::mt19937_64& rng) {
    const Target bead = beadTarget(rng).value_or(pressTarget(rng));
    std::vector<std::string> lines{pointerLine("press", bead.at, bead.note)};
    holdFor(lines, uniform(rng, 0, 10));
    lines.emplace_back(oneOf(rng, kResets));
    holdFor(lines, uniform(rng, 0, 40));
    lines.push_back(pointerLine("release", bead.at, bead.note));
    return lines;
}

Session::Target Session::pressTarget(std::mt19937_64& rng) {
    const int pick = uniform(rng, 0, 9);
    std::optional<Target> t = pick < 6 ? beadTarget(rng) : pick < 9 ? buttonTarget(rng) : std::nullopt;
    if (!t && pick < 6) t = buttonTarget(rng);
    return t.value_or(anyTarget(rng));
}

Session::Target Session::anyTarget(std::mt19937_64& rng) {
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight);
    return {{x(rng), y(rng)}, ""};
}

// The centre of a button, toggle or drop-down that a finger reaches there: the first of them in
// a random order that nothing covers (a uniform pick among those a finger reaches, found with few
// hit tests, each a walk of the whole scene).
std::optional<Session::Target> Session::buttonTarget(std::mt19937_64& rng) {
    std::vector<engine::Widget*> candidates;
    scene_->forEachObject([&](engine::SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyPending()) return;
        for (const auto& c : o.components()) {
            auto* w = dynamic_cast<engine::Widget*>(c.get());
            if (w != nullptr && w->raycastTarget && w->enabled() && takesTaps(*w)) candidates.push_back(w);
        }
    });
    std::shuffle(candidates.begin(), candidates.end(), rng);
    for (engine::Widget* w : candidates) {
        // Most players asked whether to quit stay, and a seed that quits has no more to try.
        if (w->object().name() == "GameQuitOK" && uniform(rng, 0, 9) != 0) continue;
        const engine::Vec2 p = w->canvasCentre();
        if (std::abs(p.x) <= kHalfWidth && std::abs(p.y) <= kHalfHeight && scene_->widgetAt(p) == w)
            return Target{p, w->object().name()};
    }
    return std::nullopt;
}

// The piece of a random non-empty cell (whatever lies on top of it takes the press).
std::optional<Session::Target> Session::beadTarget(std::mt19937_64& rng) {
    const BeadMgr* board = BeadMgr::instance;
    std::vector<engine::Vec2> beads;
    if (board != nullptr && board->piecesCreated())
        for (int col = 0; col < board->cols; ++col)
            for (int row = 0; row < board->rows; ++row) {
                const BeadPosData& c = board->cell(col, row);
                if (c.state == BeadPosData::EMPTY || c.idx < 0 ||
                    static_cast<size_t>(c.idx) >= board->BaseBeadList.size())
                    continue;
                const engine::Vec2 p = board->BaseBeadList[static_cast<size_t>(c.idx)]->object().canvasPosition();
                if (std::abs(p.x) <= kHalfWidth && std::abs(p.y) <= kHalfHeight) beads.push_back(p);
            }
    if (beads.empty()) return std::nullopt;
    return Target{beads[std::uniform_int_distribution<size_t>(0, beads.size() - 1)(rng)], "bead"};
}

}  // namespace monkey
