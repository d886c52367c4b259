#pragma once
// Whether the player signed out of the game-services account on purpose. Kept in the data folder
// (one line, written whole and renamed into place), so that neither the next start nor a cloud
// press signs in behind the player's back: only an explicit sign-in clears it.
#include <string>

namespace services {

class SignInChoice {
public:
    static constexpr const char* kFileName = "GameServicesSignIn.txt";

    // folder: the persistent data folder ("" keeps the choice for the run only).
    explicit SignInChoice(std::string folder);

    bool signedOut() const { return signedOut_; }
    // Records the choice; a file that cannot be written is logged and the choice holds for the run.
    void remember(bool signedOut);

private:
    std::string path_;
    bool signedOut_ = false;
};

}  // namespace services
