#include "persist/EndlessFile.h"

#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/AtomicFile.h"
#include "persist/AesEncryptor.h"

namespace persist::endlessfile {

std::string formatBest(std::int64_t best) {
    if (best < 0) throw std::invalid_argument("a negative endless best (" + std::to_string(best) + ") is not written");
    std::string digits = std::to_string(best);
    if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
    return digits;
}

std::int64_t parseBest(const std::string& line) {
    if (line.size() < kDigits)
        throw std::invalid_argument("endless line of " + std::to_string(line.size()) + " characters is shorter than " +
                                    std::to_string(kDigits));
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c < '0' || c > '9')
            throw std::invalid_argument("endless line holds a character that is not a digit at " + std::to_string(k));
        const int digit = c - '0';
        if (value > (kMax - digit) / 10) throw std::invalid_argument("endless best does not fit 64 bits");
        value = value * 10 + digit;
    }
    return value;
}

EndlessContent readEndlessText(std::string_view bytes, bool cipherOn) {
    EndlessContent content;
    const std::vector<std::string> lines = engine::splitLines(bytes);
    for (size_t place = 0; place < lines.size(); ++place) {
        try {
            const std::string text = AesEncryptor::DecryptString(lines[place], cipherOn);
            if (text.size() > 10)
                content.best = parseBest(text);
            else if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                // A short number holds no best and is passed over; a short text that is no number
                // is damage like any other, kept aside rather than overwritten by the next best.
                throw std::invalid_argument("endless line of " + std::to_string(text.size()) +
                                            " characters is not a number");
        } catch (const std::exception& e) {
            if (content.refusedLines++ == 0) content.firstFault = "line " + std::to_string(place + 1) + ": " + e.what();
        }
    }
    return content;
}

std::string fileContent(std::int64_t best, bool cipherOn) {
    return AesEncryptor::Encrypt(formatBest(best), cipherOn) + "\n";
}

}  // namespace persist::endlessfile
