/*
 * Checks RunFileChooser from the outside: what it hands to a chooser program and what it makes of
 * that program's output and exit status. FakeChooser points PATH at an empty temporary folder,
 * Install writes a shell script there as zenity or kdialog, and Args reads back the arguments the
 * script recorded. A test has to install before it runs the chooser, unless it wants none to be
 * found, and reads Args after the run. The last test needs no program, because a function answers
 * in its place.
 */
#include "platform/file_chooser.h"

#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A stand-in chooser program: writes its arguments, one per line, then
// answers with the given output and exit status. No session bus is found, so
// no desktop portal is asked first.
class FakeChooser : public ::testing::Test {
protected:
    ScopedEnvironment noBus { "DBUS_SESSION_BUS_ADDRESS", nullptr };
    ScopedEnvironment noRuntimeBus { "XDG_RUNTIME_DIR", nullptr };
    ScopedEnvironment noneForced { "TOBRIN_FILE_CHOOSER", nullptr };

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/tobrin-chooser-XXXXXX";
        dir = mkdtemp(pattern);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        // PATH is replaced, not extended, so a zenity or kdialog installed on the machine is not
        // found. The scripts still start, since they name /bin/sh by its full path.
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }

    void Install(const std::string& name, const std::string& output, int status)
    {
        fs::path script = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete before it is made executable. The output becomes a printf format inside single
        // quotes: callers write \\n to get a newline, and a quote or percent sign in it would
        // change the script.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << (dir / "args").string() << "'\nprintf '" << output << "'\nexit " << status
                              << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    std::string Args()
    {
        // The script truncates this file at each start, so the text holds the arguments of the
        // latest run only. Without a run there is no file and the result is empty.
        std::ifstream in(dir / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
    std::string oldPath;
};

int pumped = 0;
void CountPump(void*) { ++pumped; }

} // namespace

TEST_F(FakeChooser, ZenityChoiceWithArgumentsPassedVerbatim)
{
    Install("zenity", "/home/me/chosen name.txt\\n", 0);
    fs::path cwdBefore = fs::current_path();
    FileChooserRequest request;
    // Backtick, semicolon and quote would mean something to a shell. They must arrive unchanged
    // within one argument.
    request.title = "Extract `a; rm -rf ~' As";
    // A relative name that starts with a dash could be read as an option. The expected argument
    // has the current folder in front of it, which also leaves no doubt where the file goes.
    request.proposedName = "-rf.txt";
    request.save = true;
    std::string chosen;
    pumped = 0;
    EXPECT_EQ(RunFileChooser(request, chosen, CountPump, nullptr), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/home/me/chosen name.txt");
    EXPECT_GT(pumped, 0);
    EXPECT_EQ(fs::current_path(), cwdBefore);
    EXPECT_EQ(Args(),
        "--file-selection\n--save\n--title=Extract `a; rm -rf ~' As\n--filename="
            + (cwdBefore / "-rf.txt").string() + "\n");
}

TEST_F(FakeChooser, CancelFailureAndNoChooser)
{
    FileChooserRequest request;
    request.proposedName = "a.txt";
    // None of the three outcomes below may write to the chosen path, so this value has to survive
    // to the last check.
    std::string chosen = "unchanged";

    // Each chooser passed over says why; the one that ran and failed says
    // how, and a cancel needs no reason.
    std::string why;
    EXPECT_EQ(RunFileChooser(request, chosen, nullptr, nullptr, &why), ChooserResult::NotInstalled);
    EXPECT_EQ(why,
        "the desktop portal needs a session bus, and there is none; zenity is not installed; "
        "kdialog is not installed");

    Install("zenity", "", 1);
    // Exit status 1 counts as a cancel, while 5 below is a failure. The reason left by the
    // previous call must be emptied here.
    EXPECT_EQ(RunFileChooser(request, chosen, nullptr, nullptr, &why), ChooserResult::Cancelled);
    EXPECT_EQ(why, "");
    Install("zenity", "", 5);
    EXPECT_EQ(RunFileChooser(request, chosen, nullptr, nullptr, &why), ChooserResult::Failed);
    EXPECT_EQ(why, "zenity failed with exit status 5");
    EXPECT_EQ(chosen, "unchanged");
}

TEST_F(FakeChooser, KdialogWhenZenityIsMissing)
{
    Install("kdialog", "/tmp/x.doc\\n", 0);
    FileChooserRequest request;
    request.title = "Open";
    request.proposedName = "/srv/in.doc";
    request.patterns = { "*.doc", "*.txt" };
    request.filterName = "Documents";
    std::string chosen;
    // The absolute proposed name is passed as it is. The patterns are joined by spaces, with the
    // filter name after a bar.
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/tmp/x.doc");
    EXPECT_EQ(Args(), "--title\nOpen\n--getopenfilename\n/srv/in.doc\n*.doc *.txt|Documents\n");
}

// A chooser with a parent window is attached to it, in each program's own
// spelling of the option.
TEST_F(FakeChooser, ParentWindowIsNamedToEitherChooser)
{
    FileChooserRequest request;
    request.title = "Save";
    request.proposedName = "/srv/out.txt";
    request.save = true;
    request.parentWindow = 4194306;
    std::string chosen;
    Install("kdialog", "/tmp/k.txt\\n", 0);
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(Args(), "--title\nSave\n--attach\n4194306\n--getsavefilename\n/srv/out.txt\n");
    // kdialog stays installed, so the second run also shows that zenity is preferred when both are
    // there.
    Install("zenity", "/tmp/z.txt\\n", 0);
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(Args(), "--file-selection\n--save\n--title=Save\n--filename=/srv/out.txt\n--attach=4194306\n");
}

// A folder is asked for in each program's own spelling, starting in the
// proposed folder; the type list is left out.
TEST_F(FakeChooser, FolderIsAskedForInEitherProgram)
{
    struct Case {
        const char* program;
        uint64_t parent;
        const char* args;
    };
    const Case cases[] = {
        { "zenity", 0, "--file-selection\n--directory\n--title=Extract All\n--filename=/srv/out/\n" },
        { "zenity", 7,
            "--file-selection\n--directory\n--title=Extract All\n--filename=/srv/out/\n--attach=7\n" },
        { "kdialog", 0, "--title\nExtract All\n--getexistingdirectory\n/srv/out\n" },
        { "kdialog", 7, "--title\nExtract All\n--attach\n7\n--getexistingdirectory\n/srv/out\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.parent));
        // Both names are cleared, because a zenity left from an earlier case would answer in place
        // of kdialog. Removing a file that does not exist is no error.
        fs::remove(dir / "zenity");
        fs::remove(dir / "kdialog");
        Install(c.program, "/srv/picked\\n", 0);
        FileChooserRequest request;
        request.title = "Extract All";
        request.proposedName = "/srv/out";
        request.folder = true;
        // Save is set as well, yet no save option is expected: the folder request takes
        // precedence.
        request.save = true;
        request.patterns = { "*.dat" };
        request.parentWindow = c.parent;
        std::string chosen;
        EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
        EXPECT_EQ(chosen, "/srv/picked");
        EXPECT_EQ(Args(), c.args);
    }
}

TEST(FileChooser, OverrideAnswersInsteadOfAProgram)
{
    SetFileChooserOverride([](const FileChooserRequest& request, std::string& chosen) {
        chosen = "/picked/" + request.proposedName;
        return ChooserResult::Chosen;
    });
    FileChooserRequest request;
    request.proposedName = "n.txt";
    std::string chosen;
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/picked/n.txt");
    // The override outlives the test, so it is taken out before another test in the same process
    // runs a chooser.
    SetFileChooserOverride(nullptr);
}
