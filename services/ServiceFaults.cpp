#include "services/ServiceFaults.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/Platform.h"

namespace services {

namespace {

constexpr std::array<const char*, 7> kNames{"signin", "open", "commit", "read", "post", "load", "database"};
constexpr std::size_t kCount = kNames.size();

struct Switches {
    std::mutex mutex;                              // the database fault is checked by its worker thread
    std::array<std::vector<int>, kCount> armed{};  // per armed failure: calls still to let pass
    std::array<bool, kCount> always{};
};

Switches& switches() {
    static Switches s;
    return s;
}

std::size_t index(ServiceFault fault) { return static_cast<std::size_t>(fault); }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ServiceFault> ServiceFaults::parse(const std::string& name) {
    for (std::size_t k = 0; k < kCount; ++k)
        if (name == kNames[k]) return static_cast<ServiceFault>(k);
    return std::nullopt;
}

const char* ServiceFaults::name(ServiceFault fault) { return kNames[index(fault)]; }

std::vector<std::string> ServiceFaults::allNames() { return {kNames.begin(), kNames.end()}; }

void ServiceFaults::failNext(ServiceFault fault, int passFirst) {
    std::lock_guard lock(switches().mutex);
    switches().armed[index(fault)].push_back(std::max(0, passFirst));
}

void ServiceFaults::setAlways(ServiceFault fault, bool on) {
    std::lock_guard lock(switches().mutex);
    switches().always[index(fault)] = on;
}

void ServiceFaults::setAlwaysFromList(const std::string& list) {
    std::vector<ServiceFault> faults;
    std::istringstream in(list);
    for (std::string entry; std::getline(in, entry, ',');) {
        entry = trimmed(entry);
        if (entry.empty()) continue;
        const auto fault = parse(entry);
        if (!fault) throw std::invalid_argument("unknown service fault '" + entry + "'");
        faults.push_back(*fault);
    }
    for (ServiceFault fault : faults) setAlways(fault, true);
}

void ServiceFaults::loadFromEnvironment() {
    const char* list = std::getenv(kEnvironmentVariable);
    if (list == nullptr) return;
    std::istringstream in(list);
    for (std::string entry; std::getline(in, entry, ',');) {
        try {
            setAlwaysFromList(entry);
        } catch (const std::invalid_argument& e) {
            engine::consoleLog(std::string(kEnvironmentVariable) + ": " + e.what());
        }
    }
}

bool ServiceFaults::consume(ServiceFault fault) {
    std::lock_guard lock(switches().mutex);
    Switches& s = switches();
    if (s.always[index(fault)]) return true;
    // This call uses up the first failure that is due; every other armed failure counts it.
    bool fail = false;
    std::vector<int>& armed = s.armed[index(fault)];
    for (auto it = armed.begin(); it != armed.end();) {
        if (*it == 0 && !fail) {
            fail = true;
            it = armed.erase(it);
            continue;
        }
        if (*it > 0) --*it;
        ++it;
    }
    return fail;
}

std::string ServiceFaults::runCommand(const std::vector<std::string>& args) {
    static const std::string usage = "usage: fail signin|open|commit|read|post|load|database [always|N] | fail clear";
    if (args.size() == 1 && args[0] == "clear") {
        reset();
        return {};
    }
    if (args.empty() || args.size() > 2) return usage;
    const auto fault = parse(args[0]);
    if (!fault) return "fail: unknown service '" + args[0] + "'; " + usage;
    if (args.size() == 1) {
        failNext(*fault);
    } else if (args[1] == "always") {
        setAlways(*fault, true);
    } else {
        int pass = -1;
        const auto [end, error] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), pass);
        if (error != std::errc() || end != args[1].data() + args[1].size() || pass < 0) return usage;
        failNext(*fault, pass);
    }
    return {};
}

std::vector<std::string> ServiceFaults::armed() {
    std::lock_guard lock(switches().mutex);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kCount; ++k)
        for (int pass : switches().armed[k])
            names.push_back(pass == 0 ? std::string(kNames[k]) : std::string(kNames[k]) + "+" + std::to_string(pass));
    return names;
}

std::vector<std::string> ServiceFaults::always() {
    std::lock_guard lock(switches().mutex);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kCount; ++k)
        if (switches().always[k]) names.emplace_back(kNames[k]);
    return names;
}

void ServiceFaults::reset() {
    std::lock_guard lock(switches().mutex);
    for (auto& armed : switches().armed) armed.clear();
    switches().always.fill(false);
}

}  // namespace services
