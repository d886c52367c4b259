#pragma once
// Switches that make service calls fail, for tests and for players who want to play offline:
// a fault can be on for the whole run (LUMEN_SERVICES_FAIL=signin,open,commit,read,post,load,
// database, read at start-up, or setAlways) or armed for the next call only (failNext, used by
// the runner's `fail` command, or after a number of calls). Checked by our service implementations, never by the game.
#include <optional>
#include <string>
#include <vector>

namespace services {

enum class ServiceFault { SignIn, Open, Commit, Read, Post, Load, Database };

class ServiceFaults {
public:
    static constexpr const char* kEnvironmentVariable = "LUMEN_SERVICES_FAIL";

    // "signin", "open", "commit", "read", "post", "load", "database".
    static std::optional<ServiceFault> parse(const std::string& name);
    static const char* name(ServiceFault fault);
    static std::vector<std::string> allNames();

    // Arms one failure: the call that comes after `passFirst` further calls of that service fails.
    static void failNext(ServiceFault fault, int passFirst = 0);
    static void setAlways(ServiceFault fault, bool on);
    // Applies a comma-separated list; throws std::invalid_argument naming an unknown entry.
    static void setAlwaysFromList(const std::string& list);
    // Reads LUMEN_SERVICES_FAIL; an unknown entry is reported on the console and skipped.
    static void loadFromEnvironment();

    // True when this call must fail; uses up a fault armed with failNext.
    static bool consume(ServiceFault fault);

    // The runner's command: "fail NAME" arms NAME for the next call, "fail NAME N" for the call
    // after N more, "fail NAME always" keeps it on, "fail clear" switches everything off.
    // Returns an error text, empty on success.
    static std::string runCommand(const std::vector<std::string>& args);

    static std::vector<std::string> armed();   // armed faults, "open" or "open+2" (after 2 calls)
    static std::vector<std::string> always();  // faults on for the run
    static void reset();
};

}  // namespace services
