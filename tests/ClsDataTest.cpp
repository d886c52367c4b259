// The global record: every field declared in the list comes back to its declared initial value
// after reset(), and the runner's state shows every field under its own name.
#include "game/ClsData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/GameState.h"

namespace {

// A value that differs from the one given, for each field type of the list.
bool changed(bool v) { return !v; }
int changed(int v) { return v + 17; }
std::int64_t changed(std::int64_t v) { return v + 4000000000; }
float changed(float v) { return v + 1.5f; }
std::string changed(const std::string& v) { return v + "changed"; }
std::vector<std::string> changed(std::vector<std::string> v) {
    v.push_back("changed");
    return v;
}

// Moves every field away from its initial value, checking that it moved.
void changeEveryField() {
#define CLSDATA_FIELD(type, name, initial)                           \
    {                                                                \
        const type declared = initial;                               \
        ClsData::name = changed(ClsData::name);                      \
        ASSERT_NE(ClsData::name, declared) << #name " did not move"; \
    }
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD
}

class ClsDataRecord : public testing::Test {
protected:
    void TearDown() override { ClsData::reset(); }
};

TEST_F(ClsDataRecord, ResetPutsEveryFieldBackToItsDeclaredValue) {
    ASSERT_NO_FATAL_FAILURE(changeEveryField());
    ClsData::reset();
#define CLSDATA_FIELD(type, name, initial)           \
    {                                                \
        const type declared = initial;               \
        EXPECT_EQ(ClsData::name, declared) << #name; \
    }
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD
}

TEST_F(ClsDataRecord, TheStateShowsEveryFieldUnderItsName) {
    ASSERT_NO_FATAL_FAILURE(changeEveryField());
    const nlohmann::json state = app::clsDataState();
    std::set<std::string> names;
#define CLSDATA_FIELD(type, name, initial)       \
    names.insert(#name);                         \
    ASSERT_TRUE(state.contains(#name)) << #name; \
    EXPECT_EQ(state[#name], nlohmann::json(ClsData::name)) << #name;
#include "game/ClsDataFields.h"
#undef CLSDATA_FIELD
    EXPECT_EQ(state.size(), names.size()) << "the state holds a name that is no field";
}

}  // namespace
