#include "persist/Base64.h"

#include <climits>
#include <stdexcept>

#ifdef LUMEN_WEB
#include <emscripten.h>
#else
#include <openssl/evp.h>
#endif

namespace persist {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

#ifdef LUMEN_WEB
// The browser's own encoder (btoa) over the bytes as a binary string; writes 4 * ceil(n / 3)
// characters and their end.
EM_JS(int, lumen_encode_base64, (const std::uint8_t* bytes, int count, char* out), {
    let binary = "";
    for (let at = 0; at < count; at += 0x8000)
        binary += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + at, bytes + Math.min(count, at + 0x8000)));
    const text = btoa(binary);
    for (let i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i);
    return text.length;
});
#endif

}  // namespace

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 4 * 3 - 3))
        throw std::invalid_argument("too long for Base64");
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
#ifdef LUMEN_WEB
    const int length = lumen_encode_base64(bytes.data(), static_cast<int>(bytes.size()), text.data());
#else
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
#endif
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        throw std::invalid_argument("not valid Base64: length " + std::to_string(text.size()) +
                                    " is not a multiple of 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            throw std::invalid_argument("not valid Base64: unexpected character at position " + std::to_string(i));
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    if (bits != 0) throw std::invalid_argument("not valid Base64: stray bits before the padding");
    return bytes;
}

}  // namespace persist
