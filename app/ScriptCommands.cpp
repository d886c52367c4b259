#include "app/ScriptCommands.h"

#include <iostream>
#include <memory>

#include "app/InvariantWatch.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"
#include "engine/sdl/FrameCapture.h"
#include "game/BeadMgr.h"
#include "game/BoardScript.h"
#include "services/ServiceFaults.h"

namespace app {

void addGameCommands(engine::ScriptRunner& runner, engine::Scene& scene) {
    (void)runner;
    (void)scene;

    // bead COL ROW: press and release the piece standing in that cell, then one frame.
    runner.addCommand("bead", [&runner, &scene](const std::vector<std::string>& args) -> std::string {
        int col = 0, row = 0;
        try {
            size_t usedCol = 0, usedRow = 0;
            if (args.size() != 2) return "usage: bead COL ROW";
            col = std::stoi(args[0], &usedCol);
            row = std::stoi(args[1], &usedRow);
            if (usedCol != args[0].size() || usedRow != args[1].size()) return "usage: bead COL ROW";
        } catch (const std::exception&) {
            return "usage: bead COL ROW";
        }
        if (std::string error = pressBeadInCell(scene, col, row); !error.empty()) return "bead: " + error;
        runner.stepFrames(1);
        return {};
    });

    // playgroups N: play up to N groups, each the first bead (by cell index) that has a neighbour
    // of its colour, waiting half a second after each for the fall; stops when no group is left.
    runner.addCommand("playgroups", [&runner, &scene](const std::vector<std::string>& args) -> std::string {
        int count = 0;
        try {
            size_t used = 0;
            if (args.size() != 1) return "usage: playgroups N";
            count = std::stoi(args[0], &used);
            if (used != args[0].size() || count < 0) return "usage: playgroups N";
        } catch (const std::exception&) {
            return "usage: playgroups N";
        }
        BeadMgr* board = BeadMgr::instance;
        if (board == nullptr || !board->piecesCreated()) return "playgroups: no board";
        for (int n = 0; n < count; ++n) {
            int col = -1, row = -1;
            for (int c = 0; c < board->cols && col < 0; ++c)
                for (int r = 0; r < board->rows && col < 0; ++r)
                    if (board->AllFindMatchBeadAuto(c, r)) col = c, row = r;
            if (col < 0) break;
            if (std::string error = pressBeadInCell(scene, col, row); !error.empty()) return "playgroups: " + error;
            runner.stepFrames(30);
        }
        return {};
    });

    // check: print "ok", or one line per invariant the game breaks now.
    runner.addCommand("check", [&scene](const std::vector<std::string>& args) -> std::string {
        if (!args.empty()) return "usage: check";
        InvariantWatch* watch = scene.root().getComponentInChildren<InvariantWatch>();
        if (watch == nullptr) return "check: no invariant watch in the scene";
        const InvariantWatch::Violations found = watch->checkNow();
        std::cout << (found.empty() ? std::string("ok\n") : InvariantWatch::describe(found)) << std::flush;
        return {};
    });

    // fail SERVICE [always] | fail clear: make the next (or every) call of a service fail.
    runner.addCommand("fail",
                      [](const std::vector<std::string>& args) { return services::ServiceFaults::runCommand(args); });

    // screenshot FILE [WIDTH HEIGHT]: write the current frame as PNG (the window's, or drawn
    // offscreen when headless, 720 x 1280 unless a size is given).
    runner.addCommand("screenshot",
                      [capture = std::make_shared<engine::sdl::FrameCapture>(scene)](
                          const std::vector<std::string>& args) -> std::string {
                          const char* usage = "usage: screenshot FILE [WIDTH HEIGHT]";
                          if (args.size() != 1 && args.size() != 3) return usage;
                          int width = engine::sdl::FrameCapture::kDefaultWidth,
                              height = engine::sdl::FrameCapture::kDefaultHeight;
                          if (args.size() == 3) {
                              try {
                                  size_t usedW = 0, usedH = 0;
                                  width = std::stoi(args[1], &usedW);
                                  height = std::stoi(args[2], &usedH);
                                  if (usedW != args[1].size() || usedH != args[2].size()) return usage;
                              } catch (const std::exception&) {
                                  return usage;
                              }
                          }
                          return capture->writePng(args[0], width, height);
                      });
}

}  // namespace app
