#pragma once
// A reply or file parsed as untrusted JSON, with a nesting limit checked before any tree of it is built.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace services {

// Parses untrusted text (`what` names it in errors). nullopt with `problem` set when it is not
// JSON, or (with `refused` set) when arrays and objects nest deeper than maxDepth.
std::optional<nlohmann::json> parseUntrustedJson(const std::string& text, const std::string& what, int maxDepth,
                                                 std::string& problem, bool& refused);

}  // namespace services
