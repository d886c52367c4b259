#pragma once
// An answer other than success, thrown by the services below the routes: the status, the
// message for the "error" field, any further fields of the answer (a conflict's server copy), and
// when to try again (a Retry-After header) for a refusal that passes.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace server {

struct ApiError : std::runtime_error {
    ApiError(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object(),
             int retryAfterSeconds = 0)
        : std::runtime_error(message), status(status), extra(std::move(extra)), retryAfterSeconds(retryAfterSeconds) {}
    int status;
    nlohmann::json extra;
    int retryAfterSeconds;  // 0: none
};

}  // namespace server
