// The orvane-dialog program as a separate process: files that cannot be
// opened or read give exit code 2 and one line naming the file and the line
// where reading stopped; on an X server of the test's own, the example
// dialogs are clicked with xdotool: OK prints the values and exits 0, Cancel
// exits 1 with nothing printed, a dialog button's nested dialog runs and
// closes. The X server checks skip, saying why, without Xvfb or xdotool.

#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef ORVANE_DIALOG_PROGRAM
#error "ORVANE_DIALOG_PROGRAM names the program under test"
#endif

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string TempPath(const std::string& name)
{
    return "/tmp/tobrin-orvane-dialog-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// SDL on X11 connects to the session bus, and libdbus keeps a block to the
// end of the process: not a leak of the program's. Only sanitizer builds
// read the file.
std::string LeakSuppressions()
{
    const std::string path = TempPath("lsan.supp");
    WriteWhole(path, "leak:libdbus-1.so\n");
    return path;
}

// A started orvane-dialog whose output goes to files.
class DialogProcess {
public:
    DialogProcess(const std::vector<std::string>& arguments, const Environment& environment)
        : outPath(TempPath("stdout"))
        , errPath(TempPath("stderr"))
    {
        pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0)
                _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ORVANE_DIALOG_PROGRAM));
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(ORVANE_DIALOG_PROGRAM, argv.data());
            _exit(127);
        }
    }
    ~DialogProcess()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::remove(outPath.c_str());
        std::remove(errPath.c_str());
    }

    bool IsRunning()
    {
        Poll();
        return pid > 0 && !ended;
    }
    // The exit code, or -1 when the program did not end normally in time
    // (it is then killed).
    int Wait(int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (IsRunning()) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                ended = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return ReadWhole(outPath); }
    std::string Err() const { return ReadWhole(errPath); }

