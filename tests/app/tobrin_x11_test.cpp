// The tobrin program as a separate process. A file that cannot be shown is
// said in a message box (on the error stream without a display) and exits
// 1; without a file it asks the chooser for one. On an X server of the
// test's own it opens its window on a stream (or on each stream in turn),
// and rows and "Extract" clicked with xdotool write the attachments with
// their exact bytes; however it ends, signal or lost display, its private
// folder goes. The X server checks skip, saying why, without Xvfb or
// xdotool.

#include "app/extractor_dialog.h"

#include "controls/table.h"
#include "platform/window_system.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // The process id keeps test programs running side by side apart. Ids are reused, so a folder
    // left by an earlier run is cleared first.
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

// Answers the path for the suppressions entry of LSAN_OPTIONS. Its companion print_suppressions=0
// keeps LeakSanitizer from listing matches on stderr, which the tests compare with an empty
// string.
std::string LeakSuppressions(const fs::path& folder)
{
    return WriteDbusLeakSuppressions((folder / "lsan.supp").string());
}

std::string SampleStream()
{
    // beta.bin starts with a zero byte, so its length 6 is given explicitly; built from the bare
    // literal, the string would end before its first byte. alpha.txt has 17 bytes and gamma.txt
    // 3000, the sizes the extraction test waits for.
    TnefWriter writer;
    writer.MessageHeader()
        .File("alpha.txt", "first attachment\n")
        .File("beta.bin", std::string("\0\1\2\3\xff\xfe", 6))
        .File("gamma.txt", std::string(3000, 'g'));
    return writer.Bytes();
}

// ---- Files that cannot be shown -------------------------------------------

struct RefusedCase {
    const char* what;
    std::vector<std::string> arguments; // "@text" and "@folder" name things of the test
    std::vector<const char*> reasons; // one message per argument, in order
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.what; }

class TobrinRefuses : public ::testing::TestWithParam<RefusedCase> {
protected:
    std::vector<std::string> Arguments()
    {
        WriteWholeFile(folder.path / "notes.txt", "not a TNEF stream\n");
        std::vector<std::string> arguments;
        for (const std::string& argument : GetParam().arguments) {
            if (argument == "@text")
                arguments.push_back((folder.path / "notes.txt").string());
            else if (argument == "@folder")
                arguments.push_back((folder.path / "out").string());
            else
                arguments.push_back(argument);
        }
        return arguments;
    }
    TempFolder folder;
};

