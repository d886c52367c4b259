#pragma once
// An answer other than success, thrown by the services below the routes: the status, the
// message for the "error" field, and any further fields of the answer (a conflict's server copy).
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace server {

struct ApiError : std::runtime_error {
    ApiError(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object())
        : std::runtime_error(message), status(status), extra(std::move(extra)) {}
    int status;
    nlohmann::json extra;
};

}  // namespace server
