// The monkey: plays the whole game as a player's hands do, seed after seed, with the invariants
// checked after every frame: taps, presses held for 0 to 40 frames, drags, second presses before
// the release, presses held over an undo or a restart, the back key held, keys, controller buttons,
// service faults (some seeds start with services failing, as LUMEN_SERVICES_FAIL makes them) and
// waits. Each seed runs in a child process so a crash cannot end the monkey; a fault is shrunk by
// delta debugging to the shortest script that still shows it, each try replayed in a fresh process.
//
//   monkey [--seconds S] [--actions N] [--first-seed S] [--seeds N] [--jobs J] [--out DIR]
//   monkey --total-actions 1000000 --jobs 6    (the long soak: that many actions, however long)
//   monkey --replay FILE --seed N        (replays a script in this process and reports)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/GameMain.h"
#include "engine/Controls.h"
#include "engine/ScriptRunner.h"
#include "services/ServiceFaults.h"
#include "tools/monkey/Session.h"
#include "tools/monkey/Shrink.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 60;
    int actions = 1500;           // per seed
    long long totalActions = -1;  // -1: no bound; else the seeds that make this many actions
    unsigned long long firstSeed = 1;
    long long seeds = -1;  // -1: as many as the time allows
    int jobs = 2;
    // One script line that runs longer is a hang. Per line, not per seed: under the sanitizers on
    // a busy machine a whole seed of 1500 actions (the auto player writing the endless best after
    // every removal) can take minutes without anything being stuck.
    int lineTimeoutSeconds = 120;
    double shrinkSeconds = 120;
    std::string outDir = "monkey-faults";
    bool keepGoing = false;         // play on after an invariant breaks (only a crash ends a seed)
    std::set<std::string> ignored;  // invariants not counted as faults
    Clock::time_point playUntil = Clock::time_point::max();  // a random seed stops there, however far it got
    std::string replay;
    std::string installed;
};

// What one child reported.
struct Outcome {
    enum Kind { Passed, Fault, Crash, BadLine } kind = Passed;
    std::string key;                 // invariant name, or crash:SIGNAL
    std::string text;                // the violations, or the signal
    std::vector<std::string> lines;  // script lines run (the last one is where the fault showed)
    long long actions = 0;           // the player's actions those lines made
    long long frames = 0;
    unsigned long long seed = 0;
    std::set<std::string> brokenOnTheWay;  // with --keep-going
};

void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// The services a seed finds failing from the start, as LUMEN_SERVICES_FAIL would list them: none
// for most seeds, one or a few for every fifth.
std::string startupFaults(unsigned long long seed) {
    std::mt19937_64 rng(seed ^ 0xC2B2AE3D27D4EB4FULL);
    if (std::uniform_int_distribution<int>(0, 4)(rng) != 0) return {};
    std::string list;
    for (const std::string& name : services::ServiceFaults::allNames())
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) list += (list.empty() ? "" : ",") + name;
    return list.empty() ? "signin" : list;
}

// Runs one script line in the session and reports it; false when the child must end.
bool runReported(const Options& o, monkey::Session& session, const std::string& line, int report) {
    writeAll(report, "A " + line + "\n");
    ::alarm(static_cast<unsigned>(o.lineTimeoutSeconds));
    if (std::string error = session.run(line); !error.empty()) {
        writeAll(report, "E " + error + "\n");
        ::_exit(4);
    }
    if (const auto& f = session.fault(); f && o.keepGoing) {
        writeAll(report, "K " + f->key + "\n");
        session.clearFault();
    } else if (f) {
        std::string text = "F " + f->key + "\n";
        std::istringstream in(f->text);
        for (std::string l; std::getline(in, l);) text += "T " + l + "\n";
        writeAll(report, text);
        ::_exit(3);
    }
    return !session.quit();
}

// Child side: runs either `count` random actions or the given lines, reporting every line before
// it runs so that a crash still leaves the list that led to it.
[[noreturn]] void childRun(const Options& o, unsigned long long seed, const std::vector<std::string>* lines, int count,
                           int report) {
    try {
        if (const std::string failing = startupFaults(seed); !failing.empty())
            ::setenv(services::ServiceFaults::kEnvironmentVariable, failing.c_str(), 1);
        else
            ::unsetenv(services::ServiceFaults::kEnvironmentVariable);
        monkey::Session session(o.installed, seed, o.ignored);
        std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL + 1);
        bool going = !session.quit();
        if (lines != nullptr) {
            for (size_t i = 0; i < lines->size() && going; ++i) {
                writeAll(report, "G\n");
                going = runReported(o, session, (*lines)[i], report);
            }
        } else {
            for (int i = 0; i < count && going && Clock::now() < o.playUntil; ++i) {
                writeAll(report, "G\n");
                for (const std::string& line : session.nextAction(rng))
                    if (going) going = runReported(o, session, line, report);
            }
        }
        writeAll(report, "D " + std::to_string(session.frames()) + "\n");
    } catch (const std::exception& e) {
        writeAll(report, "E " + std::string(e.what()) + "\n");
        ::_exit(4);
    }
    ::_exit(0);
}

