#pragma once
// The board: a grid of cols x rows cells and one bead piece per cell, created once and reused
// for every game. It runs the press and release of a bead (group search, removal and scoring,
// the fall and the close to the left), end-of-play detection, the automatic player, the game
// starts, skins, undo, the endless refill and file, and the bead log.
//
// Cell (col, row) has index col * rows + row, row 0 at the bottom. A layout is one colour index
// per cell in that order, 9 for a cell without a bead.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/EndlessRun.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SingleInstance.h"
#include "game/BaseBead.h"
#include "game/BeadPosData.h"
#include "game/BeadTurnData.h"

class BeadMgr : public engine::Component, public engine::SingleInstance<BeadMgr> {
public:
    using Template = std::function<void(engine::SceneObject&)>;

    // Set with the scene.
    int cols = 10;
    int rows = 10;
    Template BaseBeadTemplate;  // the bead piece copied once per cell

    int x_width = 77;
    int y_height = 77;
    int x_base = -345;
    int y_base = -303;
    int colorkindcount = 4;  // colours of random boards and refills

    std::vector<BaseBead*> BaseBeadList;   // bead i is the piece made for cell index i
    std::vector<BeadPosData> BeadPosList;  // the grid by cell index; use cell(col, row)
    std::vector<int> coloridx;             // the current game's start layout
    std::vector<int> BeadPerScore;         // points per bead by group size
    int matchcount = 0;                    // size of the group found by the last press
    int Selcol = -1;
    int Selrow = -1;
    std::vector<BeadTurnData> BeadTurnList;  // undo records, the start record first
    std::vector<BeadTurnData> RedoTurnList;  // the moves undo took back, the next one to redo last
    std::vector<std::string> BeadLogData;    // text log of the current game
    bool HintUsed = false;                   // a hint was shown in the current game
    int GameNumber = 0;                      // counts the games begun on this board
    // The solver is showing a line on this board: no press of the player's is taken, and nothing
    // played here is the player's result. Ends with the next start or reset.
    bool Demonstrating = false;

    void awake() override;
    void start() override;

    BeadPosData& cell(int col, int row) { return BeadPosList[static_cast<size_t>(col * rows + row)]; }
    const BeadPosData& cell(int col, int row) const { return BeadPosList[static_cast<size_t>(col * rows + row)]; }
    bool insideGrid(int col, int row) const { return col >= 0 && col < cols && row >= 0 && row < rows; }
    bool piecesCreated() const { return created_; }
    // A player's press counts only on a board whose game has started and that no start waits
    // to replace: a reset (InitializeBlock) ends the game until the next start lays one out.
    bool acceptsPlayerInput() const { return inPlay_ && !startPending() && !Demonstrating; }
    // Between moves of a game in play, whoever plays it.
    bool betweenMoves() const { return inPlay_ && !startPending() && pressedBead() < 0; }
    // A start has laid out the board and no reset has come since.
    bool inPlay() const { return inPlay_; }
    // The bead whose press is open on this board (its group highlighted, its release still to
    // come), or -1. The pressed cell is the one in SELECT: every reset lays out fresh cells, so a
    // press made before a reset is not open on the board that followed it.
    int pressedBead() const;
    engine::Vec2 homePosition(int col, int row) const;
    // Colour index of the bead standing in a cell, 9 for an empty cell.
    int cellColour(int col, int row) const;
    // The board as it stands: colour by cell index, 9 for an empty cell.
    std::vector<int> currentLayout() const;
    // The cells pressed since the game's start, one per move still on the undo list, in order:
    // the line of play that reached the current result (rules/PlayLine.h writes it).
    std::vector<std::uint8_t> lineOfPlay() const;
    // The same as a text of one digit per cell.
    std::string layoutDigits() const;

    // ---- Grid, press and group search
    void CreateBlock();
    void InitializeBlock(bool undoflag);
    void FindIdxToRow(int beadidx);
    void FindSameBead(int beadidx, int colidx);
    void FindSameBeadMain(int col, int row, int coloridx);
    bool FindOnlySameBeadUp(int col, int row, int coloridx) const;
    bool FindOnlySameBeadDown(int col, int row, int coloridx) const;
    bool FindOnlySameBeadLeft(int col, int row, int coloridx) const;
    bool FindOnlySameBeadRight(int col, int row, int coloridx) const;

