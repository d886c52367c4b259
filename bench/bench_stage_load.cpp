// Time of the stage loading at start-up and at the start button: both full-size definition
// files (4800 and 2000 generated stages) through the definition reader, and all 14 stage-list
// files through the cipher, next to `xmllint --noout` on the same two files in the same run.
//   bench_stage_load [runs] [assets folder]   (the folder's two files instead of generated ones)
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Scene.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"
#include "persist/BeadListData.h"
#include "stages/BeadListMgr.h"
#include "stages/StageSet.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string definitionsText(int count, int kind, std::mt19937& random) {
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BeadList>\n";
    for (int i = 0; i < count; ++i) {
        const int colours = 3 + static_cast<int>(random() % 6);
        std::string board(100, '0');
        for (char& c : board) c = static_cast<char>('0' + random() % static_cast<unsigned>(colours));
        const int v1 = kind == 1 ? 500 + static_cast<int>(random() % 2000) : 40 + static_cast<int>(random() % 30);
        text += "  <Stage idx=\"" + std::to_string(i) + "\" ColorCount=\"" + std::to_string(colours) +
                "\" SaveKind=\"" + std::to_string(kind) + "\" SaveValue=\"" + std::to_string(v1) + "\" SaveValue2=\"" +
                std::to_string(v1 * 3 / 2) + "\" SaveValue3=\"" + std::to_string(v1 * 2) + "\" BeadData=\"" + board +
                "\" ClearFlag=\"Stage " + std::to_string(i + 1) + " clear!\"/>\n";
    }
    return text + "</BeadList>\n";
}

// Median wall time in milliseconds of `runs` calls.
double medianMs(int runs, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runXmllint(const std::string& s, const std::string& b) {
    std::vector<char*> argv{const_cast<char*>("xmllint"), const_cast<char*>("--noout"), const_cast<char*>(s.c_str()),
                            const_cast<char*>(b.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto root = std::filesystem::temp_directory_path() / ("lumen-bench-stages-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "assets");
    std::filesystem::create_directories(root / "Data");
    ClsData::G_RootPAthpersistentDataPath = (root / "Data").string();
    persist::BuildConfig config;
    config.cipherKeyText = "BenchKeyTextAbcd";
    persist::BuildConfig::setCurrent(config);

    std::mt19937 random(20240607);
    const std::string pathS = (root / "assets" / "BeadListData_S.xml").string();
    const std::string pathB = (root / "assets" / "BeadListData_B.xml").string();
    if (argc > 2) {
        engine::writeFileAtomically(pathS, engine::readWholeFile(std::string(argv[2]) + "/BeadListData_S.xml"));
        engine::writeFileAtomically(pathB, engine::readWholeFile(std::string(argv[2]) + "/BeadListData_B.xml"));
    } else {
        engine::writeFileAtomically(pathS, definitionsText(BeadListData::kStageCountS, 1, random));
        engine::writeFileAtomically(pathB, definitionsText(BeadListData::kStageCountB, 2, random));
    }

    engine::Scene scene;
    BeadListMgr* mgr = scene.canvas().createChild("BeadListMgr").addComponent<BeadListMgr>();
    mgr->StageListInit();

    // Every stage played once: the 10 S and 4 B files, each block written whole.
    for (int mode : {gamemode::kStageS, gamemode::kStageB}) {
        ClsData::G_GameMode = mode;
        auto table = stages::tableOfMode(mode);
        for (size_t i = 0; i < table.size(); ++i) {
            table[i].lockflag = true;
            (mode == gamemode::kStageS ? table[i].score : table[i].beadclearcount) = static_cast<int>(random() % 3000);
        }
        for (size_t i = 0; i < table.size(); i += 500) mgr->FileBeadStageListSave(static_cast<int>(i));
    }
    std::vector<std::string> cipherLines;
    for (const auto& entry : std::filesystem::directory_iterator(root / "Data"))
        for (auto& line : engine::splitLines(engine::readWholeFile(entry.path().string()))) cipherLines.push_back(line);

    const double readS = medianMs(runs, [&] { mgr->XmlLoadData_S(engine::readWholeFile(pathS)); });
    const double readB = medianMs(runs, [&] { mgr->XmlLoadData_B(engine::readWholeFile(pathB)); });
    const double stageFiles = medianMs(runs, [&] { mgr->FileBeadStageListLoad(); });
    const double decipher = medianMs(runs, [&] {
        for (const auto& line : cipherLines) AesEncryptor::DecryptString(line, ClsData::G_EncryptFlag);
    });
    bool xmllintOk = true;
    const double xmllint = medianMs(runs, [&] { xmllintOk = runXmllint(pathS, pathB) && xmllintOk; });
    const double save = medianMs(runs, [&] {
        ClsData::G_GameMode = gamemode::kStageS;
        mgr->FileBeadStageListSave(0);
    });

    const double whole = readS + readB + stageFiles;
    const double budget = 1.5 * xmllint + decipher;
    std::printf("stage loading, median of %d runs (ms)\n", runs);
    std::printf("  definitions S (4800 stages, %zu bytes)   %8.2f\n", std::filesystem::file_size(pathS), readS);
    std::printf("  definitions B (2000 stages, %zu bytes)   %8.2f\n", std::filesystem::file_size(pathB), readB);
    std::printf("  stage-list files (14 files, %zu lines)   %8.2f\n", cipherLines.size(), stageFiles);
    std::printf("    of which deciphering alone              %8.2f\n", decipher);
    std::printf("  whole load                                %8.2f\n", whole);
    std::printf("  xmllint --noout on both files%s         %8.2f\n", xmllintOk ? "" : " (FAILED)", xmllint);
    std::printf("  budget: 1.5 x xmllint + deciphering       %8.2f  -> %s\n", budget,
                whole <= budget ? "within" : "OVER");
    std::printf("  one block save (500 lines)                %8.2f\n", save);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