struct Child {
    pid_t pid = -1;
    std::string reportPath;
    unsigned long long seed = 0;
};

Child spawn(const Options& o, unsigned long long seed, const std::vector<std::string>* lines, int count, bool quiet) {
    Child c;
    c.seed = seed;
    char path[] = "/tmp/lumen-monkey-report-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot make a report file");
    c.reportPath = path;
    std::cout.flush();
    std::cerr.flush();
    c.pid = ::fork();
    if (c.pid < 0) throw std::runtime_error("fork failed");
    if (c.pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
        }
        childRun(o, seed, lines, count, fd);
    }
    ::close(fd);
    return c;
}

Outcome collect(const Child& c, int status) {
    Outcome out;
    out.seed = c.seed;
    constexpr int kNotedLines = 12;
    int noted = 0;
    std::ifstream in(c.reportPath);
    for (std::string line; std::getline(in, line);) {
        if (line == "G") ++out.actions;
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        switch (line[0]) {
            case 'A': out.lines.push_back(rest); break;
            case 'F': out.kind = Outcome::Fault, out.key = rest; break;
            case 'T':
                if (++noted <= kNotedLines) out.text += rest + "\n";
                if (noted == kNotedLines + 1) out.text += "  ...\n";
                break;
            case 'E': out.kind = Outcome::BadLine, out.text = rest; break;
            case 'K': out.brokenOnTheWay.insert(rest); break;
            case 'D': out.frames = std::atoll(rest.c_str()); break;
            default: break;
        }
    }
    std::filesystem::remove(c.reportPath);
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        out.kind = Outcome::Crash;
        out.key = sig == SIGALRM ? "timeout" : "crash";
        out.text = sig == SIGALRM ? std::string("one line ran past the alarm (a hang)\n")
                                  : std::string("the child died of ") + strsignal(sig) + "\n";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3 && WEXITSTATUS(status) != 4) {
        out.kind = Outcome::Crash;
        out.key = "crash";
        out.text = "the child exited with status " + std::to_string(WEXITSTATUS(status)) + "\n";
    }
    return out;
}

// Frames a timing-only line runs, or -1 for a line that does more than pass time.
long long framesOf(const std::string& line) {
    double seconds = 0;
    long long frames = 0;
    if (std::sscanf(line.c_str(), "wait %lf", &seconds) == 1)
        return static_cast<long long>(std::ceil(seconds * 60 - 1e-6));
    if (std::sscanf(line.c_str(), "frames %lld", &frames) == 1) return frames;
    return -1;
}

// The frames a line runs when it only passes time in place of its action (a press, a key, a back
// press held), or -1 when it runs none (a service fault is dropped or kept by the shrinking).
long long framesInPlaceOf(const std::string& line) {
    long long held = 0;
    if (std::sscanf(line.c_str(), "back %lld", &held) == 1) return held + 1;
    const std::vector<std::string> words = engine::splitScriptWords(line.substr(0, line.find('#')));
    if (words.empty() || words[0] == "fail" || words[0] == "state" || words[0] == "check") return -1;
    if (words.size() == 2 && words[0] == "key") {
        const auto key = engine::parseKeyStroke(words[1]);
        if (key && engine::isBackKey(*key)) return 2;
    }
    if (words.size() == 2 && words[0] == "pad" && engine::parsePadButton(words[1]) == engine::PadButton::B) return 2;
    return 1;
}

// Adjacent waits become one `frames N`: the same time, fewer lines.
std::vector<std::string> mergeWaits(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    long long pending = 0;
    for (const std::string& line : lines) {
        const long long f = framesOf(line);
        if (f >= 0) {
            pending += f;
            continue;
        }
        if (pending > 0) out.push_back("frames " + std::to_string(pending));
        pending = 0;
        out.push_back(line);
    }
    if (pending > 0) out.push_back("frames " + std::to_string(pending));
    return out;
}

