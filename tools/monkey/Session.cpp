#include "tools/monkey/Session.h"

#include <stdlib.h>

#include <cstdio>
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

namespace monkey {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kHalfWidth = 360, kHalfHeight = 640;

std::string tapLine(engine::Vec2 p, const std::string& note) {
    char text[64];
    std::snprintf(text, sizeof text, "tap %.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y));
    return note.empty() ? std::string(text) : std::string(text) + "  # " + note;
}

bool takesTaps(const engine::Widget& w) {
    if (const auto* b = dynamic_cast<const engine::Button*>(&w)) return b->interactable;
    if (const auto* t = dynamic_cast<const engine::Toggle*>(&w)) return t->interactable;
    if (const auto* d = dynamic_cast<const engine::Dropdown*>(&w)) return d->interactable;
    return false;
}

}  // namespace

Session::Session(const std::string& installed, unsigned long long seed) {
    char folder[] = "/tmp/lumen-monkey-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a data folder");
    dataDir_ = folder;
    engine::setConsoleSink([](const std::string&) {});
    BuildConfig::setCurrent(BuildConfig::load(BuildConfig::defaultPath(installed)));
    InvariantWatch::setCheckEveryFrame(true);
    InvariantWatch::setHandler([this](const InvariantWatch::Violations& found) {
        if (fault_) return;
        fault_ = Fault{found.front().invariant, InvariantWatch::describe(found)};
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

std::string Session::nextAction(std::mt19937_64& rng) {
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
    if (pick < 40) return tapOnButton(rng);
    if (pick < 70) return tapOnBead(rng);
    if (pick < 80) {
        std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight);
        return tapLine({x(rng), y(rng)}, "");
    }
    if (pick < 87) return "back " + std::to_string(std::uniform_int_distribution<int>(1, 3)(rng));
    char text[32];
    std::snprintf(text, sizeof text, "wait %.2f", std::uniform_int_distribution<int>(0, 60)(rng) / 100.0);
    return text;
}

// A tap at the centre of a button, toggle or drop-down that a finger reaches there.
std::string Session::tapOnButton(std::mt19937_64& rng) {
    std::vector<engine::Widget*> reachable;
    scene_->forEachObject([&](engine::SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyPending()) return;
        for (const auto& c : o.components()) {
            auto* w = dynamic_cast<engine::Widget*>(c.get());
            if (w == nullptr || !w->raycastTarget || !w->enabled() || !takesTaps(*w)) continue;
            const engine::Vec2 p = w->canvasCentre();
            if (std::abs(p.x) > kHalfWidth || std::abs(p.y) > kHalfHeight) continue;
            if (scene_->widgetAt(p) == w) reachable.push_back(w);
        }
    });
    if (reachable.empty()) return tapOnBead(rng);
    engine::Widget* w = reachable[std::uniform_int_distribution<size_t>(0, reachable.size() - 1)(rng)];
    return tapLine(w->canvasCentre(), w->object().name());
}

// A tap on the piece of a random non-empty cell (whatever lies on top of it takes the tap).
std::string Session::tapOnBead(std::mt19937_64& rng) {
    const BeadMgr* board = BeadMgr::instance;
    std::vector<engine::Vec2> beads;
    if (board != nullptr && board->piecesCreated())
        for (int col = 0; col < board->cols; ++col)
            for (int row = 0; row < board->rows; ++row) {
                const BeadPosData& c = board->cell(col, row);
                if (c.state == BeadPosData::EMPTY || c.idx < 0 || static_cast<size_t>(c.idx) >= board->BaseBeadList.size())
                    continue;
                const engine::Vec2 p = board->BaseBeadList[static_cast<size_t>(c.idx)]->object().canvasPosition();
                if (std::abs(p.x) <= kHalfWidth && std::abs(p.y) <= kHalfHeight) beads.push_back(p);
            }
    if (beads.empty()) {
        std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight);
        return tapLine({x(rng), y(rng)}, "");
    }
    return tapLine(beads[std::uniform_int_distribution<size_t>(0, beads.size() - 1)(rng)], "bead");
}

}  // namespace monkey
