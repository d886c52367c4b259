#include "services/ServiceFaults.h"

#include <array>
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
    std::mutex mutex;  // the database fault is checked by its worker thread
    std::array<int, kCount> armed{};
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

void ServiceFaults::failNext(ServiceFault fault) {
    std::lock_guard lock(switches().mutex);
    ++switches().armed[index(fault)];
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
    if (s.armed[index(fault)] > 0) {
        --s.armed[index(fault)];
        return true;
    }
    return false;
}

std::string ServiceFaults::runCommand(const std::vector<std::string>& args) {
    static const std::string usage = "usage: fail signin|open|commit|read|post|load|database [always] | fail clear";
    if (args.size() == 1 && args[0] == "clear") {
        reset();
        return {};
    }
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "always")) return usage;
    const auto fault = parse(args[0]);
    if (!fault) return "fail: unknown service '" + args[0] + "'; " + usage;
    if (args.size() == 2) {
        setAlways(*fault, true);
    } else {
        failNext(*fault);
    }
    return {};
}

std::vector<std::string> ServiceFaults::armed() {
    std::lock_guard lock(switches().mutex);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kCount; ++k)
        for (int n = 0; n < switches().armed[k]; ++n) names.emplace_back(kNames[k]);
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
    switches().armed.fill(0);
    switches().always.fill(false);
}

}  // namespace services
