/*
 * Splits a request target into a path and parameters, decodes them, and finds headers and
 * parameters by name. Splitting comes before decoding, so an escaped separator stays data:
 * "a=1%262" gives a the value "1&2".
 */
#include "server/transport/HttpMessage.h"

#include <strings.h>

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
}

std::optional<std::string> HttpRequest::parameter(const std::string& name) const {
    for (const auto& [key, value] : parameters)
        if (key == name) return value;
    return std::nullopt;
}

bool readTarget(const std::string& target, HttpRequest& request) {
    const std::size_t question = target.find('?');
    // Without a '?' the whole target is the path. A '+' in a path stays a plus; only the query
    // reads it as a space.
    const auto path = percentDecode(target.substr(0, question), false);
    if (!path || path->empty() || path->front() != '/') return false;
    request.path = *path;
    if (question == std::string::npos) return true;
    const std::string query = target.substr(question + 1);
    std::size_t start = 0;
    // Empty pairs are skipped, so "a=1&&b" gives a = "1" and b = "". The last pair moves start
    // past the size, which ends the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' divides: "a=b=c" has the value "b=c".
            const std::size_t equals = pair.find('=');
            const auto key = percentDecode(pair.substr(0, equals), true);
            const auto value = percentDecode(equals == std::string::npos ? "" : pair.substr(equals + 1), true);
            // The path and earlier parameters are already stored by now, so the request is
            // unusable after false.
            if (!key || !value) return false;
            request.parameters.emplace_back(*key, *value);
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> percentDecode(const std::string& text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape cut short by the end of the text counts as malformed. "%2F" gives 2 * 16 +
            // 15 = 47, a '/'.
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return decoded;
}

}  // namespace server
