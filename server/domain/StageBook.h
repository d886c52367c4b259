#pragma once
// The stage definitions the game ships, read once at start-up from the same two stage files and
// by the same reader as the game: the boards and thresholds on which lines of play are replayed.
#include <stdexcept>
#include <string>
#include <vector>

#include "persist/BeadListData.h"

namespace server {

// The stage files are missing or damaged: the server cannot verify anything and does not start.
struct StageBookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StageBook {
public:
    // Reads BeadListData_S.xml and BeadListData_B.xml from the folder. Throws StageBookError
    // naming the file and the fault when one cannot be read, holds a refused element, or leaves a
    // stage of its set without a board of one digit per cell.
    explicit StageBook(const std::string& folder);

    // The stage of a set ('S' or 'B') by its zero-based index; nullptr for any other.
    const BeadListData1* stage(char set, int index) const;

private:
    std::vector<BeadListData1> s_;
    std::vector<BeadListData1> b_;
};

}  // namespace server
