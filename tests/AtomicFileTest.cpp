#include "engine/AtomicFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TemporaryFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumen-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        ::chmod(folder_.c_str(), 0755);
        fs::remove_all(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename());
        return names;
    }

    // The failed write names the path, and the folder holds exactly what it held before.
    void expectFailureKeepsFolder(const std::string& target, std::string_view content) {
        const auto before = entries();
        try {
            engine::writeFileAtomically(target, content);
            ADD_FAILURE() << "write to " << target << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
        EXPECT_EQ(entries(), before);
    }

    std::string folder_;
};

// ---- Writing ---------------------------------------------------------------------------------

using AtomicFileWrite = TemporaryFolder;

TEST_F(AtomicFileWrite, WritesAndReplacesWholeContentLeavingNoTemporaryFile) {
    const std::string binary("a\0b\xff\r\n", 6);
    const std::string large(1 << 20, 'q');
    for (const std::string& content : {std::string("first\n"), std::string(), binary, large, std::string("x")}) {
        engine::writeFileAtomically(path("save.txt"), content);
        EXPECT_EQ(engine::readWholeFile(path("save.txt")), content);
        EXPECT_EQ(entries(), std::set<std::string>{"save.txt"});
    }
}

TEST_F(AtomicFileWrite, ReplacedFileKeepsItsPermissions) {
    engine::writeFileAtomically(path("save.txt"), "old");
    ::chmod(path("save.txt").c_str(), 0640);
    engine::writeFileAtomically(path("save.txt"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path("save.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Writers racing on one file never share a temporary file, and a reader only ever sees one
// whole version.
TEST_F(AtomicFileWrite, ConcurrentWritersAndReaderSeeOnlyWholeVersions) {
    const std::string target = path("shared.txt");
    engine::writeFileAtomically(target, std::string(8192, '0'));
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> writers;
    for (char mark = 'a'; mark < 'e'; ++mark)
        writers.emplace_back([&target, &failedWrites, mark] {
            for (int i = 0; i < 20; ++i) {
                try {
                    engine::writeFileAtomically(target, std::string(8192, mark));
                } catch (const std::runtime_error&) {
                    ++failedWrites;
                }
            }
        });
    int damaged = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string seen = engine::readWholeFile(target);
        if (seen.size() != 8192 || seen.find_first_not_of(seen[0]) != std::string::npos) ++damaged;
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(entries(), std::set<std::string>{"shared.txt"});
}

// ---- Failing writes ----------------------------------------------------------------------------

using AtomicFileFailure = TemporaryFolder;

TEST_F(AtomicFileFailure, MissingFolder) {
    expectFailureKeepsFolder(path("missing/save.txt"), "content");
}

TEST_F(AtomicFileFailure, FolderIsAFile) {
    engine::writeFileAtomically(path("notAFolder"), "old");
    expectFailureKeepsFolder(path("notAFolder/save.txt"), "content");
    EXPECT_EQ(engine::readWholeFile(path("notAFolder")), "old");
}

// The temporary file is written in full before the rename fails on the folder in the way.
TEST_F(AtomicFileFailure, TargetIsAFolder) {
    fs::create_directory(path("save.txt"));
    engine::writeFileAtomically(path("save.txt/inside"), "old");
    expectFailureKeepsFolder(path("save.txt"), "content");
    EXPECT_EQ(engine::readWholeFile(path("save.txt/inside")), "old");
}

TEST_F(AtomicFileFailure, ReadOnlyFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    engine::writeFileAtomically(path("save.txt"), "old");
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    expectFailureKeepsFolder(path("save.txt"), "content");
    EXPECT_EQ(engine::readWholeFile(path("save.txt")), "old");
}

// A file-size limit stops the write halfway, even for root. It is set in a child process so the
// limit cannot touch anything else in the test run.
TEST_F(AtomicFileFailure, WriteStoppedHalfwayKeepsOldFile) {
    const std::string target = path("save.txt");
    engine::writeFileAtomically(target, "old content");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        try {
            engine::writeFileAtomically(target, std::string(64 * 1024, 'n'));
        } catch (const std::runtime_error& e) {
            ::_exit(std::string(e.what()).find(target) != std::string::npos ? 0 : 11);
        }
        ::_exit(12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: message without path, 12: no failure";
    EXPECT_EQ(engine::readWholeFile(target), "old content");
    EXPECT_EQ(entries(), std::set<std::string>{"save.txt"});
}

// ---- Appending and reading -------------------------------------------------------------------

using AtomicFileAppendRead = TemporaryFolder;

TEST_F(AtomicFileAppendRead, AppendCreatesThenExtends) {
    engine::appendToFile(path("log.txt"), "one\n");
    engine::appendToFile(path("log.txt"), "two\n");
    EXPECT_EQ(engine::readWholeFile(path("log.txt")), "one\ntwo\n");
}

TEST_F(AtomicFileAppendRead, FailuresNameThePath) {
    fs::create_directory(path("folder"));
    const auto expectMessageNames = [](auto&& call, const std::string& name) {
        try {
            call();
            ADD_FAILURE() << "no failure for " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    };
    expectMessageNames([&] { engine::readWholeFile(path("missing.txt")); }, path("missing.txt"));
    expectMessageNames([&] { engine::readWholeFile(path("folder")); }, path("folder"));
    expectMessageNames([&] { engine::appendToFile(path("missing/log.txt"), "x"); }, path("missing/log.txt"));
}

TEST_F(AtomicFileAppendRead, FileExistsOnlyForFiles) {
    engine::writeFileAtomically(path("file"), "");
    fs::create_directory(path("folder"));
    EXPECT_TRUE(engine::fileExists(path("file")));
    EXPECT_FALSE(engine::fileExists(path("folder")));
    EXPECT_FALSE(engine::fileExists(path("missing")));
}

// ---- Line splitting ----------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class AtomicFileSplitLines : public testing::TestWithParam<SplitCase> {};

TEST_P(AtomicFileSplitLines, SplitsLikeALineReader) {
    EXPECT_EQ(engine::splitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AtomicFileSplitLines,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
                    SplitCase{"EndedLine", "a\n", {"a"}},
                    SplitCase{"CarriageReturnLineFeed", "a\r\nb\r\n", {"a", "b"}},
                    SplitCase{"CarriageReturnAtEnd", "a\r", {"a"}},
                    SplitCase{"CarriageReturnInside", "a\rb\n", {"a\rb"}},
                    SplitCase{"EmptyLines", "\n\r\n\n", {"", "", ""}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
