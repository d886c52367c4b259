#include "stages/StageInvariants.h"

#include <string>

#include "stages/StageSet.h"

namespace stages {

namespace {

void checkSet(const StageSet& set, const char* name, std::vector<game::boardcheck::Violation>& out) {
    long long stars = 0;
    bool reported = false;
    const int stages = set.size();
    for (int i = 0; i < stages; ++i) {
        const int count = set.table[static_cast<size_t>(i)].starcnt;
        if ((count < 0 || count > 3) && !reported) {
            out.push_back({"stars-in-range", "stage " + std::to_string(i) + " of set " + name + " has " +
                                                 std::to_string(count) + " stars"});
            reported = true;
        }
        stars += count;
    }
    if (stars != set.currStar)
        out.push_back({"star-total-matches-records", std::string("set ") + name + " shows " +
                                                         std::to_string(set.currStar) + " stars, its records hold " +
                                                         std::to_string(stars)});
}

}  // namespace

std::vector<game::boardcheck::Violation> checkStageRecords() {
    std::vector<game::boardcheck::Violation> out;
    checkSet(StageSet::S(), "S", out);
    checkSet(StageSet::B(), "B", out);
    return out;
}

}  // namespace stages
