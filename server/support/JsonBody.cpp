/*
 * Turns a request body into a JSON object and its fields into checked values. parseBody measures
 * the nesting on the raw text before the parser sees it, so a body that is too deep costs one scan
 * and builds no tree. The field functions expect the object it returns and look names up with
 * find().
 */
#include "server/support/JsonBody.h"

namespace server {

int jsonDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside a string do not count: {"a":"[["} has depth 1. The escaped flag keeps \"
        // from ending the string, while in \\" the second backslash uses the flag up and the quote
        // does end it.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            // Unbalanced text can take this below zero; the parser refuses such text afterwards.
            --depth;
        }
    }
    return deepest;
}

nlohmann::json parseBody(const std::string& body, int maxDepth) {
    if (jsonDepth(body) > maxDepth)
        throw BadRequest("the body nests deeper than " + std::to_string(maxDepth) + " levels");
    // With exceptions turned off, bad text comes back as a discarded value, which the next line
    // tests.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded()) throw BadRequest("the body is not JSON");
    if (!value.is_object()) throw BadRequest("the body must be a JSON object");
    return value;
}

std::optional<std::string> optionalTextField(const nlohmann::json& body, const char* name, std::size_t maxLength) {
    const auto it = body.find(name);
    // A null counts as absent, so textField reports it as missing.
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw BadRequest(std::string("'") + name + "' must be a text");
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() > maxLength)
        throw BadRequest(std::string("'") + name + "' is longer than " + std::to_string(maxLength) + " bytes");
    return text;
}

std::string textField(const nlohmann::json& body, const char* name, std::size_t minLength, std::size_t maxLength) {
    const auto text = optionalTextField(body, name, maxLength);
    if (!text) throw BadRequest(std::string("'") + name + "' is missing");
    if (text->size() < minLength)
        throw BadRequest(std::string("'") + name + "' is shorter than " + std::to_string(minLength) + " bytes");
    return *text;
}

std::int64_t integerField(const nlohmann::json& body, const char* name, std::int64_t min, std::int64_t max) {
    const auto it = body.find(name);
    if (it == body.end()) throw BadRequest(std::string("'") + name + "' is missing");
    // A number written with a fraction or exponent is stored as floating point, so 3.0 is refused
    // too.
    if (!it->is_number_integer()) throw BadRequest(std::string("'") + name + "' must be a whole number");
    // An unsigned value above the signed range is out of bounds, not wrapped.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        throw BadRequest(std::string("'") + name + "' must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    const std::int64_t value = it->get<std::int64_t>();
    if (value < min || value > max)
        throw BadRequest(std::string("'") + name + "' must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    return value;
}

}  // namespace server
