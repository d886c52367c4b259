#pragma once
// A request as the routes see it, and the answer they give, apart from how HTTP carries them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
    std::string method;
    std::string path;                                             // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> parameters;  // the query's, decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string remoteAddress;
    std::string body;

    // Header names compare without case; the first of a repeated header.
    std::optional<std::string> header(const std::string& name) const;
    std::optional<std::string> parameter(const std::string& name) const;
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    bool close = false;  // the connection ends after this answer
};

// Fills the request's path and query parameters from a request target ("/path?key=value&...");
// false for a target that does not decode or whose path does not start with '/'.
bool readTarget(const std::string& target, HttpRequest& request);

// Decodes %XX (and '+' as a space when plusIsSpace); nullopt for a malformed escape.
std::optional<std::string> percentDecode(const std::string& text, bool plusIsSpace);

}  // namespace server
