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

#include <fcntl.h>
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

// Saves hold a player's data: owner only, whatever mode the replaced file had (a file left with
// no permissions at all must not make the next version unreadable too).
TEST_F(AtomicFileWrite, EveryFileWrittenIsForItsOwnerOnly) {
    const auto mode = [&](const char* name) {
        struct stat info {};
        EXPECT_EQ(::stat(path(name).c_str(), &info), 0) << name;
        return info.st_mode & 07777;
    };
    const mode_t oldMask = ::umask(0);  // the most open umask gives nothing away either
    engine::writeFileAtomically(path("new.txt"), "new");
    engine::writeFileAtomically(path("open.txt"), "old");
    ::chmod(path("open.txt").c_str(), 0666);
    engine::writeFileAtomically(path("open.txt"), "new");
    engine::writeFileAtomically(path("closed.txt"), "old");
    ::chmod(path("closed.txt").c_str(), 0);
    engine::writeFileAtomically(path("closed.txt"), "new");
    engine::appendToFile(path("log.txt"), "line\n");
    ::umask(oldMask);
    for (const char* name : {"new.txt", "open.txt", "closed.txt", "log.txt"}) EXPECT_EQ(mode(name), 0600u) << name;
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

TEST_F(AtomicFileFailure, MissingFolder) { expectFailureKeepsFolder(path("missing/save.txt"), "content"); }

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

TEST_F(AtomicFileAppendRead, AFileOverItsCapIsRefusedWhole) {
    engine::writeFileAtomically(path("save.txt"), std::string(101, 'x'));
    EXPECT_EQ(engine::readWholeFile(path("save.txt"), 101).size(), 101u);
    EXPECT_THROW(engine::readWholeFile(path("save.txt"), 100), engine::FileTooLargeError);
    // A sparse 100 MB file: refused by its size, never read into memory.
    {
        const int fd = ::open(path("huge.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);
        ::close(fd);
    }
    try {
        engine::readWholeFile(path("huge.txt"), 64000);
        ADD_FAILURE() << "a 100 MB file was read";
    } catch (const engine::FileTooLargeError& e) {
        EXPECT_NE(std::string(e.what()).find("104857600 bytes"), std::string::npos) << e.what();
    }
}

TEST_F(AtomicFileAppendRead, KeptAsideFilesKeepTheirBytesAndNeverReplaceEachOther) {
    engine::writeFileAtomically(path("save.icfg"), "first");
    const std::string first = engine::keepAside(path("save.icfg"));
    engine::writeFileAtomically(path("save.icfg"), "second");
    const std::string second = engine::keepAside(path("save.icfg"));
    EXPECT_FALSE(engine::fileExists(path("save.icfg")));
    EXPECT_NE(first, second);
    EXPECT_EQ(engine::readWholeFile(first), "first");
    EXPECT_EQ(engine::readWholeFile(second), "second");
    EXPECT_EQ(first.rfind(path("save.icfg.unreadable-20"), 0), 0u) << first;
    EXPECT_THROW(engine::keepAside(path("missing.icfg")), std::runtime_error);
}

TEST_F(AtomicFileAppendRead, LeftoverTemporaryFilesAreRecognisedAndRemoved) {
    for (const char* name : {"a.icfg.tmp-12-0-77", "ErrorLog.log.tmp-1-2-3"}) {
        EXPECT_TRUE(engine::isTemporaryFileName(name)) << name;
        engine::writeFileAtomically(path(name), "left by a killed save");
    }
    for (const char* name : {"a.icfg", "a.icfg.tmp-", "a.tmp-1-2", "a.tmp-1-2-x", ".tmp-1-2-3", "a.tmp-1-2-3.icfg"}) {
        EXPECT_FALSE(engine::isTemporaryFileName(name)) << name;
        engine::writeFileAtomically(path(name), "kept");
    }
    fs::create_directory(path("folder.tmp-1-2-3"));  // only files are removed
    const auto removed = engine::removeTemporaryFiles(folder_);
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{"a.icfg.tmp-12-0-77", "ErrorLog.log.tmp-1-2-3"}));
    EXPECT_EQ(entries(), (std::set<std::string>{"a.icfg", "a.icfg.tmp-", "a.tmp-1-2", "a.tmp-1-2-x", ".tmp-1-2-3",
                                                "a.tmp-1-2-3.icfg", "folder.tmp-1-2-3"}));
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

INSTANTIATE_TEST_SUITE_P(Texts, AtomicFileSplitLines,
                         testing::Values(SplitCase{"Empty", "", {}},
                                         SplitCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
                                         SplitCase{"EndedLine", "a\n", {"a"}},
                                         SplitCase{"CarriageReturnLineFeed", "a\r\nb\r\n", {"a", "b"}},
                                         SplitCase{"CarriageReturnAtEnd", "a\r", {"a"}},
                                         SplitCase{"CarriageReturnInside", "a\rb\n", {"a\rb"}},
                                         SplitCase{"EmptyLines", "\n\r\n\n", {"", "", ""}}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
