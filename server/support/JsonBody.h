#pragma once
// Request bodies: JSON objects read with a nesting limit, and typed field access whose failures
// are BadRequest (400) with a message that names the field.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/Statuses.h"
#include "server/support/ApiError.h"

namespace server {

struct BadRequest : ApiError {
    explicit BadRequest(const std::string& message) : ApiError(protocol::kBadRequest, message) {}
};

constexpr int kMaxJsonDepth = 8;

// The body as a JSON object; throws BadRequest for text that is not one, or that nests arrays
// and objects deeper than maxDepth.
nlohmann::json parseBody(const std::string& body, int maxDepth = kMaxJsonDepth);
// Nesting depth of JSON text, counted without parsing (strings are skipped).
int jsonDepth(const std::string& text);

std::string textField(const nlohmann::json& body, const char* name, std::size_t minLength, std::size_t maxLength);
std::optional<std::string> optionalTextField(const nlohmann::json& body, const char* name, std::size_t maxLength);
std::int64_t integerField(const nlohmann::json& body, const char* name, std::int64_t min, std::int64_t max);

}  // namespace server
