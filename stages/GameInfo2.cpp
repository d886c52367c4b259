#include "stages/GameInfo2.h"

#include "stages/DailyResults.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/Translation.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "game/BlockColor.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"
#include "stages/StageHooks.h"

namespace {

void setLabel(engine::Label* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

void setShown(engine::Component* widget, bool shown) {
    if (widget != nullptr) widget->object().setActive(shown);
}

void setShown(engine::SceneObject* object, bool shown) {
    if (object != nullptr) object->setActive(shown);
}

void setSprite(engine::Sprite* sprite, const char* name) {
    if (sprite != nullptr) sprite->spriteName = name;
}

const BeadListData1& currentRecord(bool setS) {
    const auto table = setS ? std::span<BeadListData1>(BeadListData::G_StageListS)
                            : std::span<BeadListData1>(BeadListData::G_StageListB);
    const BeadListData1* r = BeadListData::record(table, ClsData::G_CurrStage);
    if (r == nullptr)
        throw std::out_of_range("stage index " + std::to_string(ClsData::G_CurrStage) + " is outside the set");
    return *r;
}

std::string starText(int earned, int total) {
    return persist::formatGrouped(earned) + "/" + persist::formatGrouped(total);
}

}  // namespace

void GameInfo2::awake() { registerInstance(this); }

void GameInfo2::start() {
    if (instance != this) return;
    SetColor();
}

engine::Sprite* GameInfo2::swatch(int i) const {
    engine::Sprite* const swatches[] = {SprC00, SprC01, SprC02, SprC03, SprC04, SprC05, SprC06, SprC07};
    return i >= 0 && i < 8 ? swatches[i] : nullptr;
}

void GameInfo2::SetText() {
    guarded("GameInfo2::SetText error=", [&] {
        StageValue = 0;
        setLabel(LblPageInfo, std::to_string(ClsData::G_CurrPage) + "/" + std::to_string(ClsData::G_TotPage));

        const int mode = ClsData::G_GameMode;
        if (ClsData::G_CurrStage == -1) {
            setShown(SprSSS1, false);
            setShown(SprSSS2, false);
            setShown(SprSSS3, false);
            for (engine::Label* label :
                 {LblHScore, LblHBeadClear, LblStageInfo, LblSaveKind, LblSaveValue, LblClearMsg})
                setLabel(label, "");
            for (engine::Label* label : LblTargets) setLabel(label, "");
            if (mode == gamemode::kEndless) {
                setLabel(LblStageInfo, "Endless");
                setSprite(SprScoreImg, "SprScoreImg1");
                setLabel(LblHScore, persist::formatGrouped(ClsData::G_EndlessHCurrScore));
                setLabel(LblSaveValue, "Endless");
                setShown(SprStageSave, false);
            } else if (mode == gamemode::kDaily) {
                setTextDaily();
            } else {
                setShown(SprStageSave, true);
            }
            return;
        }

        setLabel(LblStageInfo, std::to_string(ClsData::G_CurrStage + 1));
        if (gamemode::isStageSet(mode)) {
            const bool setS = mode == gamemode::kStageS;
            const BeadListData1& r = currentRecord(setS);
            setShown(SprStageSave, true);
            setSprite(SprScoreImg, setS ? "SprScoreImg1" : "SprScoreImg2");
            setLabel(LblHScore, persist::formatGrouped(setS ? ClsData::G_HCurrScore : ClsData::G_HCurrBeadClearCount));
            StageValue = setS ? r.score : r.beadclearcount;
            setLabel(LblSaveKind, r.savekind == 1 ? N_("Score") : N_("Bubble"));
            setLabel(LblSaveValue, std::to_string(r.savevalue));
            const int targets[] = {r.savevalue, r.savevalue2, r.savevalue3};
            for (size_t i = 0; i < LblTargets.size(); ++i) setLabel(LblTargets[i], std::to_string(targets[i]));
            ClsData::G_CurrStageColorCount = r.colorcnt;
            setLabel(LblClearMsg, r.clearflag);
            SetColorEnable(r.colorcnt);
            if (setS)
                SetTextSS();
            else
                SetTextSB();
        } else if (mode == gamemode::kEndless) {
            setShown(SprStageSave, false);
            setShown(SprSSS1, false);
            setShown(SprSSS2, false);
            setShown(SprSSS3, false);
            setLabel(LblStageInfo, "Endless");
            setSprite(SprScoreImg, "SprScoreImg1");
            setLabel(LblHScore, persist::formatGrouped(ClsData::G_EndlessHCurrScore));
            setLabel(LblSaveValue, "");
        }
    });
}

// The daily board: its day, its three score targets and its colours, like a stage of set S.
void GameInfo2::setTextDaily() {
    const rules::DailyBoard& board = stages::dailyBoardOf(ClsData::G_DailyDay);
    setShown(SprStageSave, true);
    setSprite(SprScoreImg, "SprScoreImg1");
    setLabel(LblStageInfo, N_("Daily"));
    setLabel(LblSaveKind, N_("Score"));
    // The next target to reach, as on a stage.
    std::string next = "Clear";
    for (auto target = board.targets.rbegin(); target != board.targets.rend(); ++target)
        if (ClsData::G_CurrScore < *target) next = std::to_string(*target);
    setLabel(LblSaveValue, next);
    for (size_t i = 0; i < LblTargets.size() && i < board.targets.size(); ++i)
        setLabel(LblTargets[i], std::to_string(board.targets[i]));
    ClsData::G_CurrStageColorCount = board.colours;
    setLabel(LblClearMsg, N_("One board a day, the same for every player"));
    SetColorEnable(board.colours);
}

void GameInfo2::SetTextSS() { setTextStageTargets(true); }

void GameInfo2::SetTextSB() { setTextStageTargets(false); }

// The next target to reach and the stars the stored best has already earned.
void GameInfo2::setTextStageTargets(bool setS) {
    guarded("GameInfo2::SetTextSB error=", [&] {
        const BeadListData1& r = currentRecord(setS);
        const int v = StageValue;
        int stars = 0;
        if (!r.lockflag) {
            stars = 0;
        } else if (v >= r.savevalue3) {
            setLabel(LblSaveValue, "Clear");
            stars = 3;
        } else if (v < r.savevalue) {
            setLabel(LblSaveValue, std::to_string(r.savevalue));
        } else if (v < r.savevalue2) {
            setLabel(LblSaveValue, std::to_string(r.savevalue2));
            stars = 1;
        } else {
            setLabel(LblSaveValue, std::to_string(r.savevalue3));
            stars = 2;
        }
        setShown(SprSSS1, stars >= 1);
        setShown(SprSSS2, stars >= 2);
        setShown(SprSSS3, stars >= 3);
    });
}

void GameInfo2::SetTextStar() {
    guarded("GameInfo2::SetTextStar error=", [&] {
        stages::stageHooks().reportScore();
        const std::string textS = starText(ClsData::G_CurrStarS, ClsData::G_TotStarS);
        const std::string textB = starText(ClsData::G_CurrStarB, ClsData::G_TotStarB);
        setLabel(SprMode1LblScore, textS);
        setLabel(SprMode2LblScore, textB);
        setLabel(SprMode3LblScore,
                 persist::formatGrouped(std::max(ClsData::G_EndlessCurrScore, ClsData::G_EndlessHCurrScore)));
        if (ClsData::G_GameMode == gamemode::kStageS) setLabel(LblTotscore, textS);
        if (ClsData::G_GameMode == gamemode::kStageB) setLabel(LblTotscore, textB);
    });
}

void GameInfo2::SetColor() {
    guarded("GameInfo2::SetColor error=", [&] {
        const BlockColor* table = BlockColor::GetInstance(&scene());
        for (int i = 0; i < 8; ++i)
            if (engine::Sprite* s = swatch(i))
                s->tint = table != nullptr ? table->GetColor(i) : BlockColor::defaultColor(i);
        SetColorDisable();
    });
}

void GameInfo2::SetColorDisable() {
    guarded("GameInfo2::Setdisable error=", [&] {
        for (int i = 0; i < 8; ++i) setShown(swatch(i), false);
    });
}

void GameInfo2::SetColorEnable(int ccnt) {
    guarded("GameInfo2::Setdisable error=", [&] {
        SetColorDisable();
        for (int i = 0; i < std::min(ccnt, 8); ++i) setShown(swatch(i), true);
    });
}
