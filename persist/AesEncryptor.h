#pragma once
// The save-line cipher: each plain line becomes one printable cipher line
// (AES-128-CBC, PKCS#7, a fresh vector in front, standard Base64). The text level takes the game's
// cipher switch (ClsData::G_EncryptFlag) from its caller: while it is off both directions return
// the text unchanged.
#include <cstdint>
#include <string>
#include <vector>

class AesEncryptor {
public:
    static constexpr int keySize = 16;
    static constexpr int IvLength = 16;

    // Throw std::runtime_error on every failure (bad Base64, short line, bad padding, a key text keyTextProblem refuses).
    static std::string Encrypt(const std::string& unencrypted, bool cipherOn);
    static std::string DecryptString(const std::string& encrypted, bool cipherOn);

    static std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& buffer);
    static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& buffer);
    static std::string DecryptString(const std::vector<std::uint8_t>& encrypted);

    // Why a key text cannot be used, or empty when it can: exactly keySize printable ASCII
    // characters, so no key is ever cut short or read differently under another encoding.
    // The text itself never appears in the answer.
    static std::string keyTextProblem(const std::string& keyText);

    // Drops the cipher state so the next call sets it up again from the current configuration.
    static void resetForTests();
};
