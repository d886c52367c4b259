// The browser's cipher primitives: AES-128-CBC from the page's audited AES library
// (@noble/ciphers, loaded by the page as lumenAes) and random bytes from crypto.getRandomValues.
#include "persist/AesBlocks.h"

#include <emscripten.h>

#include <stdexcept>
#include <string>

namespace {

// Each returns the length written at `out`, or -1 when the padding is wrong, or -2 when the
// page has no AES library.
EM_JS(int, lumen_aes_cbc,
      (int encrypt, const std::uint8_t* key, const std::uint8_t* vector, const std::uint8_t* input, int length,
       std::uint8_t* out),
      {
          if (!globalThis.lumenAes) return -2;
          function copy(at, n) { return HEAPU8.slice(at, at + n); }
          let result;
          try {
              const cipher = globalThis.lumenAes.cbc(copy(key, 16), copy(vector, 16));
              result = encrypt ? cipher.encrypt(copy(input, length)) : cipher.decrypt(copy(input, length));
          } catch (e) {
              return -1;
          }
          HEAPU8.set(result, out);
          return result.length;
      });

EM_JS(int, lumen_random_bytes, (std::uint8_t * out, int count), {
    try {
        // subarray is a live view of the program's memory, so the random bytes land directly at
        // `out`; a slice would fill a copy and leave `out` untouched. getRandomValues throws for
        // more than 65,536 bytes, which becomes the 0 below.
        crypto.getRandomValues(HEAPU8.subarray(out, out + count));
        return 1;
    } catch (e) {
        return 0;
    }
});

[[noreturn]] void fail(const std::string& reason) { throw std::runtime_error("save-line cipher: " + reason); }

// Shared by both directions. A missing library or an over-long input throws; -1 is returned for
// the caller to interpret, and `out` then still has its enlarged size, so test the result before
// using it.
int run(bool encrypt, const persist::aesblocks::Key& key, const std::uint8_t* vector, const std::uint8_t* input,
        std::size_t length, std::vector<std::uint8_t>& out) {
    // Keeps the cast to int below, and the sum with 16, from overflowing.
    if (length > (1u << 30)) fail("line too long");
    // Padding adds 1 to 16 bytes: 20 bytes encrypt to 32, and 32 to 48, exactly the room given
    // here. The resize after the call cuts the excess.
    out.resize(length + 16);
    const int written = lumen_aes_cbc(encrypt ? 1 : 0, key.data(), vector, input, static_cast<int>(length), out.data());
    if (written == -2) fail("the page has no AES library (lumenAes)");
    if (written >= 0) out.resize(static_cast<std::size_t>(written));
    return written;
}

}  // namespace

namespace persist::aesblocks {

void randomBytes(std::uint8_t* out, std::size_t count) {
    if (lumen_random_bytes(out, static_cast<int>(count)) != 1) fail("the random generator gave no vector");
}

// `vector` must point to 16 bytes. It is not put in the result, so the caller has to keep it for
// decryption.
std::vector<std::uint8_t> encryptCbc(const Key& key, const std::uint8_t* vector,
                                     const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> out;
    if (run(true, key, vector, plain.data(), plain.size(), out) < 0) fail("encryption failed");
    return out;
}

std::optional<std::vector<std::uint8_t>> decryptCbc(const Key& key, const std::uint8_t* vector,
                                                    const std::uint8_t* cipher, std::size_t length) {
    std::vector<std::uint8_t> out;
    // Only a failed decryption gives nullopt; run's own failures still throw.
    if (run(false, key, vector, cipher, length, out) < 0) return std::nullopt;
    return out;
}

void wipe(void* data, std::size_t size) {
    // Writes through volatile must be carried out, even when the memory is never read again.
    volatile auto* bytes = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace persist::aesblocks
