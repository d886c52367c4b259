#pragma once
// One monkey session in this process: the whole game scene over a fresh data folder, the
// runner's script commands, the invariant checks after every frame, and the random player that
// picks the next action as the few script lines a player's hands would make of it.
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ScriptRunner.h"

namespace engine {
class Scene;
}

namespace monkey {

struct Fault {
    std::string key;   // the invariant broken (one fault is told from another by it)
    std::string text;  // every violation of that frame
};

class Session {
public:
    // installed: the folder holding assets/; seed: the game's random generator; ignored: the
    // invariants whose violations are not faults (known ones, while their fix is under way).
    Session(const std::string& installed, unsigned long long seed, std::set<std::string> ignored = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one script line; an error text when the line could not run.
    std::string run(const std::string& line);
    // The first invariant violation since the session began.
    const std::optional<Fault>& fault() const { return fault_; }
    void clearFault() { fault_.reset(); }
    bool quit() const;
    long long frames() const;

    // A random action as script lines: a tap on a reachable button, on a bead or anywhere; a
    // press held for 0 to 40 frames, a drag, a second press before the release, a press held
    // while a key or the back key resets what it pressed; the back key held for a while; a key of
    // the game's shortcuts or of the focus; a controller button; a service fault; typing; a wait.
    std::vector<std::string> nextAction(std::mt19937_64& rng);

private:
    struct Target {
        engine::Vec2 at;
        std::string note;  // the widget's object name, "bead" or empty
    };
    std::optional<Target> buttonTarget(std::mt19937_64& rng);
    std::optional<Target> beadTarget(std::mt19937_64& rng);
    Target anyTarget(std::mt19937_64& rng);
    // A button, a bead or anywhere, most often whatever the player is playing with.
    Target pressTarget(std::mt19937_64& rng);
    std::vector<std::string> heldPress(std::mt19937_64& rng);
    std::vector<std::string> doublePress(std::mt19937_64& rng);
    std::vector<std::string> pressOverReset(std::mt19937_64& rng);

    std::string dataDir_;
    std::unique_ptr<engine::Scene> scene_;
    std::ostringstream discard_;
    std::unique_ptr<engine::ScriptRunner> runner_;
    std::optional<Fault> fault_;
    std::set<std::string> ignored_;
};

}  // namespace monkey
