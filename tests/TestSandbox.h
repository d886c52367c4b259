#pragma once
// What a test that builds scenes needs around it: a fresh temporary folder, the build
// configuration of its choice, and the console collected into a list. Everything is put back
// (configuration, cipher state, console, ClsData) and the folder removed when the sandbox ends.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Platform.h"
#include "persist/BuildConfig.h"
#include "game/ClsData.h"
#include "persist/AesEncryptor.h"

namespace testsupport {

// A new, empty folder under the system's temporary folder, unique within this run.
inline std::filesystem::path freshTempFolder(const std::string& prefix) {
    static std::atomic<int> counter{0};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class TestSandbox {
public:
    TestSandbox(std::filesystem::path root, persist::BuildConfig config, std::vector<std::string>& console)
        : root_(std::move(root)), saved_(persist::BuildConfig::current()) {
        persist::BuildConfig::setCurrent(std::move(config));
        AesEncryptor::resetForTests();
        engine::setConsoleSink([&console](const std::string& line) { console.push_back(line); });
    }
    ~TestSandbox() {
        engine::setConsoleSink(nullptr);
        persist::BuildConfig::setCurrent(saved_);
        AesEncryptor::resetForTests();
        ClsData::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    // A configuration holding only a cipher key text, for tests that need nothing else.
    static persist::BuildConfig withKey(const std::string& keyText) {
        persist::BuildConfig config;
        config.cipherKeyText = keyText;
        return config;
    }

private:
    std::filesystem::path root_;
    persist::BuildConfig saved_;
};

}  // namespace testsupport
