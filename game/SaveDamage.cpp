#include "game/SaveDamage.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "game/ClsData.h"
#include "game/LogMgr.h"
#include "persist/AesEncryptor.h"

namespace game::savedamage {

std::string encipherLines(const std::string& plain) {
    std::string content;
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t end = std::min(plain.find('\n', at), plain.size());
        content += AesEncryptor::Encrypt(plain.substr(at, end - at), ClsData::G_EncryptFlag) + '\n';
        at = end + 1;
    }
    return content;
}

std::string decipherLines(const std::string& bytes, const std::string& path) {
    std::string plain;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const std::string text = AesEncryptor::DecryptString(line, ClsData::G_EncryptFlag);
        if (text.empty()) throw std::invalid_argument("a line of " + path + " does not decipher");
        plain += text + '\n';
    }
    return plain;
}

SaveFileBytes readSaveFile(const std::string& path, std::size_t maxBytes) {
    SaveFileBytes out;
    if (!engine::fileExists(path)) return out;
    try {
        out.bytes = engine::readWholeFile(path, maxBytes);
        out.state = SaveFileBytes::State::Read;
    } catch (const std::exception& e) {
        out.state = SaveFileBytes::State::Unreadable;
        out.error = e.what();
    }
    return out;
}

bool keepAside(const std::string& path, const std::string& label, const std::string& fault) {
    try {
        const std::string aside = engine::keepAside(path);
        ClsData::G_SaveDataUnreadable = true;
        const auto slash = aside.find_last_of('/');
        LogMgr::Error(label,
                      fault + "; the file was kept as " + aside.substr(slash == std::string::npos ? 0 : slash + 1));
        return true;
    } catch (const std::exception& e) {
        ClsData::G_SaveDataUnreadable = true;
        LogMgr::Error(label, fault + "; " + e.what());
        return false;
    }
}

}  // namespace game::savedamage
