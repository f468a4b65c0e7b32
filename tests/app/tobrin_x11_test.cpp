// The tobrin program as a separate process. Without exactly one usable TNEF
// stream it ends at once with 0, silently and without a window; on an X
// server of the test's own it opens its window on a stream, and rows and
// "Extract" clicked with xdotool write the attachments with their exact
// bytes. The X server checks skip, saying why, without Xvfb or xdotool.

#include "app/extractor_dialog.h"

#include "controls/table.h"
#include "platform/window_system.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef TOBRIN_PROGRAM
#error "TOBRIN_PROGRAM names the program under test"
#endif

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed again at the end.
class TempFolder {
public:
    TempFolder()
        : path(fs::temp_directory_path() / ("tobrin-program-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path / "out");
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

// A started tobrin, run in the folder's "out", whose output streams go to files.
class TobrinProcess : public ChildProcess {
public:
    TobrinProcess(const std::vector<std::string>& arguments, const ProcessEnvironment& environment,
        const fs::path& folder)
        : ChildProcess(TOBRIN_PROGRAM, arguments, environment, (folder / "stdout").string(),
            (folder / "stderr").string(), (folder / "out").string())
    {
    }
};

std::string LeakSuppressions(const fs::path& folder)
{
    return WriteDbusLeakSuppressions((folder / "lsan.supp").string());
}

std::string SampleStream()
{
    TnefWriter writer;
    writer.MessageHeader()
        .File("alpha.txt", "first attachment\n")
        .File("beta.bin", std::string("\0\1\2\3\xff\xfe", 6))
        .File("gamma.txt", std::string(3000, 'g'));
    return writer.Bytes();
}

// ---- Ending at once --------------------------------------------------------

struct QuietCase {
    const char* what;
    std::vector<std::string> arguments; // "@stream" and "@text" name files of the test
};

class TobrinEndsAtOnce : public ::testing::TestWithParam<QuietCase> {
protected:
    std::vector<std::string> Arguments()
    {
        WriteWholeFile(folder.path / "winmail.dat", SampleStream());
        WriteWholeFile(folder.path / "notes.txt", "not a TNEF stream\n");
        std::vector<std::string> arguments;
        for (const std::string& argument : GetParam().arguments) {
            if (argument == "@stream")
                arguments.push_back((folder.path / "winmail.dat").string());
            else if (argument == "@text")
                arguments.push_back((folder.path / "notes.txt").string());
            else
                arguments.push_back(argument);
        }
        return arguments;
    }
    TempFolder folder;
};

TEST_P(TobrinEndsAtOnce, ExitsZeroSilently)
{
    const ProcessEnvironment headless = { { "SDL_VIDEODRIVER", "dummy" },
        { "LSAN_OPTIONS", "print_suppressions=0:suppressions=" + LeakSuppressions(folder.path) } };
    TobrinProcess program(Arguments(), headless, folder.path);
    EXPECT_EQ(program.Wait(5000), 0);
    EXPECT_EQ(program.Out(), "");
    EXPECT_EQ(program.Err(), "");
    EXPECT_TRUE(fs::is_empty(folder.path / "out"));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TobrinEndsAtOnce,
    ::testing::Values(QuietCase { "NoArgument", {} }, QuietCase { "TwoArguments", { "@stream", "@stream" } },
        QuietCase { "NotTnef", { "@text" } }, QuietCase { "MissingFile", { "no-such-file.dat" } },
        QuietCase { "EmptyPath", { "" } }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// ---- On an X server --------------------------------------------------------

// Where the table shows its rows, measured on a headless copy of the window.
std::vector<int> RowCentres(const std::string& stream, const fs::path& folder)
{
    std::vector<int> centres;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!RegisterWindowClasses())
        return centres;
    {
        WriteWholeFile(folder / "measure.dat", stream);
        ExtractorDialog dialog;
        if (dialog.Show((folder / "measure.dat").c_str())) {
            CTable* table = dialog.FindTable();
            for (uint32_t row = 1; table && row <= table->GetRowCount(); ++row) {
                int first = -1, last = -1;
                for (int y = table->GetY(); y < table->GetY() + table->GetHeight(); ++y) {
                    if (table->RowAt(y) == row) {
                        if (first < 0)
                            first = y;
                        last = y;
                    }
                }
                centres.push_back((first + last) / 2);
            }
        }
    }
    ShutdownWindowSystem();
    return centres;
}

class TobrinOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = StartServerForPrograms(server); !why.empty())
            GTEST_SKIP() << why;
        environment = { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", server.Display() },
            { "LSAN_OPTIONS", "print_suppressions=0:suppressions=" + LeakSuppressions(folder.path) } };
    }

    bool WaitForWindow() { return Search("--sync --onlyvisible", 10000); }
    bool WindowShown() { return Search("--onlyvisible", 3000); }
    bool Search(const std::string& options, int timeoutMs)
    {
        return XdotoolFindsWindow(server.Display(), options, "Tobrin v" TOBRIN_VERSION, timeoutMs);
    }
    // What an xdotool command prints.
    std::string Output(const std::string& command) { return CommandOutput(server.Display(), command); }
    // Without a window manager the window's client area starts at the
    // dialog's X, Y (100, 50).
    bool ClickAt(int x, int y, bool control = false)
    {
        return XdotoolClickAt(server.Display(), 100 + x, 50 + y, control);
    }
    bool WaitForFile(const fs::path& path, std::size_t size)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            if (fs::file_size(path, error) == size && !error)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempFolder folder;
    XvfbServer server;
    ProcessEnvironment environment;
};

TEST_F(TobrinOnX, OpensItsWindowAndExtractsTheClickedRows)
{
    const std::string stream = SampleStream();
    const std::vector<int> rows = RowCentres(stream, folder.path);
    ASSERT_EQ(rows.size(), 3u);
    WriteWholeFile(folder.path / "winmail.dat", stream);
    TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();
    const std::string geometry
        = Output("xdotool search --onlyvisible --name '^Tobrin v" TOBRIN_VERSION "$' getwindowgeometry");
    EXPECT_NE(geometry.find("Geometry: 400x300"), std::string::npos) << geometry;

    EXPECT_TRUE(ClickAt(150, rows[0])); // alpha.txt
    EXPECT_TRUE(ClickAt(150, rows[2], true)); // and gamma.txt
    EXPECT_TRUE(ClickAt(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "gamma.txt", 3000));
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "alpha.txt", 17));
    EXPECT_EQ(ReadWholeFile(folder.path / "out" / "alpha.txt"), "first attachment\n");
    EXPECT_EQ(ReadWholeFile(folder.path / "out" / "gamma.txt"), std::string(3000, 'g'));
    EXPECT_FALSE(fs::exists(folder.path / "out" / "beta.bin"));
    EXPECT_TRUE(program.IsRunning());

    EXPECT_TRUE(ClickAt(50, 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "");
}

