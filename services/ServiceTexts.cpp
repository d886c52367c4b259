#include "services/ServiceTexts.h"

#include <limits>
#include <vector>

namespace services {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = text.find('.', begin);
        parts.push_back(text.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin));
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return parts;
}

// Digits (with optional group separators) and a sign into a 64-bit value; nullopt on overflow.
std::optional<std::int64_t> signedDigits(std::string_view text, bool groupsAllowed) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    if (groupsAllowed && (text.front() == ',' || text.back() == ',')) return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                         : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    bool previousComma = false;
    for (char c : text) {
        if (c == ',' && groupsAllowed) {
            if (previousComma) return std::nullopt;
            previousComma = true;
            continue;
        }
        previousComma = false;
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

const char* versionOfferName(VersionOffer offer) {
    switch (offer) {
        case VersionOffer::Current: return "current";
        case VersionOffer::Nothing: return "nothing";
        case VersionOffer::MajorUpdate: return "major";
        case VersionOffer::MinorUpdate: return "minor";
    }
    return "nothing";
}

std::optional<int> parseWholeNumber(std::string_view text) {
    const auto value = signedDigits(text, false);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

VersionOffer compareVersions(const std::string& installed, const std::string& published) {
    if (trimmed(installed) == std::string_view(published)) return VersionOffer::Current;
    const auto app = splitAtDots(installed);
    const auto db = splitAtDots(published);
    if (app.size() < 3 || db.size() < 3) return VersionOffer::Nothing;
    const auto dbMajor = parseWholeNumber(db[0]);
    const auto appMajor = parseWholeNumber(app[0]);
    if (!dbMajor || !appMajor) return VersionOffer::Nothing;
    if (*dbMajor > *appMajor) return VersionOffer::MajorUpdate;
    const auto dbMinor = parseWholeNumber(db[1]);
    const auto appMinor = parseWholeNumber(app[1]);
    if (!dbMinor || !appMinor) return VersionOffer::Nothing;
    if (*dbMinor > *appMinor) return VersionOffer::MinorUpdate;
    return VersionOffer::Nothing;
}

std::string formatGroupedScore(std::int64_t value) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
        text += digits[k];
    }
    return negative ? "-" + text : text;
}

std::optional<std::int64_t> parseFormattedScore(std::string_view text) { return signedDigits(text, true); }

}  // namespace services
