#include "app/GameInfo.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/AccountPanel.h"
#include "app/StatisticsPanel.h"
#include "app/LanguageList.h"
#include "app/LeaderboardPanel.h"
#include "app/ObjectMgr.h"
#include "app/PopUPMgr.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/NumberFormat.h"

namespace {

void setLabel(engine::Label* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

// A whole number of days, hours or minutes, without decimals.
std::string whole(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

void GameInfo::start() {
    pauset1 = std::chrono::system_clock::now();
    startRoutine("IfnoCheck", IfnoCheck());
}

void GameInfo::onPause(bool paused) {
    // Only the time stamps change: nothing is saved and the clock is not adjusted.
    if (paused)
        pauset1 = std::chrono::system_clock::now();
    else
        pauset2 = std::chrono::system_clock::now();
}

// ---- Back key

void GameInfo::EscMode() {
    // One step per press: a key held (or repeating) past the frame of its press steps no further,
    // so one ordinary press cannot run from a stage past its list to the menu.
    if (!scene().input().backKeyPressed() || ESCFlag) return;
    ESCFlag = true;
    ++backSteps_;
    try {
        escStep();
    } catch (const std::exception&) {
        // The step simply ends; the flag below is cleared whatever happened.
    }
    ESCFlag = false;
}

services::LeaderboardPanel* GameInfo::leaderboardPanel() const {
    engine::SceneObject* panel = scene().find("LeaderboardPanel");
    return panel != nullptr ? panel->getComponent<services::LeaderboardPanel>() : nullptr;
}

void GameInfo::escStep() {
    if (ClsData::G_PopUpFlag2) return;  // a cloud operation is in progress
    PopUPMgr* popups = PopUPMgr::instance;
    if (popups != nullptr && popups->BackKey()) return;
    if (LanguageList* languages = scene().root().getComponentInChildren<LanguageList>();
        languages != nullptr && languages->isOpen()) {
        languages->Close();
        return;
    }
    if (AccountPanel* account = AccountPanel::instance; account != nullptr && account->isShowing()) {
        account->Close();
        return;
    }
    if (StatisticsPanel* statistics = StatisticsPanel::instance; statistics != nullptr && statistics->isShowing()) {
        statistics->Close();
        return;
    }
    if (services::LeaderboardPanel* boards = leaderboardPanel(); boards != nullptr && boards->isShowing()) {
        // A board's page goes back to the list of boards, the list closes the screen.
        if (boards->showingPage())
            boards->backToBoards();
        else
            boards->close();
        return;
    }
    if (ClsData::G_PopUpFlag1) {
        if (popups != nullptr) popups->PopupDisabled();
        ClsData::G_PopUpFlag1 = false;
        return;
    }
    switch (ClsData::G_MenuLevel) {
        case menulevel::kMenu: ClsData::G_MenuLevel = menulevel::kBackCountFirst; break;
        case menulevel::kBackCountFirst: ClsData::G_MenuLevel = menulevel::kBackCountSecond; break;
        case menulevel::kBackCountSecond: ClsData::G_MenuLevel = menulevel::kQuitQuestion; break;
        case menulevel::kQuitQuestion:
            if (popups != nullptr) popups->SetSprGameQuitStart(true);
            break;
        case menulevel::kListS:
        case menulevel::kListB:
        case menulevel::kPlayEndless:
        case menulevel::kPlayDaily:
            if (ObjectMgr* panels = ObjectMgr::instance) panels->GameMenuClick();
            ClsData::G_MenuLevel = menulevel::kMenu;
            break;
        case menulevel::kPlayS:
            if (popups != nullptr) popups->GoToListClick();
            ClsData::G_MenuLevel = menulevel::kListS;
            break;
        case menulevel::kPlayB:
            if (popups != nullptr) popups->GoToListClick();
            ClsData::G_MenuLevel = menulevel::kListB;
            break;
        default: break;  // the logo and anything else
    }
}

// ---- Score label and play clock

engine::Routine GameInfo::IfnoCheck() {
    while (!isDie) {
        if (ClsData::G_GameStartFlag) {
            SetText();
            CalSaveTime();
        }
        co_await engine::waitSeconds(kRefreshSeconds);
    }
}

void GameInfo::SetText() {
    guarded("GameInfo::SetText error=", [&] {
        const std::string endless = persist::formatGrouped(ClsData::G_EndlessCurrScore);
        if (ClsData::G_CurrStage == -1) {
            if (ClsData::G_GameMode == gamemode::kEndless) {
                setLabel(LblScore, endless);
            } else if (ClsData::G_GameMode == gamemode::kDaily) {
                setLabel(LblScore, persist::formatGrouped(ClsData::G_CurrScore));
            } else {
                setLabel(LblScore, "");
                setLabel(LblHScore, "");
                setLabel(LblBeadClear, "");
            }
            return;
        }
        switch (ClsData::G_GameMode) {
            case gamemode::kStageS: setLabel(LblScore, persist::formatGrouped(ClsData::G_CurrScore)); break;
            case gamemode::kStageB: setLabel(LblScore, persist::formatGrouped(ClsData::G_CurrBeadClearCount)); break;
            case gamemode::kEndless: setLabel(LblScore, endless); break;
            default: setLabel(LblScore, ""); break;
        }
    });
}

void GameInfo::CalSaveTime() {
    try {
        const float now = static_cast<float>(scene().clock().time());
        if (Savet1 == -1) {
            Savet1 = Savet2 = now;
            return;
        }
        Savet2 = now;
        const float d = Savet2 - Savet1;
        Savet1 = Savet2;
        Savetime01 += d;
        Savetime10 += d;
        Savetime60 += d;
        // One second at most per step: a longer gap is worked off over the following steps.
        if (Savetime01 > 1) {
            Savetime01 -= 1;
            ClsData::G_GameTotPlayTime += 1;
            ClsData::G_GameCurrPlayTime += 1;
            ClsData::G_AD01WaitTime += 1;
        }
        if (Savetime10 > 10) Savetime10 -= 10;
        if (Savetime60 > 60) {
            Savetime60 -= 60;
            if (++SaveGold > 10) SaveGold = 0;
        }
    } catch (const std::exception&) {
        // The clock step simply ends.
    }
}

// ---- Duration text

std::string GameInfo::Timedisplay(double time) {
    try {
        const double s = std::fmod(time, 60.0);
        double m = (time - s) / 60.0;
        double h = 0, days = 0;
        if (m > 59) {
            h = std::floor(m / 60.0);
            m = std::fmod(m, 60.0);
            if (h > 23) {
                days = std::floor(h / 24.0);
                h = std::fmod(h, 24.0);
            }
        }
        if (days > 0) return whole(days) + "D " + whole(h) + "H";
        if (h > 0) return whole(h) + "H " + whole(m) + "M";
        if (m > 0) return whole(m) + "M " + whole(std::round(s)) + "S";
        if (s > 0) return whole(std::round(s)) + "S";
        return "";
    } catch (const std::exception& e) {
        LogMgr::Error("GameInfo::Timedisplay Error=", e.what());
        return "";
    }
}
