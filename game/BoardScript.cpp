#include "game/BoardScript.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"

std::string pressBeadInCell(engine::Scene& scene, int col, int row) {
    BeadMgr* board = BeadMgr::instance;
    const std::string where = "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
    if (board == nullptr || !board->piecesCreated()) return "no board in the scene";
    if (!board->insideGrid(col, row)) return where + " is outside the board";
    const BeadPosData& cell = board->cell(col, row);
    if (cell.state == BeadPosData::EMPTY) return where + " is empty";
    const BaseBead* bead = board->BaseBeadList[static_cast<size_t>(cell.idx)];
    const engine::Vec2 at = bead->object().canvasPosition();
    const engine::Widget* top = scene.widgetAt(at);
    if (top == nullptr) return where + ": nothing takes a press at its piece";
    if (&top->object() != &bead->object()) return where + ": its piece is covered by '" + top->object().name() + "'";
    scene.pointerDown(at);
    scene.pointerUp(at);
    return {};
}
