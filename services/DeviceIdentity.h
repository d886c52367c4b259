#pragma once
// The installation's device identity for the server's silent sign-in: a random id and secret,
// kept in the data folder (owner-only, written whole and renamed into place) and made at first use.
// A file that cannot be read as one is kept aside, never overwritten, and a new identity is made.
// After a sign-in with a name and password the file also keeps that session's token (never the
// password), so the next start signs in to the same account.
#include <string>

namespace services {

struct DeviceIdentity {
    static constexpr const char* kFileName = "GameServicesDevice.json";

    std::string deviceId;      // 32 of A-Za-z0-9_-
    std::string secret;        // 64 hex digits
    std::string sessionToken;  // 64 hex digits of a password sign-in's session; "" for none

    // Reads the identity at path, or makes and writes one; "" for path keeps it for the run only.
    // Throws std::runtime_error when a new one cannot be written.
    static DeviceIdentity loadOrCreate(const std::string& path);
    // Keeps the session token in the identity at path ("" forgets it); nothing for path "".
    // Throws std::runtime_error when the file cannot be written.
    static void storeSession(const std::string& path, const std::string& token);
    static DeviceIdentity random();
    static bool valid(const DeviceIdentity& identity);
    static bool validToken(const std::string& token);

private:
    static void write(const std::string& path, const DeviceIdentity& identity);
};

}  // namespace services
