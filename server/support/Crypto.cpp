/*
 * Wraps OpenSSL's and libargon2's C calls in functions over strings and vectors. One helper
 * supplies the random bytes for both tokens and password salts. A generator, digest or hash that
 * fails throws, whereas undecodable Base64 gives nullopt and a password that cannot be verified
 * gives false. No state is kept between calls.
 */
#include "server/support/Crypto.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string hex(const unsigned char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The high four bits come first, so 0xa7 becomes "a7".
        text.push_back(kHexDigits[bytes[i] >> 4]);
        text.push_back(kHexDigits[bytes[i] & 0x0f]);
    }
    return text;
}

void randomBytes(unsigned char* out, std::size_t count) {
    if (RAND_bytes(out, static_cast<int>(count)) != 1) throw std::runtime_error("the random generator failed");
}

}  // namespace

std::string randomToken() {
    unsigned char bytes[32];
    randomBytes(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string sha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // The result is the 32 raw bytes, not hex. It may contain zero bytes, so its length comes from
    // the digest call and not from a terminator.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool constantTimeEqual(const std::string& a, const std::string& b) {
    // The sizes must match before CRYPTO_memcmp reads a.size() bytes of both. Its time does not
    // depend on where the bytes differ; only unequal sizes return early.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // EVP_DecodeBlock tolerates white space around the text, so the alphabet is checked here
    // first.
    for (const char c : text) {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/' || c == '=';
        if (!valid) return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes: "TQ==" yields 3, and taking off its
    // two '=' leaves the 1 real byte.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    if (base64Encode(bytes) != text) return std::nullopt;  // '=' inside, or non-zero trailing bits
    return bytes;
}

std::string hashPassword(const std::string& password, const Argon2Cost& cost) {
    unsigned char salt[kSaltBytes];
    randomBytes(salt, sizeof salt);
    const std::size_t encodedLength =
        argon2_encodedlen(cost.iterations, cost.memoryKiB, cost.lanes, kSaltBytes, kHashBytes, Argon2_id);
    std::string encoded(encodedLength, '\0');
    const int status =
        argon2id_hash_encoded(cost.iterations, cost.memoryKiB, cost.lanes, password.data(), password.size(), salt,
                              kSaltBytes, kHashBytes, encoded.data(), encoded.size());
    if (status != ARGON2_OK) throw std::runtime_error(std::string("argon2id failed: ") + argon2_error_message(status));
    // The length from argon2_encodedlen includes the terminating zero, which must not stay in the
    // string.
    encoded.resize(encoded.find('\0') == std::string::npos ? encoded.size() : encoded.find('\0'));
    return encoded;
}

bool verifyPassword(const std::string& password, const std::string& encodedHash) {
    // Salt and cost are read from the encoded hash, so hashes made with another Argon2Cost still
    // verify.
    return argon2id_verify(encodedHash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace server
