#include "game/SettingsFile.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/AtomicFile.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"

namespace game::settingsfile {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* flag(bool on) { return on ? "1" : "0"; }

}  // namespace

std::string path() { return ClsData::G_RootPAthpersistentDataPath + kFileName; }

std::string formatLine() {
    char skin[16];
    std::snprintf(skin, sizeof skin, "%02d", ClsData::G_Skin);
    return std::string(flag(ClsData::G_SoundBgmFlag)) + flag(ClsData::G_SoundEffectFlag) +
           std::to_string(ClsData::G_LangSelect) + flag(ClsData::G_TestMode) + flag(ClsData::G_NOAdMode) + skin;
}

void applyText(const std::string& text) {
    // Position 0 is read without a length test: an empty text is the first failure.
    if (text.empty()) throw std::runtime_error("the settings text is empty");
    ClsData::G_SoundBgmFlag = text[0] == '1';
    if (text.size() > 1) ClsData::G_SoundEffectFlag = text[1] == '1';
    if (text.size() > 2) {
        if (!isDigit(text[2])) throw std::runtime_error("the language position holds no digit");
        const int language = text[2] - '0';
        if (language > kLastLanguage)
            throw std::runtime_error("the language position holds language " + std::to_string(language) +
                                     ", the game has 0 to " + std::to_string(kLastLanguage));
        ClsData::G_LangSelect = language;
    }
    if (text.size() > 3) ClsData::G_TestMode = text[3] == '1';
    if (text.size() > 4) ClsData::G_NOAdMode = text[4] == '1';
    if (text.size() > 5) {
        if (text.size() < 7) throw std::runtime_error("the skin field is cut short");
        if (!isDigit(text[5]) || !isDigit(text[6])) throw std::runtime_error("the skin field is not a number");
        const int skin = (text[5] - '0') * 10 + (text[6] - '0');
        ClsData::G_Skin = skin <= kLastSkin ? skin : 0;  // a skin the game lacks draws as the plain one
    }
}

SettingsContent readSettingsText(std::string_view bytes) {
    SettingsContent content;
    const std::vector<std::string> lines = engine::splitLines(bytes);
    for (size_t place = 0; place < lines.size(); ++place) {
        try {
            content.text = AesEncryptor::DecryptString(lines[place], ClsData::G_EncryptFlag);
        } catch (const std::exception& e) {
            if (content.refusedLines++ == 0) content.firstFault = "line " + std::to_string(place + 1) + ": " + e.what();
        }
    }
    return content;
}

}  // namespace game::settingsfile
