#pragma once
// One monkey session in this process: the whole game scene over a fresh data folder, the
// runner's script commands, the invariant checks after every frame, and the random player that
// picks the next action as a script line.
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>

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
    // installed: the folder holding assets/; seed: the game's random generator.
    Session(const std::string& installed, unsigned long long seed);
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

    // A random action: a tap on a reachable button, on a bead or anywhere, the back key or a wait.
    std::string nextAction(std::mt19937_64& rng);

private:
    std::string tapOnButton(std::mt19937_64& rng);
    std::string tapOnBead(std::mt19937_64& rng);

    std::string dataDir_;
    std::unique_ptr<engine::Scene> scene_;
    std::ostringstream discard_;
    std::unique_ptr<engine::ScriptRunner> runner_;
    std::optional<Fault> fault_;
};

}  // namespace monkey