// Each file in turn gets its message box (written to the error stream where
// no display shows one); the program then exits 1.
TEST_P(TobrinRefuses, SaysWhyForEachFileAndExitsOne)
{
    const ProcessEnvironment headless = { { "SDL_VIDEODRIVER", "dummy" },
        { "LSAN_OPTIONS", "print_suppressions=0:suppressions=" + LeakSuppressions(folder.path) } };
    const std::vector<std::string> arguments = Arguments();
    std::string messages;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        messages += "Tobrin: `" + arguments[i] + "': " + GetParam().reasons[i] + "\n";
    TobrinProcess program(arguments, headless, folder.path);
    EXPECT_EQ(program.Wait(5000), 1);
    EXPECT_EQ(program.Out(), "");
    EXPECT_EQ(program.Err(), messages);
    EXPECT_TRUE(fs::is_empty(folder.path / "out"));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TobrinRefuses,
    ::testing::Values(RefusedCase { "MissingFile", { "no-such-file.dat" }, { "No such file or directory" } },
        RefusedCase { "EmptyPath", { "" }, { "No such file or directory" } },
        RefusedCase { "NotTnef", { "@text" }, { "not ms-tnef data" } },
        RefusedCase { "Folder", { "@folder" }, { "Is a directory" } },
        RefusedCase { "EachInTurn", { "no-such-file.dat", "@text" },
            { "No such file or directory", "not ms-tnef data" } }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// A stand-in for zenity in the folder's "bin": notes its arguments in
// "chooser-arguments", prints `answer` and exits with `status`.
std::string FakeChooser(const fs::path& folder, const std::string& answer, int status)
{
    fs::create_directories(folder / "bin");
    WriteWholeFile(folder / "bin" / "zenity",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "chooser-arguments").string() + "'\n"
            + (answer.empty() ? "" : "printf '%s\\n' '" + answer + "'\n") + "exit " + std::to_string(status)
            + "\n");
    fs::permissions(folder / "bin" / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return (folder / "bin").string() + ":" + (path ? path : "");
}

// Started with no file, as the desktop's menu starts it, tobrin asks for a
// stream to open; cancelled, it ends with 0.
TEST(TobrinWithoutFile, AsksForAStreamAndEndsWhenCancelled)
{
    TempFolder folder;
    const ProcessEnvironment headless = { { "SDL_VIDEODRIVER", "dummy" }, { "TOBRIN_FILE_CHOOSER", "zenity" },
        { "PATH", FakeChooser(folder.path, "", 1) },
        { "LSAN_OPTIONS", "print_suppressions=0:suppressions=" + LeakSuppressions(folder.path) } };
    TobrinProcess program({}, headless, folder.path);
    EXPECT_EQ(program.Wait(5000), 0);
    EXPECT_EQ(program.Err(), "");
    const std::string asked = ReadWholeFile(folder.path / "chooser-arguments");
    EXPECT_NE(asked.find("--file-selection\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("--save"), std::string::npos) << asked;
}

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
                    if (table->RowAt(y) == row && !table->IsBelowLastRow(y)) {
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
        // The server has to run before its Display() goes into the environment. Skipping in SetUp
        // also keeps the test body from running.
        if (const std::string why = StartServerForPrograms(server); !why.empty())
            GTEST_SKIP() << why;
        environment = { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", server.Display() },
            { "LSAN_OPTIONS", "print_suppressions=0:suppressions=" + LeakSuppressions(folder.path) } };
    }

    bool WaitForWindow() { return Search("--sync --onlyvisible", 10000); }
    bool WindowShown() { return Search("--onlyvisible", 3000); }
    bool Search(const std::string& options, int timeoutMs)
    {
        return XdotoolFindsWindow(server.Display(), options, ".* - Tobrin", timeoutMs);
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

    // Members are destroyed in reverse order, so the server goes before the folder. Each test gets
    // a new fixture and with it a server of its own.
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
        = Output("xdotool search --onlyvisible --name '^.* - Tobrin$' getwindowgeometry");
    EXPECT_NE(geometry.find("Geometry: 480x370"), std::string::npos) << geometry;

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

// The shown window's X id; empty when none shows within the time.
std::string ShownWindow(const std::string& display, const std::string& other, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id = CommandOutput(display, "xdotool search --onlyvisible --name '^.* - Tobrin$'");
        if (!id.empty() && id != other)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
}

// Started with no file, tobrin opens the stream picked in the chooser.
TEST_F(TobrinOnX, ShowsTheStreamPickedInTheChooser)
{
    const std::string stream = SampleStream();
    const std::vector<int> rows = RowCentres(stream, folder.path);
    ASSERT_EQ(rows.size(), 3u);
    WriteWholeFile(folder.path / "winmail.dat", stream);
    environment.push_back({ "TOBRIN_FILE_CHOOSER", "zenity" });
    environment.push_back({ "PATH", FakeChooser(folder.path, (folder.path / "winmail.dat").string(), 0) });
    TobrinProcess program({}, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();
    EXPECT_TRUE(ClickAt(150, rows[0])); // alpha.txt
    EXPECT_TRUE(ClickAt(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "alpha.txt", 17));
    EXPECT_TRUE(ClickAt(50, 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// Two files: the second one's window opens once the first is closed.
TEST_F(TobrinOnX, ShowsEachFileInTurn)
{
    const std::string first = SampleStream();
    TnefWriter writer;
    writer.MessageHeader()
        .File("delta.txt", "second stream\n")
        .File("epsilon.txt", "e")
        .File("zeta.txt", "z");
    const std::string second = writer.Bytes();
    const std::vector<int> rows = RowCentres(first, folder.path);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(RowCentres(second, folder.path), rows);
    WriteWholeFile(folder.path / "first.dat", first);
    WriteWholeFile(folder.path / "second.dat", second);
    TobrinProcess program({ (folder.path / "first.dat").string(), (folder.path / "second.dat").string() },
        environment, folder.path);

    const std::string firstWindow = ShownWindow(server.Display(), "", 10000);
    ASSERT_FALSE(firstWindow.empty()) << program.Err();
    EXPECT_TRUE(ClickAt(150, rows[0]));
    EXPECT_TRUE(ClickAt(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "alpha.txt", 17));
    EXPECT_TRUE(ClickAt(50, 93)); // Close

    ASSERT_FALSE(ShownWindow(server.Display(), firstWindow, 10000).empty()) << program.Err();
    EXPECT_TRUE(program.IsRunning());
    EXPECT_TRUE(ClickAt(150, rows[0]));
    EXPECT_TRUE(ClickAt(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "delta.txt", 14));
    EXPECT_TRUE(ClickAt(50, 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// ---- At the desktop's scale ------------------------------------------------

// What the X server shows in a box of the screen, read back through xwd
// and netpbm (a dump of the window alone loses its blue channel).
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top down
    uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

ScreenPixels CaptureScreen(const std::string& display, const fs::path& folder, int x, int y, int w, int h)
{
    ScreenPixels shot;
    const fs::path file = folder / "screen.ppm";
    const std::string command = "xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 | pamcut -left "
        + std::to_string(x) + " -top " + std::to_string(y) + " -width " + std::to_string(w) + " -height "
        + std::to_string(h) + " > '" + file.string() + "'";
    CommandOutput(display, command);
    const std::string ppm = ReadWholeFile(file);
    int maximum = 0;
    int consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maximum, &consumed) != 3
        || maximum != 255)
        return {};
    const std::size_t start = std::size_t(consumed) + 1; // one white space after the header
    const std::size_t count = std::size_t(shot.width) * std::size_t(shot.height);
    if (ppm.size() < start + count * 3)
        return {};
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte
            = [&](std::size_t channel) { return uint32_t(uint8_t(ppm[start + i * 3 + channel])); };
        shot.pixels.push_back((byte(0) << 16) | (byte(1) << 8) | byte(2));
    }
    return shot;
}

bool IsColourful(uint32_t pixel)
{
    const int red = int(pixel >> 16) & 0xFF, green = int(pixel >> 8) & 0xFF, blue = int(pixel) & 0xFF;
    return std::max({ red, green, blue }) - std::min({ red, green, blue }) > 96;
}

// Names in other scripts and an emoji, for the fallback faces, written as
// Outlook writes them: the title in the code page, the long name in UTF-16
// among the attachment's properties.
TnefPropertyBlock LongName(const std::u16string& name)
{
    TnefPropertyBlock block;
    block.AddLong(0x0E21, 1).AddBinary(0x3702, std::string(24, '\x05')).AddUnicode(0x3707, name);
    block.AddLong(0x0FFE, 7).AddLong(0x0FF4, 2).AddLong(0x0FF5, 3);
    return block;
}

std::string WorldStream()
{
    const TnefPropertyBlock cjk = LongName(u"\u540D\u524D.txt"); // 名前.txt
    const TnefPropertyBlock emoji = LongName(u"\U0001F600 party.txt"); // 😀 party.txt
    TnefWriter writer;
    writer.MessageHeader()
        .File("??.txt", "cjk\n", &cjk)
        .File("? party.txt", "emoji\n", &emoji)
        .File("plain.txt", "p");
    return writer.Bytes();
}

// With GDK_SCALE=2 the window is twice as wide and high, laid out as at
// scale 1 but drawn at the scale: most pixels are the scale-1 picture's
// pixels enlarged, its text is not (it is rendered afresh, sharp), the emoji
// keeps its colours, and clicks at the scaled places pick the rows and the
// button, as the pointer is read back in units.
TEST_F(TobrinOnX, DrawsAtTheDesktopScaleAndReadsThePointerInUnits)
{
    const std::string stream = WorldStream();
    const std::vector<int> rows = RowCentres(stream, folder.path);
    ASSERT_EQ(rows.size(), 3u);
    WriteWholeFile(folder.path / "winmail.dat", stream);
    const std::string title = "'^.* - Tobrin$'";
    // The suite's own ORVANE_SCALE is left out: the desktop's variable counts.
    environment.push_back({ "ORVANE_SCALE", "" });

    ScreenPixels single;
    {
        TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
        ASSERT_TRUE(WaitForWindow()) << program.Err();
        const std::string geometry
            = Output("xdotool search --onlyvisible --name " + title + " getwindowgeometry");
        EXPECT_NE(geometry.find("Geometry: 480x370"), std::string::npos) << geometry;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        single = CaptureScreen(server.Display(), folder.path, 100, 50, 480, 370);
        EXPECT_TRUE(ClickAt(50, 93)); // Close
        EXPECT_EQ(program.Wait(), 0) << program.Err();
    }
    ASSERT_EQ(single.width, 480);

    environment.push_back({ "GDK_SCALE", "2" });
    TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();
    const std::string geometry
        = Output("xdotool search --onlyvisible --name " + title + " getwindowgeometry");
    EXPECT_NE(geometry.find("Position: 200,100"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 960x740"), std::string::npos) << geometry;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The part of the window the screen holds: its top left 800x600.
    const ScreenPixels doubled = CaptureScreen(server.Display(), folder.path, 200, 100, 800, 600);
    ASSERT_EQ(doubled.width, 800);
    if (const char* keep = std::getenv("TOBRIN_KEEP_SCREENSHOTS"))
        fs::copy_file(folder.path / "screen.ppm", fs::path(keep) / "tobrin-scale2.ppm",
            fs::copy_options::overwrite_existing);

    int enlarged = 0;
    for (int y = 0; y < doubled.height; ++y)
        for (int x = 0; x < doubled.width; ++x)
            enlarged += doubled.At(x, y) == single.At(x / 2, y / 2) ? 1 : 0;
    const int total = doubled.width * doubled.height;
    EXPECT_GT(enlarged, total * 9 / 10) << "laid out as at scale 1";
    EXPECT_GT(total - enlarged, 2000) << "the text is rendered at the scale, not enlarged";
    // The emoji's row, in the Name column (right of the logo's colours).
    int colourful = 0;
    for (int y = 2 * (rows[1] - 6); y < 2 * (rows[1] + 6); ++y)
        for (int x = 2 * 100; x < 2 * 300; ++x)
            colourful += IsColourful(doubled.At(x, y)) ? 1 : 0;
    EXPECT_GT(colourful, 40) << "the emoji in colour";

    const auto clickScaled
        = [&](int x, int y) { return XdotoolClickAt(server.Display(), 2 * (100 + x), 2 * (50 + y)); };
    EXPECT_TRUE(clickScaled(150, rows[0])); // 名前.txt
    EXPECT_TRUE(clickScaled(50, 23)); // Extract
    EXPECT_TRUE(WaitForFile(folder.path / "out" / "\xE5\x90\x8D\xE5\x89\x8D.txt", 4));
    EXPECT_FALSE(fs::exists(folder.path / "out" / "plain.txt"));
    EXPECT_TRUE(clickScaled(50, 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// ---- Resizing -------------------------------------------------------------

// The client area of the X window: its place on the screen and its size.
struct WindowArea {
    int x = 0, y = 0, width = 0, height = 0;
};

WindowArea AreaOf(const std::string& display, const std::string& window)
{
    const std::string info = CommandOutput(display, "xwininfo -id " + window);
    WindowArea area;
    const auto field = [&](const char* name) {
        const std::size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    area.x = field("Absolute upper-left X:");
    area.y = field("Absolute upper-left Y:");
    area.width = field("Width:");
    area.height = field("Height:");
    return area;
}

constexpr uint32_t WhitePaper = 0xFFFFFF;
constexpr uint32_t FaceGrey = 0xC0C0C0;

// Under a window manager the window is resized with xdotool and maximised
// with wmctrl, as a user drags its frame or double-clicks its title: each
// time the picture fills the new client area (the table's white paper runs
// to 12 pixels from the right edge and down to the status bar, which keeps
// to the bottom), the buttons and
// the logo stay in the left column, and the window refuses to become
// smaller than its minimum. A click on Extract at its place still saves.
TEST_F(TobrinOnX, ResizesAndMaximisesWithTheListTakingTheRoom)
{
    if (!IsProgramInstalled("wmctrl") || !IsProgramInstalled("xwininfo"))
        GTEST_SKIP() << "wmctrl or xwininfo is not installed (scripts/setup.sh installs them)";
    WindowManager manager;
    if (!manager.Start(server.Display()))
        GTEST_SKIP() << manager.Reason();
    WriteWholeFile(folder.path / "winmail.dat", SampleStream());
    TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();
    std::string window = Output("xdotool search --onlyvisible --name '^winmail.dat - Tobrin$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());

    struct Step {
        const char* what;
        std::string command;
        int minimumWidth, minimumHeight; // at least this large afterwards
        int exactWidth, exactHeight; // 0: any size above the minimum
    };
    const Step steps[] = {
        { "larger", "xdotool windowsize " + window + " 700 460", 700, 460, 700, 460 },
        { "smaller than the minimum", "xdotool windowsize " + window + " 200 150", 0, 0,
            ExtractorDialog::MinimumWidth, ExtractorDialog::MinimumHeight },
        { "maximised", "wmctrl -i -r " + window + " -b add,maximized_vert,maximized_horz", 900, 600, 0, 0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Output(step.command);
        WindowArea area;
        for (int tries = 0; tries < 40; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            area = AreaOf(server.Display(), window);
            const bool exact
                = step.exactWidth == 0 || (area.width == step.exactWidth && area.height == step.exactHeight);
            if (exact && area.width >= step.minimumWidth && area.height >= step.minimumHeight)
                break;
        }
        if (step.exactWidth != 0) {
            EXPECT_EQ(area.width, step.exactWidth);
            EXPECT_EQ(area.height, step.exactHeight);
        }
        EXPECT_GE(area.width, step.minimumWidth);
        EXPECT_GE(area.height, step.minimumHeight);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const ScreenPixels shot
            = CaptureScreen(server.Display(), folder.path, area.x, area.y, area.width, area.height);
        ASSERT_EQ(shot.width, area.width);
        if (const char* keep = std::getenv("TOBRIN_KEEP_SCREENSHOTS"))
            fs::copy_file(folder.path / "screen.ppm",
                fs::path(keep)
                    / ("tobrin-resized-" + std::to_string(area.width) + "x" + std::to_string(area.height)
                        + ".ppm"),
                fs::copy_options::overwrite_existing);
        const int w = area.width, h = area.height;
        // The table's paper below its rows, near its right and bottom ends.
        EXPECT_EQ(shot.At(w - 30, h - 50), WhitePaper);
        EXPECT_EQ(shot.At(w - 16, h - 44), WhitePaper);
        // The margin right of the table and the status bar's face.
        EXPECT_EQ(shot.At(w - 5, h / 2), FaceGrey);
        EXPECT_EQ(shot.At(w / 2, h - 2 - 1), FaceGrey);
        // The buttons' column: Extract's face where it was described.
        EXPECT_EQ(shot.At(20, 15), FaceGrey);
        EXPECT_EQ(shot.At(12, 262), 0x808080u) << "the logo's background";
    }
    EXPECT_TRUE(XdotoolClickAt(server.Display(), AreaOf(server.Display(), window).x + 50,
        AreaOf(server.Display(), window).y + 93)); // Close
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// ---- However it ends -------------------------------------------------------

struct EndCase {
    const char* what;
    int signal; // 0: the X server goes away instead
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.what; }

class TobrinEndedOnX : public TobrinOnX, public ::testing::WithParamInterface<EndCase> { };

// An attachment opened with a double click lies in a private folder; a
// signal or a lost display ends the program promptly, and the folder goes
// with it.
TEST_P(TobrinEndedOnX, RemovesThePrivateFolder)
{
    const std::string stream = SampleStream();
    const std::vector<int> rows = RowCentres(stream, folder.path);
    ASSERT_EQ(rows.size(), 3u);
    WriteWholeFile(folder.path / "winmail.dat", stream);
    fs::create_directories(folder.path / "bin");
    WriteWholeFile(folder.path / "bin" / "xdg-open",
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + (folder.path / "opened").string() + "'\n");
    fs::permissions(folder.path / "bin" / "xdg-open", fs::perms::owner_all);
    fs::create_directories(folder.path / "run");
    fs::permissions(folder.path / "run", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    environment.push_back({ "PATH", (folder.path / "bin").string() + ":" + (path ? path : "") });
    environment.push_back({ "XDG_RUNTIME_DIR", (folder.path / "run").string() });
    TobrinProcess program({ (folder.path / "winmail.dat").string() }, environment, folder.path);
    ASSERT_TRUE(WaitForWindow()) << program.Err();

    ASSERT_EQ(RunProgram({ "xdotool", "mousemove", std::to_string(100 + 150), std::to_string(50 + rows[0]),
                             "sleep", "0.15", "click", "--repeat", "2", "--delay", "80", "1" },
                  server.Display().c_str()),
        0);
    const std::size_t openedSize = (folder.path / "run" / "tobrin-XXXXXX" / "alpha.txt").string().size();
    ASSERT_TRUE(WaitForFile(folder.path / "opened", openedSize)) << "xdg-open was not started";
    const fs::path opened = ReadWholeFile(folder.path / "opened");
    ASSERT_EQ(ReadWholeFile(opened), "first attachment\n");

    const auto before = std::chrono::steady_clock::now();
    if (GetParam().signal != 0) {
        ASSERT_TRUE(program.Send(GetParam().signal));
        EXPECT_EQ(program.Wait(5000), -1);
        EXPECT_EQ(program.EndingSignal(), GetParam().signal) << program.Err();
    } else {
        server.Stop();
        EXPECT_EQ(program.Wait(5000), 1) << program.Err();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(fs::is_empty(folder.path / "run")) << opened.parent_path() << " outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Ways, TobrinEndedOnX,
    ::testing::Values(EndCase { "Term", SIGTERM }, EndCase { "Hangup", SIGHUP },
        EndCase { "Interrupt", SIGINT }, EndCase { "DisplayLost", 0 }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

} // namespace