// A meeting request's calendar file is a row after its attachments, and
// "Extract" writes the bytes tobrin-cli writes for it.
TEST_F(TobrinOnX, ExtractsTheCalendarFileOfAMeetingRequest)
{
    const std::string stream = MeetingRequestStream({ { "agenda.txt", "1. money\n" } });
    const std::vector<int> rows = RowCentres(stream, folder.path);
    ASSERT_EQ(rows.size(), 2u);
    WriteWholeFile(folder.path / "winmail.dat", stream);
    fs::create_directories(folder.path / "cli");
    const std::string cli = "cd '" + (folder.path / "cli").string() + "' && " TOBRIN_CLI " extract '"
        + (folder.path / "winmail.dat").string() + "' invite.ics >/dev/null 2>&1";
    ASSERT_EQ(std::system(cli.c_str()), 0);
    const std::string made = ReadWholeFile(folder.path / "cli" / "invite.ics");

    TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();
    EXPECT_TRUE(ClickAt(150, rows[1])); // invite.ics
    EXPECT_TRUE(ClickAt(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "invite.ics", made.size()));
    EXPECT_EQ(ReadWholeFile(folder.path / "out" / "invite.ics"), made);
    EXPECT_FALSE(fs::exists(folder.path / "out" / "agenda.txt"));
    EXPECT_TRUE(ClickAt(50, 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

TEST_F(TobrinOnX, WrongCommandLinesShowNoWindow)
{
    WriteWholeFile(folder.path / "winmail.dat", SampleStream());
    WriteWholeFile(folder.path / "notes.txt", "not a TNEF stream\n");
    const std::string stream = (folder.path / "winmail.dat").string();
    const std::vector<std::vector<std::string>> commandLines
        = { {}, { stream, stream }, { (folder.path / "notes.txt").string() } };
    for (const auto& arguments : commandLines) {
        TobrinProcess program(arguments, environment, folder.path);
        EXPECT_EQ(program.Wait(5000), 0) << arguments.size() << " arguments";
        EXPECT_EQ(program.Err(), "");
        EXPECT_FALSE(Search("--onlyvisible", 2000));
    }
}

} // namespace