std::string scriptText(const Outcome& f, const std::vector<std::string>& lines) {
    std::string text = "# monkey fault: " + f.key + "\n";
    std::istringstream in(f.text);
    for (std::string l; std::getline(in, l);) text += "#" + l + "\n";
    const std::string failing = startupFaults(f.seed);
    text += "# replay: " +
            (failing.empty() ? std::string()
                             : std::string(services::ServiceFaults::kEnvironmentVariable) + "=" + failing + " ") +
            "lumen --headless --seed " + std::to_string(f.seed) +
            " --script FILE --data-dir \"$(mktemp -d)\"   (a build with LUMEN_CHECK_INVARIANTS stops at the fault)\n";
    for (const std::string& l : lines) text += l + "\n";
    text += "check\n";
    return text;
}

// Shrinks a fault to the shortest list of actions that shows the same fault again.
std::vector<std::string> shrink(Options o, const Outcome& f) {
    o.keepGoing = f.kind == Outcome::Crash;  // a crash is shrunk past the invariants it breaks first
    const auto deadline = Clock::now() + std::chrono::duration<double>(o.shrinkSeconds);
    monkey::ShrinkStats stats;
    // The candidates of one step run side by side, one process each.
    const monkey::BatchTest<std::string> firstSame = [&](const std::vector<std::vector<std::string>>& candidates) {
        if (Clock::now() > deadline) return candidates.size();
        std::vector<Child> children;
        for (const auto& candidate : candidates) children.push_back(spawn(o, f.seed, &candidate, 0, true));
        std::size_t first = candidates.size();
        for (std::size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            ::waitpid(children[i].pid, &status, 0);
            const Outcome again = collect(children[i], status);
            if (first == candidates.size() && again.kind == f.kind && again.key == f.key) first = i;
        }
        return first;
    };
    const size_t batch = static_cast<size_t>(std::max(o.jobs, 1));
    std::vector<std::string> lines =
        monkey::shrinkFailingBatched<std::string>(f.lines, firstSame, batch, 100000, &stats);
    // An action that only passes its frames becomes `frames N`, the waits merge, and the shorter list is
    // shrunk once more.
    for (size_t i = 0; i < lines.size() && Clock::now() < deadline; ++i) {
        const long long inPlace = framesInPlaceOf(lines[i]);
        if (framesOf(lines[i]) >= 0 || inPlace < 0) continue;
        std::vector<std::string> candidate = lines;
        candidate[i] = "frames " + std::to_string(inPlace);
        ++stats.runs;
        if (firstSame({candidate}) == 0) lines = std::move(candidate);
    }
    const std::vector<std::string> merged = mergeWaits(lines);
    ++stats.runs;
    if (merged.size() < lines.size() && firstSame({merged}) == 0)
        lines = monkey::shrinkFailingBatched<std::string>(merged, firstSame, batch, 100000, &stats);
    std::cout << "   shrunk " << f.lines.size() << " -> " << lines.size() << " lines in " << stats.runs << " runs"
              << (Clock::now() > deadline ? " (time budget spent; not minimal)" : "") << "\n";
    return lines;
}

