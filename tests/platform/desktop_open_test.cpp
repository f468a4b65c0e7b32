// Private folders and the signals that end a program: each test runs in a
// child process of its own, which makes folders under a base of the test's
// own and then is sent the signal.

#include "platform/desktop_open.h"

#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Survived = 7;
constexpr int ChildFailed = 3;

class PrivateFolderSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::temp_directory_path() / ("tobrin-private-" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "run");
        fs::create_directories(base / "outside");
        WriteWholeFile(base / "outside" / "keep.txt", "kept");
    }
    void TearDown() override { fs::remove_all(base); }

    // Runs `body` in a child whose private folders go under base/run; its
    // wait status.
    template <class Body> int InChild(Body body)
    {
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
            body();
            _exit(Survived);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    // A private folder holding what an application might leave in it: a
    // file, a folder with a file, and a link to a folder outside.
    std::string FilledFolder()
    {
        std::string path;
        std::string reason;
        if (!MakePrivateFolder(path, reason))
            _exit(ChildFailed);
        WriteWholeFile(fs::path(path) / "a.txt", "alpha");
        fs::create_directories(fs::path(path) / "inner" / "deeper");
        WriteWholeFile(fs::path(path) / "inner" / "deeper" / "b.txt", "beta");
        fs::create_directory_symlink(base / "outside", fs::path(path) / "link");
        return path;
    }

    fs::path base;
};

// Each ending signal removes every private folder with all it holds, never
// following a link out of it, then ends the process as the signal would.
TEST_F(PrivateFolderSignals, RemoveEveryFolderThenEndTheProcess)
{
    for (int signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(strsignal(signal));
        const int status = InChild([&] {
            FilledFolder();
            FilledFolder();
            raise(signal);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(fs::is_empty(base / "run"));
        EXPECT_EQ(ReadWholeFile(base / "outside" / "keep.txt"), "kept");
    }
}

// A signal the program ignores stays ignored, and once the last folder is
// removed the signals' own actions are back.
TEST_F(PrivateFolderSignals, LeaveTheProgramsOwnActions)
{
    const int ignored = InChild([&] {
        std::signal(SIGHUP, SIG_IGN);
        FilledFolder();
        raise(SIGHUP);
    });
    ASSERT_TRUE(WIFEXITED(ignored));
    EXPECT_EQ(WEXITSTATUS(ignored), Survived);
    EXPECT_FALSE(fs::is_empty(base / "run"));
    fs::remove_all(base / "run");
    fs::create_directories(base / "run");

    const int restored = InChild([&] {
        RemovePrivateFolder(FilledFolder());
        struct sigaction action = {};
        sigaction(SIGTERM, nullptr, &action);
        if (action.sa_handler != SIG_DFL)
            _exit(ChildFailed);
    });
    ASSERT_TRUE(WIFEXITED(restored));
    EXPECT_EQ(WEXITSTATUS(restored), Survived);
    EXPECT_TRUE(fs::is_empty(base / "run"));
}

} // namespace
