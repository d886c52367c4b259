#pragma once
// The secrets of sign-in: random tokens, their stored hashes, and passwords hashed with argon2id.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// 256 random bits from the operating system's generator, as 64 lowercase hex digits.
std::string randomToken();
// SHA-256 of text: what is stored in place of a token or a device secret.
std::string sha256(const std::string& text);
bool constantTimeEqual(const std::string& a, const std::string& b);

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// nullopt for text that is not canonical standard Base64 (with padding).
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);

struct Argon2Cost {
    std::uint32_t memoryKiB = 19456;  // 19 MiB, 2 passes, 1 lane: a common interactive setting
    std::uint32_t iterations = 2;
    std::uint32_t lanes = 1;
};

// The argon2id hash of password with a fresh salt, in the encoded "$argon2id$..." form.
std::string hashPassword(const std::string& password, const Argon2Cost& cost);
// True when password matches an encoded hash; false for a malformed hash.
bool verifyPassword(const std::string& password, const std::string& encodedHash);

}  // namespace server