int replay(const Options& o, unsigned long long seed) {
    std::ifstream in(o.replay);
    if (!in) {
        std::cerr << "monkey: cannot read " << o.replay << "\n";
        return 2;
    }
    if (const std::string failing = startupFaults(seed); !failing.empty())
        ::setenv(services::ServiceFaults::kEnvironmentVariable, failing.c_str(), 1);
    monkey::Session session(o.installed, seed, o.ignored);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (std::string error = session.run(line); !error.empty()) {
            std::cerr << "monkey: line " << number << ": " << error << "\n";
            return 2;
        }
        if (session.fault()) {
            std::cout << "fault after line " << number << " (" << line << "):\n" << session.fault()->text;
            return 1;
        }
    }
    std::cout << "no fault in " << number << " lines\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    unsigned long long replaySeed = 1;
    CLI::App cli{
        "Plays the game as a player's random hands would (taps, held presses, drags, double presses, the back "
        "key held, keys, controller buttons, service faults, waits), with the invariants checked every frame; "
        "a fault is shrunk to a short script.\n"
        "Long soak: monkey --total-actions 1000000 --jobs 6 (on the ASan+UBSan build: scripts/monkey-soak.sh)"};
    if (const char* env = std::getenv("LUMEN_MONKEY_SECONDS"); env != nullptr && *env != '\0')
        o.seconds = std::atof(env);
    cli.add_option(
        "--seconds", o.seconds,
        "Wall time of the run; the seeds under way stop there too (default $LUMEN_MONKEY_SECONDS or 60; none with --total-actions)");
    cli.add_option("--actions", o.actions, "Actions per seed");
    cli.add_option(
        "--total-actions", o.totalActions,
        "Run the seeds that make this many actions in all, however long it takes (--seconds, if given, still bounds it)");
    cli.add_option("--first-seed", o.firstSeed, "First seed");
    cli.add_option("--seeds", o.seeds, "Number of seeds (default: as many as the time allows)");
    cli.add_option("--jobs", o.jobs, "Seeds run at once");
    cli.add_option("--shrink-seconds", o.shrinkSeconds, "Wall time for shrinking each fault");
    cli.add_option("--out", o.outDir, "Folder for the scripts of the faults found");
    cli.add_flag("--keep-going", o.keepGoing,
                 "Play on after an invariant breaks, counting each kind (only crashes are shrunk)");
    cli.add_option("--ignore", o.ignored, "Invariants (as the faults name them) whose violations are not faults")
        ->delimiter(',');
    cli.add_option("--replay", o.replay, "Replay a script in this process and report the first fault");
    cli.add_option("--seed", replaySeed, "Seed of --replay");
    CLI11_PARSE(cli, argc, argv);
    if (o.totalActions >= 0 && cli.count("--seconds") == 0) o.seconds = 1e9;
    o.installed = app::findInstalledDataPath();
    if (!o.replay.empty()) return replay(o, replaySeed);

    const auto begin = Clock::now();
    const auto deadline = begin + std::chrono::duration<double>(o.seconds);
    if (o.totalActions < 0)
        o.playUntil = std::chrono::time_point_cast<Clock::duration>(deadline);  // the seeds under way stop too
    std::map<pid_t, Child> running;
    std::map<std::string, Outcome> faults;  // the first seen of each kind
    unsigned long long nextSeed = o.firstSeed;
    long long seedsRun = 0, actions = 0, frames = 0;
    auto lastProgress = begin;
    std::map<std::string, int> brokenCounts;  // seeds breaking each invariant, with --keep-going
    // A seed that quits the game early makes fewer actions: more seeds make up for it.
    auto mayStart = [&] {
        const long long due = actions + static_cast<long long>(running.size()) * o.actions;
        return Clock::now() < deadline && (o.seeds < 0 || static_cast<long long>(nextSeed - o.firstSeed) < o.seeds) &&
               (o.totalActions < 0 || due < o.totalActions);
    };
    while (true) {
        while (static_cast<int>(running.size()) < o.jobs && mayStart()) {
            const Child c = spawn(o, nextSeed++, nullptr, o.actions, false);
            running[c.pid] = c;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) break;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        Outcome out = collect(it->second, status);
        running.erase(it);
        ++seedsRun;
        actions += out.actions;
        frames += out.frames;
        for (const std::string& key : out.brokenOnTheWay) ++brokenCounts[key];
        if (Clock::now() - lastProgress > std::chrono::minutes(1)) {
            lastProgress = Clock::now();
            std::cout << "monkey: " << seedsRun << " seeds, " << actions << " actions so far, "
                      << static_cast<long long>(std::chrono::duration<double>(lastProgress - begin).count()) << " s"
                      << std::endl;
        }
        if (out.kind == Outcome::Passed) continue;
        const std::string id = out.key;
        std::cout << "seed " << out.seed << ": " << (out.kind == Outcome::Crash ? "crash" : "fault") << " " << id
                  << " after " << out.actions << " actions (" << out.lines.size() << " lines)\n"
                  << out.text;
        if (!faults.count(id) || faults[id].lines.size() > out.lines.size()) faults[id] = out;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    std::cout << "monkey: " << seedsRun << " seeds, " << actions << " actions, " << frames << " frames in " << elapsed
              << " s: " << static_cast<long long>(actions / std::max(elapsed, 1e-9)) << " actions/s with " << o.jobs
              << " jobs\n";

    for (const auto& [key, seeds] : brokenCounts)
        std::cout << "monkey: " << key << " broken in " << seeds << " seeds\n";
    if (faults.empty() && brokenCounts.empty()) {
        std::cout << "monkey: no fault\n";
        return 0;
    }
    std::filesystem::create_directories(o.outDir);
    for (auto& [id, f] : faults) {
        std::cout << "== " << id << " (seed " << f.seed << ")\n";
        const std::vector<std::string> lines = shrink(o, f);
        const std::string text = scriptText(f, lines);
        const std::string path = o.outDir + "/" + (id.rfind("crash", 0) == 0 ? "crash" : id) + ".lumen";
        std::ofstream(path) << text;
        std::cout << text << "   (written to " << path << ")\n";
    }
    std::cout << "monkey: " << faults.size() + brokenCounts.size() << " distinct fault(s)\n";
    return 1;
}
