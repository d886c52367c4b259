// What the browser tests read of the running game, the way the headless runner's `state` and
// `where` read it: they then press the page with real pointer and touch events at those places.
#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/GameState.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/web/WebApp.h"
#include "game/BeadMgr.h"

namespace {

std::string g_answer;  // the last answer, alive until the next call

const char* answer(const nlohmann::json& value) {
    g_answer = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return g_answer.c_str();
}

nlohmann::json surfacePoint(engine::web::WebApp& app, engine::Vec2 canvasPoint) {
    const engine::Vec2 p = app.toSurface(canvasPoint);
    return {{"x", p.x}, {"y", p.y}};
}

}  // namespace

extern "C" {

// The game's state (app/GameState.h) as JSON.
EMSCRIPTEN_KEEPALIVE const char* lumen_probe_state() {
    engine::web::WebApp* app = engine::web::WebApp::current();
    return answer(app != nullptr ? app::gameState(app->scene()) : nlohmann::json());
}

// Where the active object `name` shows, in the surface's pixels; null when none is active.
EMSCRIPTEN_KEEPALIVE const char* lumen_probe_where(const char* name) {
    engine::web::WebApp* app = engine::web::WebApp::current();
    if (app == nullptr) return answer(nullptr);
    engine::SceneObject* found = nullptr;
    app->scene().forEachObject([&](engine::SceneObject& o) {
        if (found == nullptr && o.name() == name && o.activeInHierarchy() && !o.destroyPending()) found = &o;
    });
    return answer(found != nullptr ? surfacePoint(*app, found->canvasPosition()) : nlohmann::json());
}

// Where the piece of the first group on the board (by cell index) shows; null when no group is left.
EMSCRIPTEN_KEEPALIVE const char* lumen_probe_group() {
    engine::web::WebApp* app = engine::web::WebApp::current();
    BeadMgr* board = BeadMgr::instance;
    if (app == nullptr || board == nullptr || !board->piecesCreated()) return answer(nullptr);
    for (int c = 0; c < board->cols; ++c)
        for (int r = 0; r < board->rows; ++r)
            if (board->AllFindMatchBeadAuto(c, r)) {
                const BaseBead* bead = board->BaseBeadList[static_cast<std::size_t>(board->cell(c, r).idx)];
                return answer(surfacePoint(*app, bead->object().canvasPosition()));
            }
    return answer(nullptr);
}
}
