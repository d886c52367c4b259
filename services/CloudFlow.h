#pragma once
// The cloud save and load: one state machine over the slots of CloudSlots, advanced only by the
// completions of the saved-games service.
//
// Both directions first open and read every slot. A save then merges this installation's progress
// into what it read (the progress merge: no best goes down) and commits every slot as one, with
// the versions it read: when another installation wrote in between, the commit is refused whole
// and the save reads and merges again. A load merges the cloud's progress into this installation's,
// checks every piece, and only then rewrites the local files (all of them or none) and the state
// in memory. So any number of installations saving and loading in any order converge, and a fresh
// installation never saves emptiness over an account's progress.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/CloudSlots.h"
#include "services/ServiceHooks.h"
#include "services/GameServicesClient.h"

namespace services {

// Why a flow ended as it did: the message pop-up says which.
enum class CloudOutcome {
    None,            // no flow has ended yet
    Saved,           // the save wrote the merged copy
    NothingToSave,   // neither this installation nor the account holds progress
    Loaded,          // the load merged the account's copy into this installation's
    Chosen,          // the chooser closed without a choice: nothing changed
    NoCloudSave,     // the account has never saved
    Unreachable,     // the server did not answer in time
    TooManyTries,    // the service turned the calls away for a while
    SavedElsewhere,  // other installations kept saving in between, every try
    Failed,          // anything else (a refused call, a piece not ours, a file not written)
};
const char* cloudOutcomeName(CloudOutcome outcome);

// What happens at the end of a flow besides its pop-ups.
struct CloudFlowEnd {
    std::function<void(CloudOutcome)> done;  // called last, with how the flow ended
    bool quietWhenNoCloudSave = false;       // a load of an account without a save says nothing
    bool quiet = false;                      // no pop-up at all (the automatic save)
};

// How the last save ended, for the account screen.
struct LastSave {
    CloudOutcome outcome = CloudOutcome::None;  // None: no save has ended in this run
    std::int64_t atMs = 0;                      // when it ended, milliseconds since the epoch
};

class CloudFlow {
public:
    // Compare: read the account's copy and show it beside this installation's in the chooser,
    // where the player may replace one with the other.
    enum class Direction { Save, Load, Compare };
    enum class State {
        Idle,        // no flow has run yet
        Opening,     // a slot is being opened
        Reading,     // an opened slot is being read
        Choosing,    // the chooser shows both copies (Compare)
        Committing,  // every slot of the save is being committed
        Done,
        Failed
    };
    // CloudSaveData values besides the slot steps 1 to 4.
    static constexpr int kAllDone = 5;
    static constexpr int kFailed = 9;
    // Commits refused because another installation wrote first, before the save gives up.
    static constexpr int kMaxConflicts = 4;

    explicit CloudFlow(std::unique_ptr<GameServicesClient>& client);

    // Starts a flow with its in-progress pop-up. The caller checks that none runs and that the
    // player is signed in.
    void start(Direction direction, CloudFlowEnd then = {});

    // The chooser counts as running: the versions it read are the ones a replacement names.
    bool running() const {
        return state_ == State::Opening || state_ == State::Reading || state_ == State::Choosing ||
               state_ == State::Committing;
    }
    State state() const { return state_; }
    Direction direction() const { return direction_; }
    CloudOutcome outcome() const { return outcome_; }
    // The step as the game reports it: 1-4 the next slot to handle, 5 all handled, 9 failed, 0
    // before the first flow.
    int step() const;
    // Commits the running or last save had refused because another installation wrote first.
    int conflicts() const { return conflicts_; }
    const LastSave& lastSave() const { return lastSave_; }

    // The played time a save records: the larger of the cloud's and this installation's (what it
    // last saved or loaded, plus its play since).
    std::int64_t playedTimeMs(std::int64_t cloudPlayedMs) const;

    // The chooser's answers (nothing unless it is showing). Using this device's progress writes its
    // pieces to the account's slots as they are, and the server keeps the slot set it replaces;
    // using the account's rewrites the local files with the cloud's pieces after a dated copy of
    // the old ones is kept in the data folder. Closing it changes nothing.
    void useDeviceCopy();
    void useAccountCopy();
    void closeChooser();
    // The figures the chooser shows, from the pieces read (valid while Choosing).
    CopyChoice copyChoice() const;

private:
    void readAll();
    void openSlot();
    void onOpened(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void readSlot(const SavedGameMetadata& game);
    void onRead(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data);
    void afterReading();
    void commitMerged();
    void onCommitted(SavedGameRequestStatus status, std::int64_t playedMs, float playNow);
    void restoreMerged();
    void showChooser();
    void restorePieces(const std::vector<std::string>& pieces, bool keepLocalAside);
    void commit(const std::vector<std::string>& pieces, bool replacing);
    void finish(CloudOutcome outcome);
    void fail(SavedGameRequestStatus status);
    // The merged piece of every slot; false (logged, flow failed) when a piece is not ours.
    bool mergeAll();
    GameServicesClient& serviceClient() const;

    std::unique_ptr<GameServicesClient>& client_;
    Direction direction_ = Direction::Save;
    State state_ = State::Idle;
    CloudOutcome outcome_ = CloudOutcome::None;
    std::size_t slot_ = 0;  // the slot in hand
    int conflicts_ = 0;
    bool replacing_ = false;  // the commit or restore in hand is the chooser's
    CloudFlowEnd then_;
    LastSave lastSave_;
    std::vector<SlotCopy> local_;            // this installation's copy of each slot
    std::vector<SlotCopy> cloud_;            // the account's, as read
    std::vector<std::string> merged_;        // the union of both
    std::vector<SavedGameMetadata> opened_;  // the slots as opened, with the versions read
    std::int64_t syncedPlayedMs_ = 0;        // the played time of the last save or load
    float playSyncedAt_ = 0;                 // play clock at that moment
};

}  // namespace services
