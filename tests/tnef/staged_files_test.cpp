// Staged files: unpredictable names, commits that never land on another
// staged file, replaced files keeping their permissions, nothing left behind.
#include "tnef/staged_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory in two forms: an open descriptor for StagedFiles and a path for
// looking at the result. Sets made inside a test are destroyed before TearDown, so the descriptor
// is still open when they clean up.
class StagedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/tobrin-staged-XXXXXX";
        path = mkdtemp(pattern);
        directory = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override
    {
        close(directory);
        fs::remove_all(path);
    }
    std::string Text(const std::string& name)
    {
        std::ifstream in(path / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts dotfiles too, which matters because staged names start with a dot.
    long Count() { return std::distance(fs::directory_iterator(path), fs::directory_iterator()); }

    fs::path path;
    int directory = -1;
};

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

} // namespace

TEST_F(StagedFilesTest, NamesAreUnpredictableAndNeverMeetAnotherStagedFile)
{
    StagedFiles first(directory);
    StagedFiles second(directory);
    long victim = first.Stage(Bytes("victim"), 6);
    long attacker = first.Stage(Bytes("attacker"), 8);
    long other = second.Stage(Bytes("x"), 1);
    ASSERT_GE(victim, 0);
    ASSERT_GE(attacker, 0);
    ASSERT_GE(other, 0);
    const std::regex pattern(R"(\.tobrin-[0-9a-f]{16}\.part)");
    EXPECT_TRUE(std::regex_match(first.StagedName(victim), pattern)) << first.StagedName(victim);
    EXPECT_STRNE(first.StagedName(victim), first.StagedName(attacker));
    EXPECT_STRNE(first.StagedName(victim), second.StagedName(other));

    // An attachment named like the victim's staged file cannot take its place.
    const std::string victimName = first.StagedName(victim);
    // Cleared so that the EEXIST below can only come from this Commit.
    errno = 0;
    EXPECT_FALSE(first.Commit(attacker, victimName));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Text(victimName), "victim");
    EXPECT_TRUE(first.Commit(victim, "victim.txt"));
    EXPECT_EQ(Text("victim.txt"), "victim");
    // Three files were staged and one was renamed, so two entries also means that the refused
    // commit left no file of its own.
    EXPECT_EQ(Count(), 2); // victim.txt and the other set's file
}

TEST_F(StagedFilesTest, ReplacingKeepsPermissionsAndRefusesLinks)
{
    std::ofstream(path / "private.txt") << "old";
    chmod((path / "private.txt").c_str(), 0600);
    fs::create_symlink("/etc/passwd", path / "link");
    {
        // The inner scope destroys the set before the last count; the refused file and the unnamed
        // one must both be gone by then, leaving private.txt and the link.
        StagedFiles staged(directory);
        long a = staged.Stage(Bytes("new"), 3);
        long b = staged.Stage(Bytes("evil"), 4);
        staged.Stage(Bytes("never named"), 11);
        EXPECT_TRUE(staged.Commit(a, "private.txt"));
        struct stat info;
        ASSERT_EQ(stat((path / "private.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(Text("private.txt"), "new");
        errno = 0;
        EXPECT_FALSE(staged.Commit(b, "link"));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_TRUE(fs::is_symlink(path / "link"));
    }
    // The file never named went with the set.
    EXPECT_EQ(Count(), 2);
}

// A signal while files are staged removes them, then hands the signal to
// the handler the program had set (its own clean-up), which ends the
// process its way; without one, the process exits 128 + the signal.
TEST_F(StagedFilesTest, ASignalRemovesTheStagedFilesThenRunsTheProgramsHandler)
{
    // A lambda that becomes a signal handler cannot capture, so the descriptor reaches it through
    // a static, set before the fork.
    static int markerDirectory = -1;
    markerDirectory = directory;
    for (bool ownHandler : { true, false }) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (ownHandler) {
                // Installed before the set exists, so it is the handler the set finds in place. It
                // leaves a marker file, then dies by the default action so that the wait status
                // shows the signal.
                std::signal(SIGTERM, [](int signal) {
                    ::close(::openat(markerDirectory, "handled", O_CREAT | O_WRONLY, 0600));
                    std::signal(signal, SIG_DFL);
                    std::raise(signal);
                });
            }
            StagedFiles staged(directory);
            // Exit codes 3 and 4 stand for a failed staging and a raise that returned; neither can
            // pass for 128 + 15 = 143 or for death by signal.
            if (staged.Stage(Bytes("partial"), 7) < 0)
                ::_exit(3);
            std::raise(SIGTERM);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (ownHandler) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_TRUE(fs::exists(path / "handled"));
            // The marker goes first, so that the count below covers staged files alone.
            fs::remove(path / "handled");
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        }
        EXPECT_EQ(Count(), 0) << "a staged file was left";
    }
}