private:
    void Poll()
    {
        if (pid > 0 && !ended && waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
    }

    std::string outPath;
    std::string errPath;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

const Environment Headless = { { "SDL_VIDEODRIVER", "dummy" } };

std::string Example(const char* name)
{
    return std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/" + name;
}

// ---- Files that are not dialog descriptions -------------------------------

struct BadFileCase {
    const char* what;
    std::string text;
    int line; // where reading stopped
};

class OrvaneDialogBadFile : public ::testing::TestWithParam<BadFileCase> { };

TEST_P(OrvaneDialogBadFile, ExitsTwoNamingTheFileAndTheLine)
{
    const BadFileCase& c = GetParam();
    const std::string path = TempPath("bad.desc");
    WriteWhole(path, c.text);
    DialogProcess program({ path }, Headless);
    EXPECT_EQ(program.Wait(), 2);
    const std::string err = program.Err();
    std::remove(path.c_str());
    EXPECT_EQ(err.rfind(path + ": line " + std::to_string(c.line) + ": ", 0), 0u) << err;
    // One line.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_TRUE(program.Out().empty());
}

std::string DeeplyNested(int depth)
{
    std::string text = "Width 100\nHeight 100\nDlgObjects\n";
    for (int i = 0; i < depth; ++i)
        text += "CObject ButtonDlg\nDlgBtnDialog\nDlgObjects\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(Files, OrvaneDialogBadFile,
    ::testing::Values(
        BadFileCase { "unknown type", "X 10\nDlgObjects\n  CObject NoSuchThing\nEndObjectList\n", 3 },
        BadFileCase { "unknown keyword", "X 10\nY 10\n\nNotADialogKeyword 1\nWidth 5\n", 4 },
        // The header is a line of the file too.
        BadFileCase { "unknown keyword after a header", "NumLines 00000003\nX 10\nBogus 1\n", 3 },
        BadFileCase { "keyword after the object list",
            "Width 50\nDlgObjects\nCObject Button\nKey B\nEndObjectList\nEndObjectList\n", 6 },
        // The outer list is level 1 and each dialog button adds two (its
        // nested dialog and that dialog's list): the 32nd button's nested
        // dialog is level 64, the last allowed, and its list is refused.
        BadFileCase { "nesting beyond the cap", DeeplyNested(100), 3 + 31 * 3 + 3 }),
    [](const ::testing::TestParamInfo<BadFileCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(OrvaneDialog, MissingFileOrDirectoryExitsTwo)
{
    for (const std::string& path : { TempPath("does-not-exist.desc"), std::string("/tmp") }) {
        DialogProcess program({ path }, Headless);
        EXPECT_EQ(program.Wait(), 2) << path;
        const std::string err = program.Err();
        EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST(OrvaneDialog, WrongArgumentsExitTwo)
{
    DialogProcess none({}, Headless);
    EXPECT_EQ(none.Wait(), 2);
    EXPECT_NE(none.Err().find("usage"), std::string::npos);
    DialogProcess two({ Example("form.desc"), Example("nested.desc") }, Headless);
    EXPECT_EQ(two.Wait(), 2);
}

// ---- Clicked on an X server ---------------------------------------------------

class OrvaneDialogOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsProgramInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed (Debian: apt-get install xdotool)";
        if (!server.Start())
            GTEST_SKIP() << "no X server for the program checks: " << server.Reason();
        environment = { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", server.Display() },
            { "LSAN_OPTIONS", "suppressions=" + LeakSuppressions() } };
    }
    void TearDown() override { std::remove(TempPath("lsan.supp").c_str()); }

    // Waits until a shown window has the title (a whole-title pattern).
    bool WaitForWindow(const std::string& title) { return Search("--sync --onlyvisible", title, 10000); }
    bool WindowShown(const std::string& title) { return Search("--onlyvisible", title, 5000); }
    // xdotool search prints the windows it finds; only its answer counts.
    bool Search(const std::string& options, const std::string& title, int timeoutMs)
    {
        const std::string command = "xdotool search " + options + " --name '^" + title + "$' >/dev/null";
        return RunProgram({ "sh", "-c", command }, server.Display().c_str(), timeoutMs) == 0;
    }
    // Without a window manager a window stands where the description puts
    // it: screen positions are the dialog's X, Y plus the child's.
    bool ClickAt(int x, int y)
    {
        return RunProgram(
                   { "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1" },
                   server.Display().c_str())
            == 0;
    }

    XvfbServer server;
    Environment environment;
};

TEST_F(OrvaneDialogOnX, OkPrintsTheValuesAndExitsZero)
{
    DialogProcess program({ Example("form.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A small form")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 10 + 20, 100 + 90 + 10)); // the "Tell me" toggle
    EXPECT_TRUE(ClickAt(100 + 150 + 20, 100 + 134 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Notify 1\nOkay 0\nCancel 0\n");
}

TEST_F(OrvaneDialogOnX, CancelExitsOneWithoutValues)
{
    DialogProcess program({ Example("form.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A small form")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 230 + 20, 100 + 134 + 10));
    EXPECT_EQ(program.Wait(), 1) << program.Err();
    EXPECT_EQ(program.Out(), "");
}

TEST_F(OrvaneDialogOnX, FileWithHeaderIsReadToo)
{
    const std::string path = TempPath("with-header.desc");
    WriteWhole(path, "NumLines 00000099\n" + ReadWhole(Example("form.desc")));
    DialogProcess program({ path }, environment);
    ASSERT_TRUE(WaitForWindow("A small form")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 150 + 20, 100 + 134 + 10));
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    std::remove(path.c_str());
    EXPECT_EQ(program.Out(), "Notify 0\nOkay 0\nCancel 0\n");
}

TEST_F(OrvaneDialogOnX, NestedDialogRunsAndClosesBeforeTheOuterOne)
{
    DialogProcess program({ Example("nested.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A dialog with an About box")) << program.Err();
    EXPECT_TRUE(ClickAt(120 + 10 + 20, 120 + 110 + 10)); // About
    ASSERT_TRUE(WaitForWindow("About")) << program.Err();
    // While About is modal, a click on the outer OK does not reach it.
    EXPECT_TRUE(ClickAt(120 + 120 + 20, 120 + 110 + 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(program.IsRunning());
    EXPECT_TRUE(WindowShown("About"));
    EXPECT_TRUE(ClickAt(200 + 85 + 20, 200 + 70 + 10)); // About's Okay
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WindowShown("About") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(WindowShown("About"));
    EXPECT_TRUE(program.IsRunning());
    EXPECT_TRUE(ClickAt(120 + 120 + 20, 120 + 110 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Okay 0\nCancel 0\n");
}

} // namespace
