#pragma once
// The one global record of game state: static fields only, each with its fixed initial value.
// The fields are declared once, in ClsDataFields.h; reset() puts every one back to its initial
// value, so tests can build many scenes in one process.
#include <cstdint>
#include <string>
#include <vector>

struct ClsData {
#define CLSDATA_FIELD(type, name, initial) static inline type name = initial;
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD

    static void reset();
};

// The values of G_GameMode: which game is on. The field stays a plain int (the runner's state
// shows it as a number); code names its values only through these.
namespace gamemode {
inline constexpr int kMenu = 0;     // no game: the menus
inline constexpr int kStageS = 1;   // the "S" stage set, judged by score
inline constexpr int kStageB = 2;   // the "B" stage set, judged by beads cleared
inline constexpr int kEndless = 3;  // the endless game
inline constexpr int kDaily = 4;    // the daily board, judged by score

constexpr bool isStageSet(int mode) { return mode == kStageS || mode == kStageB; }
// The letter of a stage set in messages: "S" for set S, "B" for any other mode.
constexpr const char* setLetter(int mode) { return mode == kStageS ? "S" : "B"; }
}  // namespace gamemode

// The values of G_MenuLevel: the screen the player is on, as the back key reads it.
namespace menulevel {
inline constexpr int kLogo = 0;             // before the logo has been left
inline constexpr int kMenu = 100;           // the start screen or the menu panel
inline constexpr int kBackCountFirst = 10;  // the back key's count-down on the menu: 100, 10, 9, 8
inline constexpr int kBackCountSecond = 9;
inline constexpr int kQuitQuestion = 8;   // the next back-key step opens the quit question
inline constexpr int kListS = 200;        // the stage list of set S
inline constexpr int kPlayS = 210;        // playing a stage of set S
inline constexpr int kListB = 300;        // the stage list of set B
inline constexpr int kPlayB = 310;        // playing a stage of set B
inline constexpr int kPlayEndless = 410;  // playing the endless game
inline constexpr int kPlayDaily = 510;    // playing the daily board

// The list and the play level of a stage set's mode: set S for gamemode::kStageS, B otherwise.
constexpr int listOf(int mode) { return mode == gamemode::kStageS ? kListS : kListB; }
constexpr int playOf(int mode) { return mode == gamemode::kStageS ? kPlayS : kPlayB; }
}  // namespace menulevel
