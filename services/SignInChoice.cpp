#include "services/SignInChoice.h"

#include <exception>

#include "engine/AtomicFile.h"
#include "game/LogMgr.h"

namespace services {

namespace {

constexpr const char* kSignedOut = "signed-out";
constexpr const char* kSignedIn = "signed-in";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

SignInChoice::SignInChoice(std::string folder) : path_(folder.empty() ? std::string() : folder + "/" + kFileName) {
    if (path_.empty() || !engine::fileExists(path_)) return;
    try {
        const std::string line = firstLine(engine::readWholeFile(path_, 64));
        if (line == kSignedOut) {
            signedOut_ = true;
        } else if (line != kSignedIn) {
            // Anything else was not written by us: the player signs in as on a first start.
            LogMgr::Error("SignInChoice::read error=", "unknown choice \"" + line.substr(0, 20) + "\" in " + path_);
        }
    } catch (const std::exception& e) {
        LogMgr::Error("SignInChoice::read error=", e.what());
    }
}

void SignInChoice::remember(bool signedOut) {
    signedOut_ = signedOut;
    if (path_.empty()) return;
    guarded("SignInChoice::remember error=",
            [&] { engine::writeFileAtomically(path_, std::string(signedOut ? kSignedOut : kSignedIn) + "\n"); });
}

}  // namespace services
