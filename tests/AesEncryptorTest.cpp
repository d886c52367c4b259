#include "persist/AesEncryptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "persist/BuildConfig.h"

namespace {

const std::string kTestKeyText = "LumenTestKeyAbcd";
constexpr bool kCipherOn = true;
constexpr bool kCipherOff = false;

bool isBase64Text(const std::string& line) {
    return line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
           std::string::npos;
}

// Every test starts from a known key text and no cipher state, and leaves the process the way it
// found it.
class CipherFixture : public testing::Test {
protected:
    void SetUp() override {
        savedConfig_ = persist::BuildConfig::current();
        useKeyText(kTestKeyText);
    }
    void TearDown() override {
        persist::BuildConfig::setCurrent(savedConfig_);
        AesEncryptor::resetForTests();
    }
    static void useKeyText(const std::string& keyText) {
        persist::BuildConfig config;
        config.cipherKeyText = keyText;
        persist::BuildConfig::setCurrent(config);
        AesEncryptor::resetForTests();
    }
    static std::string messageOf(const std::string& encrypted) {
        try {
            AesEncryptor::DecryptString(encrypted, kCipherOn);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }

private:
    persist::BuildConfig savedConfig_;
};

// ---- Line format ---------------------------------------------------------------------------

struct LineLengthCase {
    std::size_t plainBytes;
    std::size_t cipherChars;
};

void PrintTo(const LineLengthCase& c, std::ostream* os) {
    *os << c.plainBytes << " plain bytes, " << c.cipherChars << " cipher characters";
}

class AesEncryptorLineLength : public CipherFixture, public testing::WithParamInterface<LineLengthCase> {};

TEST_P(AesEncryptorLineLength, HasItsLengthAndComesBack) {
    const std::string plain(GetParam().plainBytes, 'x');
    const std::string line = AesEncryptor::Encrypt(plain, kCipherOn);
    EXPECT_EQ(line.size(), GetParam().cipherChars);
    EXPECT_TRUE(isBase64Text(line)) << line;
    EXPECT_EQ(AesEncryptor::DecryptString(line, kCipherOn), plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AesEncryptorLineLength,
                         testing::Values(LineLengthCase{0, 44}, LineLengthCase{1, 44}, LineLengthCase{15, 44},
                                         LineLengthCase{16, 64}, LineLengthCase{21, 64}, LineLengthCase{31, 64},
                                         LineLengthCase{32, 88}, LineLengthCase{47, 88}, LineLengthCase{48, 108},
                                         LineLengthCase{63, 108}),
                         [](const testing::TestParamInfo<LineLengthCase>& info) {
                             return "Plain" + std::to_string(info.param.plainBytes) + "Bytes";
                         });

using AesEncryptorTest = CipherFixture;

TEST_F(AesEncryptorTest, EveryLineGetsAFreshVector) {
    const std::string plain = "001000120000450000001";
    std::set<std::string> lines;
    std::set<std::vector<std::uint8_t>> vectors;
    for (int i = 0; i < 32; ++i) {
        const std::string line = AesEncryptor::Encrypt(plain, kCipherOn);
        lines.insert(line);
        const auto bytes = AesEncryptor::Encrypt(std::vector<std::uint8_t>(plain.begin(), plain.end()));
        vectors.emplace(bytes.begin(), bytes.begin() + AesEncryptor::IvLength);
        EXPECT_EQ(AesEncryptor::DecryptString(line, kCipherOn), plain);
    }
    EXPECT_EQ(lines.size(), 32u);
    EXPECT_EQ(vectors.size(), 32u);
}

TEST_F(AesEncryptorTest, TextOutsideAsciiComesBackUnchanged) {
    const std::string plain = "Grüße, ☆ 星 — 🌟 ok";
    EXPECT_EQ(AesEncryptor::DecryptString(AesEncryptor::Encrypt(plain, kCipherOn), kCipherOn), plain);
}

// Decryption takes the vector from the line, never from the encryption that ran last.
TEST_F(AesEncryptorTest, AnyOrderOfEncryptionsAndDecryptionsGivesThePlainLines) {
    const std::vector<std::string> plains = {"first", "second line", "", "fourth ✓"};
    std::vector<std::string> lines;
    for (const auto& plain : plains) lines.push_back(AesEncryptor::Encrypt(plain, kCipherOn));
    const std::vector<std::size_t> order = {3, 0, 2, 2, 1, 3};
    for (const std::size_t index : order) {
        EXPECT_EQ(AesEncryptor::DecryptString(lines[index], kCipherOn), plains[index]);
        AesEncryptor::Encrypt("something in between", kCipherOn);
    }
    AesEncryptor::resetForTests();
    EXPECT_EQ(AesEncryptor::DecryptString(lines[1], kCipherOn), plains[1]);
}

TEST_F(AesEncryptorTest, SwitchOffPassesTextThroughBothWays) {
    const std::string enciphered = AesEncryptor::Encrypt("kept", kCipherOn);
    useKeyText("");  // no key is needed while the switch is off
    EXPECT_EQ(AesEncryptor::Encrypt("plain ✓ line", kCipherOff), "plain ✓ line");
    EXPECT_EQ(AesEncryptor::DecryptString("not Base64 at all!", kCipherOff), "not Base64 at all!");
    EXPECT_EQ(AesEncryptor::DecryptString(enciphered, kCipherOff), enciphered);

    useKeyText(kTestKeyText);
    EXPECT_EQ(AesEncryptor::DecryptString(enciphered, kCipherOn), "kept");
}

// ---- Damaged lines -------------------------------------------------------------------------

// Every single-character change either fails or gives another text; with an ASCII plain line
// "another text" is guaranteed because a changed byte can never decode to the same character.
TEST_F(AesEncryptorTest, ChangedCharacterFailsOrGivesAnotherText) {
    for (const std::string& plain : {std::string("0123456789"), std::string("001000120000450000001")}) {
        const std::string line = AesEncryptor::Encrypt(plain, kCipherOn);
        for (std::size_t at = 0; at < line.size(); ++at) {
            std::string damaged = line;
            damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
            try {
                EXPECT_NE(AesEncryptor::DecryptString(damaged, kCipherOn), plain) << "position " << at;
            } catch (const std::runtime_error&) {
            }
        }
    }
}

TEST_F(AesEncryptorTest, LineCutShortFails) {
    const std::string line = AesEncryptor::Encrypt("001000120000450000001", kCipherOn);  // 64 characters
    for (const std::size_t keep : {63u, 60u, 44u, 24u, 20u, 4u, 0u})
        EXPECT_THROW(AesEncryptor::DecryptString(line.substr(0, keep), kCipherOn), std::runtime_error)
            << "kept " << keep;
}

struct MalformedCase {
    const char* name;
    std::string line;
    std::string messagePart;
};

class AesEncryptorMalformed : public CipherFixture, public testing::WithParamInterface<MalformedCase> {};

TEST_P(AesEncryptorMalformed, FailsWithAClearMessage) {
    const std::string message = messageOf(GetParam().line);
    EXPECT_NE(message.find("save-line cipher"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
}

// Zero bytes in Base64: 16 are 22 'A's and "==", 31 are 42 'A's and "==", 32 are 43 'A's and "=".
INSTANTIATE_TEST_SUITE_P(
    Lines, AesEncryptorMalformed,
    testing::Values(MalformedCase{"Empty", "", "shorter than"},
                    MalformedCase{"PlainLine", "001000120000450000001", "Base64"},
                    MalformedCase{"StrayCharacter", std::string(4, 'A') + " " + std::string(38, 'A') + "=",
                                  "character"},
                    MalformedCase{"TrailingCarriageReturn", std::string(42, 'A') + "A=\r", "Base64"},
                    MalformedCase{"PaddingInside", "AA==" + std::string(40, 'A'), "character"},
                    MalformedCase{"BitsUnderPadding", std::string(42, 'A') + "B=", "stray bits"},
                    MalformedCase{"ShorterThanVector", "AAAAAAAA", "shorter than"},
                    MalformedCase{"VectorOnly", std::string(22, 'A') + "==", "0 bytes"},
                    MalformedCase{"PartialBlock", std::string(42, 'A') + "==", "15 bytes"},
                    MalformedCase{"WrongPadding", std::string(43, 'A') + "=", "padding"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// ---- Key text ------------------------------------------------------------------------------

TEST_F(AesEncryptorTest, AnotherKeyTextCannotReadTheLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 16; ++i) lines.push_back(AesEncryptor::Encrypt("line " + std::to_string(i), kCipherOn));
    useKeyText("OtherKeyTextWxyz");
    for (int i = 0; i < 16; ++i) {
        try {
            EXPECT_NE(AesEncryptor::DecryptString(lines[i], kCipherOn), "line " + std::to_string(i));
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("padding"), std::string::npos) << e.what();
        }
    }
}

struct RefusedKeyCase {
    const char* name;
    std::string keyText;
};

class AesEncryptorRefusedKey : public CipherFixture, public testing::WithParamInterface<RefusedKeyCase> {};

// Only exactly 16 ASCII characters make a key: nothing is cut short or taken byte-wise from
// another encoding, and the key text itself never shows up in the message.
TEST_P(AesEncryptorRefusedKey, MakesEveryCallFailWithoutShowingTheKey) {
    EXPECT_FALSE(AesEncryptor::keyTextProblem(GetParam().keyText).empty());
    useKeyText(GetParam().keyText);
    const auto expectKeyFailure = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("key text"), std::string::npos) << message;
            if (!GetParam().keyText.empty()) {
                EXPECT_EQ(message.find(GetParam().keyText), std::string::npos) << message;
            }
        }
    };
    expectKeyFailure([] { AesEncryptor::Encrypt("x", kCipherOn); });
    expectKeyFailure([] { AesEncryptor::DecryptString(std::string(44, 'A'), kCipherOn); });
    expectKeyFailure([] { AesEncryptor::DecryptString("not even Base64", kCipherOn); });
    expectKeyFailure([] { AesEncryptor::Decrypt(std::vector<std::uint8_t>(32)); });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AesEncryptorRefusedKey,
    testing::Values(RefusedKeyCase{"Empty", ""}, RefusedKeyCase{"FifteenCharacters", "Qz9xW7vK2mR4tY8"},
                    RefusedKeyCase{"TenCharactersElevenBytes", "Qz9xW7vK2\xC3\xA9"},
                    RefusedKeyCase{"SeventeenCharacters", kTestKeyText + "X"},
                    RefusedKeyCase{"SixteenUtf8Bytes",
                                   "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
                    RefusedKeyCase{"ControlCharacter", "Qz9xW7vK2mR4tY8\t"}),
    [](const testing::TestParamInfo<RefusedKeyCase>& info) { return std::string(info.param.name); });

TEST_F(AesEncryptorTest, KeyTextOfSixteenAsciiCharactersWorks) {
    EXPECT_EQ(AesEncryptor::keyTextProblem("Qz9 xW7vK2mR4tY8"), "");
    useKeyText("Qz9 xW7vK2mR4tY8");
    EXPECT_EQ(AesEncryptor::DecryptString(AesEncryptor::Encrypt("ok", kCipherOn), kCipherOn), "ok");
    EXPECT_NE(AesEncryptor::keyTextProblem("short").find("it has 5"), std::string::npos);
}

// ---- UTF-8 decoding ------------------------------------------------------------------------

struct Utf8Case {
    const char* name;
    std::string plainBytes;
    std::string decoded;
};

class AesEncryptorUtf8 : public CipherFixture, public testing::WithParamInterface<Utf8Case> {};

TEST_P(AesEncryptorUtf8, InvalidSequencesBecomeReplacementCharacters) {
    const std::string line = AesEncryptor::Encrypt(GetParam().plainBytes, kCipherOn);
    EXPECT_EQ(AesEncryptor::DecryptString(line, kCipherOn), GetParam().decoded);
}

#define FFFD "\xEF\xBF\xBD"
INSTANTIATE_TEST_SUITE_P(Sequences, AesEncryptorUtf8,
                         testing::Values(Utf8Case{"LoneContinuation", "a\x80z", "a" FFFD "z"},
                                         Utf8Case{"LeadWithoutContinuation", "\xC3(", FFFD "("},
                                         Utf8Case{"TruncatedThreeByte", "\xE2\x82", FFFD},
                                         Utf8Case{"TruncatedFourByteThenAscii", "\xF0\x9F\x98!", FFFD "!"},
                                         Utf8Case{"Overlong", "\xC0\xAF", FFFD FFFD},
                                         Utf8Case{"Surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                                         Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                                         Utf8Case{"InvalidByte", "\xFF", FFFD},
                                         Utf8Case{"ValidFourByte", "\xF0\x9F\x8C\x9F", "\xF0\x9F\x8C\x9F"}),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });
#undef FFFD

// ---- The openssl command-line tool -----------------------------------------------------------

class AesEncryptorOpenSsl : public CipherFixture {
protected:
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl binary";
        CipherFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "lumen-openssl-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        CipherFixture::TearDown();
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static void run(const std::string& command) {
        ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    }
    static std::string hex(std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (const unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    static std::string keyHex() { return hex(std::string_view(kTestKeyText).substr(0, 16)); }

    std::string folder_;
};

TEST_F(AesEncryptorOpenSsl, ToolDecipherOurLine) {
    const std::string plain = "Grüße 001000120000450000001 and more than one block";
    engine::writeFileAtomically(path("line.b64"), AesEncryptor::Encrypt(plain, kCipherOn));
    run("openssl base64 -d -A -in " + path("line.b64") + " -out " + path("line.bin"));
    const std::string bytes = engine::readWholeFile(path("line.bin"));
    ASSERT_GT(bytes.size(), 16u);
    engine::writeFileAtomically(path("cipher.bin"), bytes.substr(16));
    run("openssl enc -d -aes-128-cbc -K " + keyHex() + " -iv " + hex(bytes.substr(0, 16)) + " -in " +
        path("cipher.bin") + " -out " + path("plain.txt"));
    EXPECT_EQ(engine::readWholeFile(path("plain.txt")), plain);
}

TEST_F(AesEncryptorOpenSsl, WeDecipherTheToolsLine) {
    const std::string plain = "☆ made by the tool, 48 bytes and a bit more";
    const std::string vector = "0123456789abcdef";
    engine::writeFileAtomically(path("plain.txt"), plain);
    engine::writeFileAtomically(path("line.bin"), vector);
    run("openssl enc -aes-128-cbc -K " + keyHex() + " -iv " + hex(vector) + " -in " + path("plain.txt") + " >> " +
        path("line.bin"));
    run("openssl base64 -A -in " + path("line.bin") + " -out " + path("line.b64"));
    const std::string line = engine::readWholeFile(path("line.b64"));
    EXPECT_EQ(AesEncryptor::DecryptString(line, kCipherOn), plain);
}

}  // namespace
