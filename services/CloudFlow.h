#pragma once
// The cloud save and load: one state machine over the slots of CloudSlots, advanced only by the
// completions of the saved-games service.
//
// A save opens every slot it has a piece for, then commits them all as one, so a save that fails
// part-way leaves the complete previous copy. A load opens and reads every slot, checks every
// piece, and only then rewrites the local files (all of them or none) and the state in memory; a
// slot never written brings nothing to apply.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/GameServicesClient.h"

namespace services {

class CloudFlow {
public:
    enum class Direction { Save, Load };
    enum class State {
        Idle,        // no flow has run yet
        Opening,     // a slot is being opened
        Reading,     // a slot opened for loading is being read
        Committing,  // every slot of the save is being committed
        Done,
        Failed
    };
    // CloudSaveData values besides the slot steps 1 to 4.
    static constexpr int kAllDone = 5;
    static constexpr int kFailed = 9;

    explicit CloudFlow(std::unique_ptr<GameServicesClient>& client);

    // Starts a flow with its in-progress pop-up. The caller checks that none runs and that the
    // player is signed in.
    void start(Direction direction);

    bool running() const { return state_ == State::Opening || state_ == State::Reading || state_ == State::Committing; }
    State state() const { return state_; }
    Direction direction() const { return direction_; }
    // The step as the game reports it: 1-4 the next slot to handle, 5 all handled, 9 failed, 0
    // before the first flow.
    int step() const;

    // The played time a save records now: the longest the cloud copy records (previous saves,
    // from any device) plus the play of this run since it last matched the cloud.
    std::int64_t playedTimeMs(std::int64_t cloudPlayedMs) const;

private:
    void advanceSave();
    void openSlot();
    void onOpened(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void readSlot(const SavedGameMetadata& game);
    void onRead(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data);
    void commitAll();
    void onCommitted(SavedGameRequestStatus status);
    void restoreAll();
    void finish(bool success);
    GameServicesClient& serviceClient() const;

    std::unique_ptr<GameServicesClient>& client_;
    Direction direction_ = Direction::Save;
    State state_ = State::Idle;
    std::size_t slot_ = 0;                                // the slot in hand
    std::vector<std::string> pieces_;                     // save: pieces to send; load: pieces read
    std::vector<std::optional<SavedGameMetadata>> opened_;  // slots opened for the save
    float playSyncedAt_ = 0;                              // play clock when local and cloud last matched
};

}  // namespace services
