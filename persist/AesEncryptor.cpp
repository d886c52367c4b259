#include "persist/AesEncryptor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "persist/AesBlocks.h"
#include "persist/Base64.h"
#include "persist/BuildConfig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& reason) { throw std::runtime_error("save-line cipher: " + reason); }

// ---- Key state -------------------------------------------------------------------------

struct CipherState {
    persist::aesblocks::Key key{};
    ~CipherState() { persist::aesblocks::wipe(key.data(), key.size()); }
};

std::mutex g_stateMutex;
std::optional<CipherState> g_state;

// Never puts the key text into the message, only where it comes from and what is wrong with it.
void setUpState() {
    const persist::BuildConfig& config = persist::BuildConfig::current();
    const std::string& keyText = config.cipherKeyText;
    if (const std::string problem = AesEncryptor::keyTextProblem(keyText); !problem.empty()) {
        const std::string origin = config.sourceFile.empty() ? std::string("the configuration") : config.sourceFile;
        fail("the key text (cipher.key in " + origin + ") " + problem);
    }
    g_state.emplace();
    std::copy_n(keyText.begin(), AesEncryptor::keySize, g_state->key.begin());
}

// Sets the state up on first use; a short key text makes every call fail here, before any
// other check, so the caller always learns the real cause.
void requireState() {
    std::lock_guard lock(g_stateMutex);
    if (!g_state) setUpState();
}

// The key, read under the lock; the primitives then run on their own copy.
persist::aesblocks::Key currentKey() {
    std::lock_guard lock(g_stateMutex);
    if (!g_state) setUpState();
    return g_state->key;
}

int checkedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX - 2 * AesEncryptor::IvLength)) fail("line too long");
    return static_cast<int>(size);
}

// ---- UTF-8 -----------------------------------------------------------------------------

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

struct LeadRule {
    int continuations;       // bytes that follow the lead byte
    std::uint8_t secondMin;  // allowed range of the second byte, which rules out overlong
    std::uint8_t secondMax;  // forms, surrogates and values above U+10FFFF
};

std::optional<LeadRule> leadRule(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return LeadRule{1, 0x80, 0xBF};
    if (lead == 0xE0) return LeadRule{2, 0xA0, 0xBF};
    if (lead == 0xED) return LeadRule{2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return LeadRule{2, 0x80, 0xBF};
    if (lead == 0xF0) return LeadRule{3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return LeadRule{3, 0x80, 0xBF};
    if (lead == 0xF4) return LeadRule{3, 0x80, 0x8F};
    return std::nullopt;
}

// Length of the valid sequence at `at`, or the negated length of the maximal invalid part
// to be replaced by one U+FFFD (the usual substitution practice of UTF-8 decoders).
long sequenceLength(const Bytes& bytes, std::size_t at) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80) return 1;
    const auto rule = leadRule(lead);
    if (!rule) return -1;
    std::size_t next = at + 1;
    if (next >= bytes.size() || bytes[next] < rule->secondMin || bytes[next] > rule->secondMax) return -1;
    ++next;
    for (int i = 1; i < rule->continuations; ++i, ++next)
        if (next >= bytes.size() || !isContinuation(bytes[next])) return -static_cast<long>(next - at);
    return static_cast<long>(next - at);
}

std::string decodeUtf8(const Bytes& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const long length = sequenceLength(bytes, at);
        if (length > 0) {
            text.append(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
        } else {
            text.append(replacementCharacter);
            at += static_cast<std::size_t>(-length);
        }
    }
    return text;
}

}  // namespace

// ---- Byte level --------------------------------------------------------------------------

std::vector<std::uint8_t> AesEncryptor::Encrypt(const std::vector<std::uint8_t>& buffer) {
    requireState();
    checkedLength(buffer.size());
    Bytes vector(IvLength);
    persist::aesblocks::randomBytes(vector.data(), vector.size());
    persist::aesblocks::Key key = currentKey();
    Bytes sealed = persist::aesblocks::encryptCbc(key, vector.data(), buffer);
    persist::aesblocks::wipe(key.data(), key.size());
    vector.insert(vector.end(), sealed.begin(), sealed.end());
    return vector;
}

std::vector<std::uint8_t> AesEncryptor::Decrypt(const std::vector<std::uint8_t>& buffer) {
    requireState();
    if (buffer.size() < static_cast<std::size_t>(IvLength))
        fail("line of " + std::to_string(buffer.size()) + " bytes is shorter than its " + std::to_string(IvLength) +
             "-byte vector");
    const std::size_t cipherLength = buffer.size() - IvLength;
    if (cipherLength == 0 || cipherLength % IvLength != 0)
        fail("cipher text of " + std::to_string(cipherLength) + " bytes is not a whole number of " +
             std::to_string(IvLength) + "-byte blocks");
    checkedLength(cipherLength);
    persist::aesblocks::Key key = currentKey();
    std::optional<Bytes> plain =
        persist::aesblocks::decryptCbc(key, buffer.data(), buffer.data() + IvLength, cipherLength);
    persist::aesblocks::wipe(key.data(), key.size());
    if (!plain) fail("wrong padding (a damaged line or another key text)");
    return *std::move(plain);
}

std::string AesEncryptor::DecryptString(const std::vector<std::uint8_t>& encrypted) {
    return decodeUtf8(Decrypt(encrypted));
}

// ---- Text level ----------------------------------------------------------------------------

std::string AesEncryptor::Encrypt(const std::string& unencrypted, bool cipherOn) {
    if (!cipherOn) return unencrypted;
    return persist::encodeBase64(Encrypt(Bytes(unencrypted.begin(), unencrypted.end())));
}

std::string AesEncryptor::DecryptString(const std::string& encrypted, bool cipherOn) {
    if (!cipherOn) return encrypted;
    requireState();
    Bytes bytes;
    try {
        bytes = persist::decodeBase64(encrypted);
    } catch (const std::invalid_argument& e) {
        fail(e.what());
    }
    return DecryptString(bytes);
}

std::string AesEncryptor::keyTextProblem(const std::string& keyText) {
    // Printable ASCII only: any other byte would make the key depend on how the text was encoded.
    const bool ascii = std::all_of(keyText.begin(), keyText.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (keyText.size() == static_cast<std::size_t>(keySize) && ascii) return {};
    if (!ascii) return "must be " + std::to_string(keySize) + " printable ASCII characters; it holds other bytes";
    return "must be exactly " + std::to_string(keySize) + " ASCII characters; it has " + std::to_string(keyText.size());
}

void AesEncryptor::resetForTests() {
    std::lock_guard lock(g_stateMutex);
    g_state.reset();
}
