/*
 * Holds the count of games, the latest endless scores and the stages whose best came with a hint,
 * and converts them to and from text. Each line opens with letters for its kind (G, E, HS or HB),
 * so parsePlain accepts the lines in any order. It fills a separate object and moves it into the
 * target only after the last line was accepted.
 */
#include "stages/PlayHistory.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

// A whole non-negative decimal number, or -1.
std::int64_t wholeNumber(std::string_view text) {
    // Any number of 18 digits fits in 64 bits, so longer text is refused before parsing.
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" is caught by the end
    // test. "-5" parses and is caught by the sign test.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return -1;
    return value;
}

}  // namespace

void PlayHistory::addEndlessScore(std::int64_t score) {
    endlessScores.push_back(score);
    while (endlessScores.size() > kEndlessKept) endlessScores.pop_front();
}

bool PlayHistory::setHinted(bool setS, int stage, bool mark) {
    std::set<int>& marks = hinted(setS);
    // The result tells whether the set changed, which lets the caller skip saving when a mark was
    // already as wanted.
    return mark ? marks.insert(stage).second : marks.erase(stage) != 0;
}

std::string PlayHistory::plainText() const {
    std::string text = "G" + std::to_string(gamesPlayed) + "\n";
    for (std::int64_t score : endlessScores) text += "E" + std::to_string(score) + "\n";
    for (int stage : hintedS) text += "HS" + std::to_string(stage) + "\n";
    for (int stage : hintedB) text += "HB" + std::to_string(stage) + "\n";
    return text;
}

void PlayHistory::parsePlain(const std::string& text, PlayHistory& into) {
    PlayHistory read;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline makes find return npos, which is clamped to the text's
        // end; at then lies past it and the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        std::int64_t value = -1;
        if (line[0] == 'G' && (value = wholeNumber(line.substr(1))) >= 0) {
            read.gamesPlayed = value;
        } else if (line[0] == 'E' && (value = wholeNumber(line.substr(1))) >= 0) {
            // Reading goes through the same trimming as play, so text with too many scores keeps
            // the last ones.
            read.addEndlessScore(value);
        } else if (line.size() > 2 && line[0] == 'H' && (line[1] == 'S' || line[1] == 'B') &&
                   (value = wholeNumber(line.substr(2))) >= 0 && value < 20000) {
            read.hinted(line[1] == 'S').insert(static_cast<int>(value));
        } else {
            throw std::invalid_argument("line " + std::to_string(lineNumber) + " is not a history record");
        }
    }
    into = std::move(read);
}
