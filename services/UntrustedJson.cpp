/*
 * Parses text in two passes, so that input nested too deeply is turned away before a tree exists.
 * The first pass feeds parser events to a guard that counts open arrays and objects and keeps no
 * values; the second builds the tree from the same text once the first has succeeded.
 */
#include "services/UntrustedJson.h"

namespace services {

namespace {

// Follows the library's own lexer through a text and stops at the first array or object nested
// deeper than the limit.
class NestingGuard final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit NestingGuard(int maxDepth) : maxDepth_(maxDepth) {}
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        // With maxDepth 2, [[1]] reaches depth 2 and passes, while the third bracket of [[[1]]]
        // gives 3 > 2. Returning false ends the parse at once, so tooDeep stays true.
        tooDeep = ++depth_ > maxDepth_;
        return !tooDeep;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace

std::optional<nlohmann::json> parseUntrustedJson(const std::string& text, const std::string& what, int maxDepth,
                                                 std::string& problem, bool& refused) {
    NestingGuard guard(maxDepth);
    if (!nlohmann::json::sax_parse(text, &guard)) {
        // Written only when this pass fails, so a caller must set it beforehand to read it after
        // other outcomes.
        refused = guard.tooDeep;
        problem =
            what + (guard.tooDeep ? " nests arrays and objects deeper than " + std::to_string(maxDepth) + " levels"
                                  : " is not JSON");
        return std::nullopt;
    }
    // With exceptions off, a failure comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        problem = what + " is not JSON";
        return std::nullopt;
    }
    return value;
}

}  // namespace services
