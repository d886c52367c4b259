#pragma once
// The installation's device identity for the server's silent sign-in: a random id and secret,
// kept in the data folder (owner-only, written whole and renamed into place) and made at first use.
// A file that cannot be read as one is kept aside, never overwritten, and a new identity is made.
#include <string>

namespace services {

struct DeviceIdentity {
    static constexpr const char* kFileName = "GameServicesDevice.json";

    std::string deviceId;  // 32 of A-Za-z0-9_-
    std::string secret;    // 64 hex digits

    // Reads the identity at path, or makes and writes one; "" for path keeps it for the run only.
    // Throws std::runtime_error when a new one cannot be written.
    static DeviceIdentity loadOrCreate(const std::string& path);
    static DeviceIdentity random();
    static bool valid(const DeviceIdentity& identity);
};

}  // namespace services
