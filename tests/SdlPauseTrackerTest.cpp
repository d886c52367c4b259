// When the window back end sends the pause and resume notifications.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/sdl/PauseTracker.h"

namespace {

using engine::sdl::PauseTracker;

TEST(SdlPauseTracker, LosingFocusOrMinimisingPausesOnceAndOnlyBothBackResume) {
    enum Event { FocusLost, FocusGained, Minimised, Restored };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::optional<bool>> sent;  // per event: pause, resume or nothing
    };
    const std::vector<Case> cases{
        {"focus away and back", {FocusLost, FocusGained}, {true, false}},
        {"minimised and restored", {Minimised, Restored}, {true, false}},
        {"minimising an unfocused window",
         {FocusLost, Minimised, Restored, FocusGained},
         {true, std::nullopt, std::nullopt, false}},
        {"restored but still unfocused",
         {Minimised, FocusLost, Restored, FocusGained},
         {true, std::nullopt, std::nullopt, false}},
        {"repeated events",
         {FocusGained, FocusLost, FocusLost, FocusGained, FocusGained},
         {std::nullopt, true, std::nullopt, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseTracker tracker;
        for (size_t i = 0; i < c.events.size(); ++i) {
            std::optional<bool> sent;
            switch (c.events[i]) {
                case FocusLost: sent = tracker.setFocused(false); break;
                case FocusGained: sent = tracker.setFocused(true); break;
                case Minimised: sent = tracker.setMinimised(true); break;
                case Restored: sent = tracker.setMinimised(false); break;
            }
            EXPECT_EQ(sent, c.sent[i]) << "event " << i;
        }
    }
}

}  // namespace
