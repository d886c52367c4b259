/*
 * Runs AES-128-CBC and the random source through OpenSSL. Both cipher directions take a context
 * from makeContext, pass the data in one update and then make a final call, which adds or checks
 * the padding; the context is freed on every way out, exceptions included. Library failures throw,
 * while wrong padding on decryption comes back as an empty optional, so that the caller can word
 * that error itself.
 */
#include "persist/AesBlocks.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace persist::aesblocks {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

[[noreturn]] void fail(const char* reason) { throw std::runtime_error(std::string("save-line cipher: ") + reason); }

// A fresh context per line, given this line's own vector, so no call ever sees another's.
CipherContext makeContext(bool encrypt, const Key& key, const std::uint8_t* vector) {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) fail("cannot create a cipher context");
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), vector, encrypt ? 1 : 0) != 1)
        fail("cannot set up AES-128-CBC");
    return context;
}

// OpenSSL takes its lengths as int; the 32 bytes held back keep the size plus a padding block
// within that range.
int checkedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX - 32)) fail("line too long");
    return static_cast<int>(size);
}

}  // namespace

void randomBytes(std::uint8_t* out, std::size_t count) {
    if (RAND_bytes(out, checkedLength(count)) != 1) fail("the random generator gave no vector");
}

std::vector<std::uint8_t> encryptCbc(const Key& key, const std::uint8_t* vector,
                                     const std::vector<std::uint8_t>& plain) {
    CipherContext context = makeContext(true, key, vector);
    // Padding adds 1 to 16 bytes: 20 plain bytes become 32, 16 from the update and 16 from the
    // final call. An empty text still becomes one block.
    std::vector<std::uint8_t> out(plain.size() + 16);
    int written = 0;
    int finalWritten = 0;
    if (EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(), checkedLength(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + written, &finalWritten) != 1)
        fail("encryption failed");
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

std::optional<std::vector<std::uint8_t>> decryptCbc(const Key& key, const std::uint8_t* vector,
                                                    const std::uint8_t* cipher, std::size_t length) {
    CipherContext context = makeContext(false, key, vector);
    std::vector<std::uint8_t> plain(length + 16);
    int written = 0;
    int finalWritten = 0;
    // The update holds back the last block, because its padding is judged in the final call: 32
    // cipher bytes give 16 here and 0 to 15 there.
    if (EVP_DecryptUpdate(context.get(), plain.data(), &written, cipher, checkedLength(length)) != 1)
        fail("decryption failed");
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &finalWritten) != 1) return std::nullopt;
    plain.resize(static_cast<std::size_t>(written + finalWritten));
    return plain;
}

// OPENSSL_cleanse is used because a plain memset on memory about to be released may be optimised
// away.
void wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

}  // namespace persist::aesblocks
