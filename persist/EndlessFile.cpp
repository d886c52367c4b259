#include "persist/EndlessFile.h"

#include <stdexcept>

namespace endlessfile {

std::string formatBest(std::int64_t best) {
    const bool negative = best < 0;
    // The magnitude as unsigned, so the most negative value does not overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(best) : static_cast<std::uint64_t>(best);
    std::string digits = std::to_string(magnitude);
    if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::int64_t parseBest(const std::string& line) {
    if (line.size() < kDigits)
        throw std::invalid_argument("endless line of " + std::to_string(line.size()) + " characters is shorter than " +
                                    std::to_string(kDigits));
    const std::string field = line.substr(0, kDigits);
    const bool negative = field[0] == '-';
    std::int64_t value = 0;
    for (size_t k = negative ? 1 : 0; k < field.size(); ++k) {
        if (field[k] < '0' || field[k] > '9')
            throw std::invalid_argument("endless line holds a character that is not a digit at " + std::to_string(k));
        value = value * 10 + (field[k] - '0');
    }
    return negative ? -value : value;
}

}  // namespace endlessfile
