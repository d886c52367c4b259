#include "services/DeviceIdentity.h"

#include <openssl/rand.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"

namespace services {

namespace {

constexpr std::size_t kMaxFileBytes = 4096;

std::string randomText(std::size_t bytes, const char* alphabet, std::size_t alphabetSize) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("the random generator gave no device identity");
    std::string text;
    for (unsigned char c : raw) text += alphabet[c % alphabetSize];
    return text;
}

bool onlyOf(const std::string& text, const std::string& allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

const std::string kIdChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
const std::string kHex = "0123456789abcdef";

}  // namespace

DeviceIdentity DeviceIdentity::random() {
    // 64 characters: the modulo keeps every one equally likely.
    return {randomText(32, kIdChars.c_str(), kIdChars.size()), randomText(64, kHex.c_str(), kHex.size()), {}};
}

bool DeviceIdentity::validToken(const std::string& token) { return token.size() == 64 && onlyOf(token, kHex); }

void DeviceIdentity::write(const std::string& path, const DeviceIdentity& identity) {
    nlohmann::json stored{{"device_id", identity.deviceId}, {"device_secret", identity.secret}};
    if (!identity.sessionToken.empty()) stored["session_token"] = identity.sessionToken;
    engine::writeFileAtomically(path, stored.dump() + "\n");
}

bool DeviceIdentity::valid(const DeviceIdentity& identity) {
    return identity.deviceId.size() >= 16 && identity.deviceId.size() <= 128 && onlyOf(identity.deviceId, kIdChars) &&
           identity.secret.size() >= 32 && identity.secret.size() <= 256 && onlyOf(identity.secret, kHex);
}

DeviceIdentity DeviceIdentity::loadOrCreate(const std::string& path) {
    if (path.empty()) return random();
    if (engine::fileExists(path)) {
        std::string problem;
        try {
            const nlohmann::json stored =
                nlohmann::json::parse(engine::readWholeFile(path, kMaxFileBytes), nullptr, false);
            if (stored.is_object() && stored.value("device_id", nlohmann::json()).is_string() &&
                stored.value("device_secret", nlohmann::json()).is_string()) {
                DeviceIdentity identity{
                    stored["device_id"].get<std::string>(), stored["device_secret"].get<std::string>(), {}};
                if (valid(identity)) {
                    // A damaged token only costs the stored session: the identity itself still holds.
                    const nlohmann::json token = stored.value("session_token", nlohmann::json());
                    if (token.is_string() && validToken(token.get<std::string>()))
                        identity.sessionToken = token.get<std::string>();
                    return identity;
                }
            }
            problem = "not a device identity";
        } catch (const std::exception& e) {
            problem = e.what();
        }
        const std::string aside = engine::keepAside(path);
        engine::consoleLog("device identity " + path + " unreadable (" + problem + "); kept as " + aside);
    }
    const DeviceIdentity identity = random();
    write(path, identity);
    return identity;
}

void DeviceIdentity::storeSession(const std::string& path, const std::string& token) {
    if (path.empty()) return;
    if (!token.empty() && !validToken(token)) throw std::runtime_error("not a session token");
    DeviceIdentity identity = loadOrCreate(path);
    if (identity.sessionToken == token) return;
    identity.sessionToken = token;
    write(path, identity);
}

}  // namespace services
