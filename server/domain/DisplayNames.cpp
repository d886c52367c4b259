/*
 * Brings a given name to the one form that is kept, in two passes. The whole text is first
 * normalised to NFKC, then walked one code point at a time, with white space folded, refused
 * characters thrown out as BadRequest and the rest copied. The order matters: a fullwidth '<'
 * becomes a plain one in the first pass, so the second still catches it. The length is judged
 * last, on the folded text.
 */
#include "server/domain/DisplayNames.h"

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "protocol/Bounds.h"
#include "server/support/JsonBody.h"

namespace server {

namespace {

[[noreturn]] void refuse(const std::string& why) { throw BadRequest("a display name " + why); }

std::string codePointName(utf8proc_int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// A tab is a control character by category, so this test has to come before refusedCategory, or a
// tab would be refused instead of folded. A line feed is not a space here and is refused.
bool isSpace(utf8proc_int32_t code) { return code == '\t' || utf8proc_category(code) == UTF8PROC_CATEGORY_ZS; }

bool refusedCategory(utf8proc_int32_t code) {
    switch (utf8proc_category(code)) {
        case UTF8PROC_CATEGORY_CC:  // controls
        case UTF8PROC_CATEGORY_CF:  // format: bidi controls, zero-width characters, soft hyphen
        case UTF8PROC_CATEGORY_CS:  // surrogates
        case UTF8PROC_CATEGORY_CO:  // private use
        case UTF8PROC_CATEGORY_CN:  // unassigned
        case UTF8PROC_CATEGORY_ZL:  // line separator
        case UTF8PROC_CATEGORY_ZP:  // paragraph separator
            return true;
        default: return false;
    }
}

// The length is passed explicitly and no null-terminated option is set, so a zero byte inside the
// text does not end it: it goes on to the category check and is refused there.
std::string nfkc(const std::string& given) {
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(given.data()), static_cast<utf8proc_ssize_t>(given.size()), &mapped,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
    if (length < 0) refuse("must be UTF-8 text");
    // utf8proc allocates the result with malloc; the owner frees it after the returned string has
    // copied the bytes.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    return {reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length)};
}

}  // namespace

std::optional<std::string> normalDisplayName(const std::string& given, OverLength overLength) {
    const std::string normal = nfkc(given);
    std::string kept;
    std::size_t characters = 0;
    bool space = false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(normal.data());
    for (std::size_t at = 0; at < normal.size();) {
        utf8proc_int32_t code = 0;
        const utf8proc_ssize_t size =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(normal.size() - at), &code);
        if (size <= 0) refuse("must be UTF-8 text");
        const std::string piece = normal.substr(at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        if (isSpace(code)) {
            // A space is only remembered here and written when a kept character follows, so
            // leading and trailing ones vanish and a run counts once: " a \t b " becomes "a b", 3
            // characters.
            space = !kept.empty();
            continue;
        }
        if (refusedCategory(code))
            refuse("may not hold control, format or invisible characters (" + codePointName(code) + ")");
        if (code == '<' || code == '>') refuse("may not hold '<' or '>'");
        if (space) {
            kept += ' ';
            ++characters;
        }
        space = false;
        kept += piece;
        ++characters;
    }
    if (kept.empty()) return std::nullopt;
    // Code points are counted, not bytes, and after NFKC: the single ligature "fi" counts as two.
    if (characters > protocol::kMaxDisplayNameCharacters) {
        if (overLength == OverLength::Refuse)
            refuse("is at most " + std::to_string(protocol::kMaxDisplayNameCharacters) + " characters");
        // The cut can fall right after an inner space, so the end is trimmed again below.
        kept = protocol::firstCharacters(std::move(kept), protocol::kMaxDisplayNameCharacters);
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    }
    return kept;
}

}  // namespace server