    // ---- Removal and scoring
    void MatchBeadRemoveBeadMgr(int beadidx);
    void BeadRecovery();
    void CalBeadPerScore();

    // ---- Gravity and column collapse
    void BeadMove();
    bool FindBeadUP(int _col, int _row, int& _beadrow) const;
    void MoveLeft(int col);

    // ---- End of play and the automatic player
    bool AllFindMatchBead() const;
    bool AllFindMatchBeadAuto(int _col, int _row) const;
    void AutoBeadClick();
    void SetG_StageSore();

    // ---- Game starts, colours and skins
    // False when the stage cannot be laid out; the board then holds no game.
    bool PlayGameStartStage(int stageidx);
    // The daily board of ClsData::G_DailyDay from its layout; false (logged) for a layout that does not fit.
    bool PlayGameStartDaily(const std::string& digits);
    void PlayGameStartRandom();
    void PlayGameStartRe();
    // The current stage from its start, for the solver to show a line on (Demonstrating).
    void StartDemonstration();
    void AllBlockColorSet();
    void SkinApply();
    // Empty when a stage layout text fits the board, else why it does not.
    std::string layoutProblem(const std::string& digits) const;

    // ---- Delayed starts
    // Runs `start` after `delay` seconds if the game mode and menu level are still those of now;
    // a newer schedule or a reset of the board drops it.
    void ScheduleStart(double delay, std::function<void()> start);
    void CancelPendingStart();
    bool startPending() const;

    // ---- Undo and redo
    void UndoAllBlockColorSet();
    // Plays again the last move undo took back, as the press that made it (its record's cell):
    // the same group, so the same points, stage results, log line and line of play as the first
    // time. A move of any other group ends what can be redone.
    void RedoAllBlockColorSet();
    bool canRedo() const { return !RedoTurnList.empty() && acceptsPlayerInput() && pressedBead() < 0; }

    // ---- Endless mode and its file (the file is game/EndlessBestFile's)
    // The next random start is a run from this seed (rules/EndlessRun.h): its board and refills
    // are drawn from it and its moves recorded, so the server that issued the seed can replay it.
    void seedNextRun(std::uint64_t seed) { nextRunSeed_ = seed; }
    // The seeded run in play: its moves so far (undo ends it, as the seed's draws are spent).
    bool seededRun() const { return runDraws_.has_value(); }
    const std::vector<rules::EndlessMove>& runMoves() const { return runMoves_; }
    void BeadReFill();
    int GetEmptyBaseBeadList();
    static void FileEndLessSave();
    static bool FileEndLessLoad();
    static std::string EndlessFilePath();

    // ---- Bead log (its file is game/BeadLogFile's)
    void SaveBeadLogDataSub(const std::string& kind);
    std::string BeadLogFilePath(const std::string& kind) const;

private:
    std::optional<std::uint64_t> nextRunSeed_;
    std::optional<rules::EndlessDraws> runDraws_;
    std::vector<rules::EndlessMove> runMoves_;
    int lastRefillFills_ = 0;  // cells the last refill gave a piece
    enum Direction { Up, Down, Left, Right };
    // Neighbour test of the search: marks the cell examined and says whether it joins the group.
    bool enterNeighbour(int col, int row, Direction d, int coloridx);
    bool sameColourNeighbour(int col, int row, Direction d, int coloridx) const;
    void runEndOfPlay();
    bool columnIsEmpty(int col) const;
    void appendStartRecord();
    // A new game from a checked layout of digits: the board laid out, the layout first in the
    // log, the start counted.
    void startFromLayout(const std::string& digits);
    // The game begun again from the current start layout, the stage's text first in the log.
    void restartLayout();
    // After a move's record is added: the move was the next one to redo, or it ends redoing.
    void settleRedo();
    // Clears the log, the undo list and the stage-mode results for a new game.
    void beginGame();
    // The board made from a layout: each cell's state follows its entry, a bead's cell holds the
    // piece of its own number, an empty cell holds none, and every piece is drawn from that.
    void layOut(const std::vector<int>& layout);

    bool created_ = false;
    bool inPlay_ = false;  // a start has laid out the board and no reset has come since
    struct SearchFrame {
        int col, row, nextDirection;
    };
    std::vector<SearchFrame> searchStack_;
};
