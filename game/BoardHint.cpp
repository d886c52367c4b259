/*
 * Marks the group that the advisor would press next with pulsing rings. One hidden ring per cell
 * is made at start; Show() turns a suggested press into its whole group and lights those rings,
 * and update() animates them until the layout changes or play stops. The marked cells and the
 * layout they belong to are set and cleared together.
 */
#include "game/BoardHint.h"

#include <cmath>
#include <numbers>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BeadMgr.h"
#include "game/BeadTemplate.h"
#include "game/ClsData.h"
#include "rules/BoardRules.h"
#include "rules/PlayAdvisor.h"

BoardHint::BoardHint() = default;
BoardHint::~BoardHint() = default;

BeadMgr* BoardHint::board() const { return BeadMgr::instance; }

void BoardHint::start() {
    const BeadMgr* b = board();
    // The ring count is fixed here, so the board must be registered and have its size before this
    // runs.
    const int cells = b != nullptr ? b->cols * b->rows : 0;
    for (int i = 0; i < cells; ++i) {
        engine::SceneObject& ring = object().createChild("HintRing" + std::to_string(i));
        auto* sprite = ring.addComponent<engine::Sprite>("HintRing");
        sprite->size = {game::beadtemplate::kBeadSize * 1.2f, game::beadtemplate::kBeadSize * 1.2f};
        ring.setActive(false);
        rings_.push_back(sprite);
    }
}

rules::PlayAdvisor& BoardHint::advisor() {
    const auto goal = ClsData::G_GameMode == gamemode::kStageB ? rules::SolveGoal::Beads : rules::SolveGoal::Score;
    // An advisor serves one goal, so a change of game mode replaces it; otherwise the same one is
    // reused. A reference from an earlier call dies with the replaced advisor.
    if (advisor_ == nullptr || advisor_->goal() != goal) advisor_ = std::make_unique<rules::PlayAdvisor>(goal);
    return *advisor_;
}

int BoardHint::LineValueFromStart(const std::string& digits) {
    std::vector<int> cells;
    // Characters other than digits become -1, so "09x" gives 0, 9, -1.
    for (char c : digits) cells.push_back(c >= '0' && c <= '9' ? c - '0' : -1);
    advisor().lineFrom(cells);
    return advisor().lineValue();
}

std::pair<int, int> BoardHint::NextPress() {
    BeadMgr* b = board();
    // A column of -1 means there is no press to suggest, which Show() tests for.
    if (b == nullptr || !b->betweenMoves()) return {-1, -1};
    const auto& line = advisor().lineFrom(b->currentLayout());
    if (line.empty()) return {-1, -1};
    return {line.front().col, line.front().row};
}

bool BoardHint::Show() {
    BeadMgr* b = board();
    if (b == nullptr || !b->acceptsPlayerInput()) return false;
    const auto [col, row] = NextPress();
    using Rules = rules::PortableBoardRules;
    Rules rules;
    const std::vector<int> layout = b != nullptr ? b->currentLayout() : std::vector<int>{};
    Rules::Group group;
    // The order matters: the size is checked before setCells reads the raw pointer, and findGroup
    // runs only on a loaded board with a real column. A group of fewer than two beads is not
    // marked.
    if (col < 0 || layout.size() != static_cast<size_t>(Rules::kCells) || !rules.setCells(layout.data()) ||
        rules.findGroup(col, row, group) < 2) {
        hide();
        return false;
    }
    // Must come before the new cells are stored: it switches off the old rings by the old list,
    // then empties it.
    hide();
    group.forEachCell([&](int c, int r) { markedCells_.push_back(Rules::cellIndex(c, r)); });
    markedLayout_ = b->layoutDigits();
    b->HintUsed = true;
    shownAt_ = scene().clock().time();
    for (int cell : markedCells_) {
        if (cell < 0 || static_cast<size_t>(cell) >= rings_.size()) continue;
        // Cells count down the columns: with 10 rows, cell 37 is column 3, row 7.
        const engine::Vec2 home = b->homePosition(cell / b->rows, cell % b->rows);
        rings_[static_cast<size_t>(cell)]->object().setLocalPosition(home.x, home.y);
        rings_[static_cast<size_t>(cell)]->object().setActive(true);
    }
    return true;
}

void BoardHint::hide() {
    for (int cell : markedCells_)
        if (cell >= 0 && static_cast<size_t>(cell) < rings_.size())
            rings_[static_cast<size_t>(cell)]->object().setActive(false);
    markedCells_.clear();
    markedLayout_.clear();
}

void BoardHint::update() {
    if (!shown()) return;
    const BeadMgr* b = board();
    // Rings stay at fixed positions, so any change in the layout would leave them around the wrong
    // beads.
    if (b == nullptr || !b->inPlay() || b->layoutDigits() != markedLayout_) {
        hide();
        return;
    }
    // A slow beat, so the mark draws the eye without hiding the beads.
    const double beat = std::sin(2 * std::numbers::pi * 1.2 * (scene().clock().time() - shownAt_));
    // The sine runs from -1 to 1, so the scale swings between 0.94 and 1.06 and the alpha between
    // 0.6 and 1. Measured from shownAt_, the beat starts at the ring's normal size.
    const float scale = 1.0f + 0.06f * static_cast<float>(beat);
    const float alpha = 0.8f + 0.2f * static_cast<float>(beat);
    for (int cell : markedCells_) {
        engine::Sprite* ring = rings_[static_cast<size_t>(cell)];
        ring->object().setLocalScale(scale, scale, 1);
        ring->tint = {1, 1, 1, alpha};
    }
}
