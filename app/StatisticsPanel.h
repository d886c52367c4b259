#pragma once
// The statistics screen, opened from the side menu: games played, stages cleared and stars per
// block of 500 stages of each set (a small bar chart), the endless best and the last endless
// scores (a plot). Everything shown is derived, when the screen opens, from the progress in
// memory (the stage records, the endless best) and the player's history (BeadListMgr::History).
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SingleInstance.h"

namespace engine {
class Label;
class SceneObject;
class Sprite;
}  // namespace engine

class StatisticsPanel : public engine::Component, public engine::SingleInstance<StatisticsPanel> {
public:
    static constexpr int kBlock = 500;
    static constexpr float kChartHeight = 140;  // the tallest bar, in canvas units
    static constexpr float kPlotHeight = 140;

    // One bar of a chart: its sprite, and the figure written above it.
    struct Bar {
        engine::Sprite* sprite = nullptr;
        engine::Label* value = nullptr;
        float baseY = 0;
    };

    engine::SceneObject* Window = nullptr;
    engine::Label* LblGames = nullptr;
    engine::Label* LblClearedS = nullptr;
    engine::Label* LblClearedB = nullptr;
    engine::Label* LblEndlessBest = nullptr;
    engine::Label* LblNoEndless = nullptr;  // shown while no endless game has ended
    engine::Label* LblPlotTop = nullptr;    // the highest score plotted
    std::vector<Bar> BarsS, BarsB;          // one per block of 500 stages
    std::vector<Bar> EndlessPoints;         // one per kept endless score, oldest first

    void awake() override { registerInstance(this); }
    void Show();
    void Close();  // the close button and the back key
    bool isShowing() const;

    // The figures shown, over the stages the set defines: stars per block of 500, and the
    // stages with at least one star.
    static std::vector<int> starsPerBlock(bool setS);
    static int stagesCleared(bool setS);

private:
    void refresh();
};

namespace app {
struct SceneParts;
void buildStatisticsPanel(SceneParts& parts, engine::SceneObject& canvas);
}  // namespace app
