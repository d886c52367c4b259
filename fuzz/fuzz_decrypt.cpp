// Feeds arbitrary text to the save-line decoder, which reads lines straight from save files.
// Also runs every input through a full round trip so the UTF-8 repair sees arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "fuzz/FuzzKey.h"
#include "persist/AesEncryptor.h"

namespace {

void decryptArbitraryText(const std::string& text) {
    try {
        AesEncryptor::DecryptString(text, kCipherOn);
    } catch (const std::runtime_error&) {
    }
}

void decryptArbitraryBytes(const std::vector<std::uint8_t>& bytes) {
    try {
        AesEncryptor::DecryptString(bytes);
    } catch (const std::runtime_error&) {
    }
}

// What comes back is repaired UTF-8, which must survive a second trip unchanged.
void roundTrip(const std::string& text) {
    const std::string repaired = AesEncryptor::DecryptString(AesEncryptor::Encrypt(text, kCipherOn), kCipherOn);
    if (repaired.size() > 3 * text.size()) std::abort();
    if (AesEncryptor::DecryptString(AesEncryptor::Encrypt(repaired, kCipherOn), kCipherOn) != repaired) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUpFuzzKey();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    decryptArbitraryText(text);
    decryptArbitraryBytes(std::vector<std::uint8_t>(data, data + size));
    roundTrip(text);
    return 0;
}
