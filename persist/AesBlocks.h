#pragma once
// The primitives under the save-line cipher: AES-128-CBC with PKCS#7 padding, and fresh random
// bytes. On the desktop they come from OpenSSL (AesBlocks.cpp); in the browser from the page's
// audited AES library and the browser's random source (web/AesBlocks.cpp). Both give the same
// bytes, so a line written by one is read by the other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace persist::aesblocks {

using Key = std::array<std::uint8_t, 16>;

// Fills `out` with `count` bytes from the platform's secure random source. Throws
// std::runtime_error when it gives none.
void randomBytes(std::uint8_t* out, std::size_t count);

// The cipher text of `plain` under `key` and the 16-byte `vector`, padded (PKCS#7).
std::vector<std::uint8_t> encryptCbc(const Key& key, const std::uint8_t* vector,
                                     const std::vector<std::uint8_t>& plain);

// The plain text of `length` bytes (a whole number of blocks) at `cipher`; none when the padding
// is wrong (a damaged line or another key).
std::optional<std::vector<std::uint8_t>> decryptCbc(const Key& key, const std::uint8_t* vector,
                                                    const std::uint8_t* cipher, std::size_t length);

// Overwrites key material so that no copy is left in memory once it is no longer needed.
void wipe(void* data, std::size_t size);

}  // namespace persist::aesblocks
