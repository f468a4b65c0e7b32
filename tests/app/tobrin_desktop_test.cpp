// The tobrin and orvane-dialog programs as a desktop user meets them: on an
// X server of the test's own with a window manager (openbox), driven with
// xdotool and inspected with xprop. Minimize and restore, the about box
// opened again and again, the file chooser attached to the window, the
// window icon, a double click that opens an attachment, the message window
// opened and saved from with the keys, and programs that
// end cleanly however often they are closed. Skips, saying why, where Xvfb,
// openbox, xdotool or xprop is missing.

#include "app/extractor_dialog.h"

#include "controls/table.h"
#include "platform/window_system.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/session_bus.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef TOBRIN_PROGRAM
#error "TOBRIN_PROGRAM names the program under test"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* MainTitle = "winmail.dat - Tobrin";
constexpr const char* AboutTitle = "About Tobrin v0.9.5";

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

std::string SampleStream()
{
    TnefWriter writer;
    writer.MessageHeader().File("alpha.txt", "first attachment\n").File("beta.bin", "beta");
    return writer.Bytes();
}

// Where the table shows its first row, measured on a headless copy.
int FirstRowCentre(const fs::path& stream)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    int centre = -1;
    if (RegisterWindowClasses()) {
        ExtractorDialog dialog;
        if (dialog.Show(stream.c_str())) {
            CTable* table = dialog.FindTable();
            int first = -1, last = -1;
            for (int y = table->GetY() + 20; table && y < table->GetY() + table->GetHeight(); ++y) {
                if (table->RowAt(y) == 1) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            centre = (first + last) / 2;
        }
    }
    ShutdownWindowSystem();
    return centre;
}

class TobrinDesktopOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = StartServerForPrograms(server); !why.empty())
            GTEST_SKIP() << why;
        if (!manager.Start(server.Display()))
            GTEST_SKIP() << "no window manager: " << manager.Reason();
        folder = fs::temp_directory_path() / ("tobrin-desktop-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        stream = folder / "winmail.dat";
        WriteWholeFile(stream, SampleStream());
        environment = { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", server.Display() },
            { "XDG_RUNTIME_DIR", (folder / "run").string() },
            { "LSAN_OPTIONS",
                "print_suppressions=0:suppressions="
                    + WriteDbusLeakSuppressions((folder / "lsan.supp").string()) } };
    }
    void TearDown() override
    {
        program.reset();
        fs::remove_all(folder);
    }

    void Start(const ProcessEnvironment& extra = {})
    {
        ProcessEnvironment all = environment;
        all.insert(all.end(), extra.begin(), extra.end());
        program = std::make_unique<ChildProcess>(TOBRIN_PROGRAM, std::vector<std::string> { stream.string() },
            all, (folder / "stdout").string(), (folder / "stderr").string(), (folder / "out").string());
        ASSERT_TRUE(FindsWindow(MainTitle)) << program->Err();
        mainId = WindowId(MainTitle);
        ASSERT_FALSE(mainId.empty());
    }
    std::string Output(const std::string& command) { return CommandOutput(server.Display(), command); }
    // Waits for a shown window of the title. xdotool gives up at once when a
    // window it looks at goes away meanwhile (the one closed just before),
    // so it is asked again until the time is up.
    bool FindsWindow(const std::string& title, int timeoutMs = 10000)
    {
        return WaitFor(
            [&] { return XdotoolFindsWindow(server.Display(), "--sync --onlyvisible", title, 2000); },
            timeoutMs);
    }
    std::string WindowId(const std::string& title)
    {
        std::istringstream lines(Output("xdotool search --onlyvisible --name '^" + title + "$'"));
        std::string first;
        std::getline(lines, first);
        return first;
    }
    Geometry GeometryOf(const std::string& id)
    {
        Geometry g;
        std::istringstream lines(Output("xdotool getwindowgeometry --shell " + id));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }
    bool Xdotool(const std::string& arguments)
    {
        return RunProgram({ "sh", "-c", "xdotool " + arguments }, server.Display().c_str()) == 0;
    }
    // Clicks the client point of the main window.
    bool ClickAt(int x, int y, int repeat = 1)
    {
        // No --sync: a pointer already there would never report the move.
        return Xdotool("mousemove --window " + mainId + " " + std::to_string(x) + " " + std::to_string(y)
            + " sleep 0.15 click --repeat " + std::to_string(repeat) + " --delay 80 1");
    }
    bool HasFocus(const std::string& id)
    {
        return WaitFor([&] { return Output("xdotool getwindowfocus") == id + "\n"; }, 3000);
    }
    template <class Condition> bool WaitFor(Condition condition, int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The program's processor time so far, in milliseconds.
    long CpuMilliseconds(long pid)
    {
        std::istringstream stat(ReadWholeFile("/proc/" + std::to_string(pid) + "/stat"));
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::atol(field.c_str());
        return ticks * 1000 / sysconf(_SC_CLK_TCK);
    }
    // "Close" clicked: the program ends with 0.
    bool Closes()
    {
        if (!ClickAt(50, 93))
            return false;
        return program->Wait(10000) == 0;
    }

    XvfbServer server;
    WindowManager manager;
    fs::path folder;
    fs::path stream;
    ProcessEnvironment environment;
    std::unique_ptr<ChildProcess> program;
    std::string mainId;
};

// Minimized by the window manager, the window stays minimized and the idle
// program uses no processor time; restored, it is back where it was. It has
// the program's icon.
TEST_F(TobrinDesktopOnX, MinimizeAndRestore)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const Geometry before = GeometryOf(mainId);
    EXPECT_NE(Output("xprop -id " + mainId + " _NET_WM_ICON").find("Icon (48 x 48)"), std::string::npos);
    const long pid = std::atol(Output("xdotool getwindowpid " + mainId).c_str());
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(Xdotool("windowminimize --sync " + mainId));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long cpuBefore = CpuMilliseconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long idle = CpuMilliseconds(pid) - cpuBefore;
    EXPECT_LT(idle, 50) << "ms of processor time in 2 idle seconds";
    std::printf("[ figure ] processor time while minimized: %ld ms in 2000 ms\n", idle);
    EXPECT_NE(Output("xprop -id " + mainId + " WM_STATE").find("Iconic"), std::string::npos);

    ASSERT_TRUE(Xdotool("windowactivate --sync " + mainId));
    EXPECT_TRUE(WaitFor(
        [&] { return Output("xprop -id " + mainId + " WM_STATE").find("Normal") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(Output("xprop -id " + mainId + " WM_STATE").find("Normal"), std::string::npos);
    EXPECT_EQ(GeometryOf(mainId), before);
    EXPECT_TRUE(Closes());
}

// Opened four times, the about box stands at the same place each time, is a
// transient of the main window, has the keyboard focus, and Escape closes
// it.
TEST_F(TobrinDesktopOnX, AboutOpensAtTheSamePlaceWithTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<Geometry> places;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        ASSERT_TRUE(ClickAt(50, 168)); // About
        ASSERT_TRUE(FindsWindow(AboutTitle, 5000));
        const std::string about = WindowId(AboutTitle);
        ASSERT_FALSE(about.empty());
        EXPECT_TRUE(HasFocus(about)) << "focus is on " << Output("xdotool getwindowfocus");
        std::ostringstream hex;
        hex << "0x" << std::hex << std::stoul(mainId);
        EXPECT_NE(Output("xprop -id " + about + " WM_TRANSIENT_FOR").find(hex.str()), std::string::npos)
            << Output("xprop -id " + about + " WM_TRANSIENT_FOR");
        places.push_back(GeometryOf(about));
        ASSERT_TRUE(Xdotool("key Escape"));
        ASSERT_TRUE(WaitFor([&] { return WindowId(AboutTitle).empty(); })) << "Escape left the box open";
    }
    for (const Geometry& place : places)
        EXPECT_EQ(place, places.front());
    EXPECT_TRUE(Closes());
}

// "Extract As" starts the desktop's chooser attached to the main window:
// it names the window's X11 id, so the chooser stays above the window and
// opens centred on it. (The chooser is a stand-in that notes its
// arguments: zenity's own file selection does not pass the attachment on
// to its window here.)
TEST_F(TobrinDesktopOnX, ChooserIsAttachedToTheWindow)
{
    const int row = FirstRowCentre(stream);
    ASSERT_GT(row, 0);
    fs::create_directories(folder / "bin");
    WriteWholeFile(folder / "bin" / "zenity",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "asked.part").string() + "'\nmv '"
            + (folder / "asked.part").string() + "' '" + (folder / "asked").string() + "'\nexit 1\n");
    fs::permissions(folder / "bin" / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(Start({ { "PATH", (folder / "bin").string() + ":" + (path ? path : "") },
        { "TOBRIN_FILE_CHOOSER", "zenity" } }));
    ASSERT_TRUE(ClickAt(150, row));
    ASSERT_TRUE(ClickAt(50, 58)); // Extract As
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "asked"); })) << "no chooser was started";
    EXPECT_NE(ReadWholeFile(folder / "asked").find("--attach=" + mainId + "\n"), std::string::npos)
        << ReadWholeFile(folder / "asked");
    EXPECT_TRUE(Closes());
}

// Control+M opens the message's body in a window of its own, over the
// main one and with the focus; Control+S there writes the whole message
// where the chooser says, and Escape closes the window.
TEST_F(TobrinDesktopOnX, MessageWindowOpensAndSavesTheMessage)
{
    WriteWholeFile(stream,
        TnefWriter()
            .MessageHeader(1252, "IPM.Note")
            .Sender("Ann Smith", "SMTP:ann@example.com")
            .MessageText(TnefWriter::Subject, "Plans")
            .MessageText(TnefWriter::Body, "Dear all, the minutes follow.")
            .File("alpha.txt", "first attachment\n")
            .Bytes());
    const fs::path saved = folder / "saved.eml";
    fs::create_directories(folder / "bin");
    WriteWholeFile(folder / "bin" / "zenity", "#!/bin/sh\nprintf '%s\\n' '" + saved.string() + "'\n");
    fs::permissions(folder / "bin" / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(Start({ { "PATH", (folder / "bin").string() + ":" + (path ? path : "") },
        { "TOBRIN_FILE_CHOOSER", "zenity" } }));
    ASSERT_TRUE(HasFocus(mainId));
    ASSERT_TRUE(Xdotool("key ctrl+m"));
    ASSERT_TRUE(FindsWindow("Plans - Message", 5000));
    const std::string message = WindowId("Plans - Message");
    EXPECT_TRUE(HasFocus(message));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) && fs::file_size(saved) > 0; })) << program->Err();
    ParsedMessage parsed;
    ASSERT_TRUE(
        WaitFor([&] { return ParseMessage(ReadWholeFile(saved), parsed) && !parsed.subject.empty(); }));
    EXPECT_EQ(parsed.subject, "Plans");
    const std::vector<const MimeNode*> leaves = Leaves(parsed.body);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(Unix(leaves[0]->content), "Dear all, the minutes follow.");
    EXPECT_EQ(leaves[1]->fileName, "alpha.txt");
    ASSERT_TRUE(Xdotool("key Escape"));
    ASSERT_TRUE(WaitFor([&] { return WindowId("Plans - Message").empty(); })) << "Escape left it open";
    EXPECT_TRUE(Closes());
}

#ifdef PORTAL_SERVICE_PROGRAM
// With a desktop portal on the session bus, "Extract As" asks it: the
// chooser names the main window (in hexadecimal, as the portal spells it),
// proposes the attachment's name in the current folder, and the attachment
// is written where the portal's answer says.
TEST_F(TobrinDesktopOnX, ThePortalsChoiceIsWhereTheAttachmentLands)
{
    const int row = FirstRowCentre(stream);
    ASSERT_GT(row, 0);
    fs::create_directories(folder / "bus");
    PrivateSessionBus bus;
    if (!bus.Start((folder / "bus").string()))
        GTEST_SKIP() << bus.Reason();
    LineProcess portal;
    std::string ready;
    {
        ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
        ASSERT_TRUE(portal.Start({ PORTAL_SERVICE_PROGRAM, (folder / "portal.log").string(), "choose",
                                     "file://" + (folder / "picked%20one.txt").string() },
            (folder / "portal.err").string(), ready));
    }
    ASSERT_EQ(ready, "ready");
    ASSERT_NO_FATAL_FAILURE(Start({ { "DBUS_SESSION_BUS_ADDRESS", bus.Address() } }));
    ASSERT_TRUE(ClickAt(150, row));
    ASSERT_TRUE(ClickAt(50, 58)); // Extract As
    ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(folder / "picked one.txt") == "first attachment\n"; }))
        << "nothing written where the portal chose; it was asked:\n"
        << ReadWholeFile(folder / "portal.log");
    std::ostringstream parent;
    parent << "parent_window x11:" << std::hex << std::stoull(mainId) << "\n";
    const std::string asked = ReadWholeFile(folder / "portal.log");
    EXPECT_NE(asked.find(parent.str()), std::string::npos) << asked;
    EXPECT_NE(asked.find("current_folder=" + (folder / "out").string() + "\\0\ncurrent_name=alpha.txt\n"),
        std::string::npos)
        << asked;
    EXPECT_TRUE(Closes());
}
#endif

// With neither a portal nor a chooser program, "Extract As" opens the
// chooser made of the framework's own controls; a name typed there is where
// the attachment lands.
TEST_F(TobrinDesktopOnX, TheBuiltInChooserTakesATypedName)
{
    const int row = FirstRowCentre(stream);
    ASSERT_GT(row, 0);
    fs::create_directories(folder / "bin");
    ASSERT_NO_FATAL_FAILURE(
        Start({ { "PATH", (folder / "bin").string() }, { "DBUS_SESSION_BUS_ADDRESS", "" } }));
    ASSERT_TRUE(ClickAt(150, row));
    ASSERT_TRUE(ClickAt(50, 58)); // Extract As
    // Backtick and quote matched as any character: the pattern passes a shell.
    const std::string title = "Extract .alpha.txt. As";
    ASSERT_TRUE(FindsWindow(title)) << program->Err();
    const std::string chooser = WindowId(title);
    ASSERT_TRUE(HasFocus(chooser));
    ASSERT_TRUE(Xdotool("type --delay 30 'typed name.txt'"));
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(WaitFor([&] {
        return ReadWholeFile(folder / "out" / "typed name.txt") == "first attachment\n";
    })) << "nothing written under the typed name";
    EXPECT_FALSE(fs::exists(folder / "out" / "alpha.txt"));
    EXPECT_TRUE(Closes());
}

// A double click on a row hands the attachment, saved in a private folder,
// to xdg-open (a stand-in that notes what it was given).
TEST_F(TobrinDesktopOnX, DoubleClickOpensTheAttachment)
{
    const int row = FirstRowCentre(stream);
    ASSERT_GT(row, 0);
    fs::create_directories(folder / "bin");
    WriteWholeFile(folder / "bin" / "xdg-open",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "opened.part").string() + "'\nmv '"
            + (folder / "opened.part").string() + "' '" + (folder / "opened").string() + "'\n");
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(Start({ { "PATH", (folder / "bin").string() + ":" + (path ? path : "") } }));
    ASSERT_TRUE(ClickAt(150, row, 2));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "opened"); })) << "xdg-open was not started";
    std::string opened = ReadWholeFile(folder / "opened");
    ASSERT_FALSE(opened.empty());
    opened.pop_back();
    const fs::path file = opened;
    EXPECT_EQ(file.filename(), "alpha.txt");
    EXPECT_EQ(file.parent_path().parent_path(), folder / "run");
    EXPECT_EQ(ReadWholeFile(file), "first attachment\n");
    EXPECT_EQ(
        fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Closes());
    EXPECT_FALSE(fs::exists(file.parent_path())) << "the private folder outlived the program";
}

// ---- Dragged out ------------------------------------------------------------

struct DragCase {
    const char* what;
    const char* mode; // the stand-in target's
};

void PrintTo(const DragCase& drag, std::ostream* out) { *out << drag.what; }

class TobrinDragOnX : public TobrinDesktopOnX, public ::testing::WithParamInterface<DragCase> { };

// A row pressed, dragged past the window's edge and let go over a drop
// target that takes files arrives there whole: as the URI of its copy in
// the private folder, or saved by the program where the target says
// (XdndDirectSave0).
TEST_P(TobrinDragOnX, ARowDroppedOnATargetArrivesWhole)
{
    const int row = FirstRowCentre(stream);
    ASSERT_GT(row, 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::create_directories(folder / "saved");
    const fs::path log = folder / "target.log";
    LineProcess target;
    std::string ready;
    ASSERT_TRUE(target.Start(
        { XDND_TARGET_PROGRAM, server.Display(), log.string(), GetParam().mode, (folder / "saved").string() },
        (folder / "target.err").string(), ready))
        << ReadWholeFile(folder / "target.err");
    int targetX = 0, targetY = 0;
    ASSERT_EQ(std::sscanf(ready.c_str(), "ready %d %d", &targetX, &targetY), 2) << ready;
    const std::string x = std::to_string(targetX + 60), y = std::to_string(targetY + 60);
    const std::string rowY = std::to_string(row);
    ASSERT_TRUE(Xdotool("mousemove --window " + mainId + " 150 " + rowY + " sleep 0.2 mousedown 1 sleep 0.2"
        + " mousemove --window " + mainId + " 250 " + rowY + " sleep 0.2 mousemove --window " + mainId
        + " 520 " + rowY + " sleep 0.4 mousemove " + x + " " + y + " sleep 0.3 mousemove " + x + " "
        + std::to_string(targetY + 70) + " sleep 0.4 mouseup 1"));
    const auto finished = [&] {
        const std::string text = ReadWholeFile(log);
        return text.find("uri-list") != std::string::npos || text.find("direct") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(finished, 5000)) << ReadWholeFile(log) << program->Err();
    const std::string text = ReadWholeFile(log);
    EXPECT_EQ(text.rfind("enter text/uri-list XdndDirectSave0\n", 0), 0u) << text;
    if (std::string(GetParam().mode) == "save") {
        EXPECT_NE(text.find("drop\ndirect alpha.txt S\n"), std::string::npos) << text;
        EXPECT_EQ(ReadWholeFile(folder / "saved" / "alpha.txt"), "first attachment\n");
    } else {
        const std::string prefix = "drop\nuri-list file://";
        const std::size_t at = text.find(prefix);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string uri = text.substr(at + prefix.size(), text.find('|', at) - at - prefix.size());
        const fs::path file = uri;
        EXPECT_EQ(file.filename(), "alpha.txt") << text;
        EXPECT_EQ(file.parent_path().parent_path(), folder / "run") << "not the private folder: " << text;
        EXPECT_EQ(ReadWholeFile(file), "first attachment\n");
    }
    // The program goes on taking clicks.
    EXPECT_TRUE(Closes()) << program->Err();
}

INSTANTIATE_TEST_SUITE_P(Targets, TobrinDragOnX,
    ::testing::Values(DragCase { "UriList", "uri" }, DragCase { "DirectSave", "save" }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

#ifdef ORVANE_DIALOG_PROGRAM
// Closed with Tab and Space, again and again, orvane-dialog always ends
// with its own exit status and nothing on its error stream: no X error ends
// it, and the window system shuts down once.
TEST_F(TobrinDesktopOnX, DialogClosedByKeysEndsCleanlyEveryTime)
{
    constexpr int Runs = 20;
    const std::string form = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/form.desc";
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ChildProcess dialog(ORVANE_DIALOG_PROGRAM, { form }, environment, (folder / "dialog.out").string(),
            (folder / "dialog.err").string());
        ASSERT_TRUE(FindsWindow("A small form"));
        const std::string id = WindowId("A small form");
        ASSERT_TRUE(HasFocus(id));
        ASSERT_TRUE(Xdotool("key Tab space"));
        EXPECT_EQ(dialog.Wait(10000), 1) << dialog.Err();
        EXPECT_EQ(dialog.Err(), "");
    }
}
#endif

} // namespace
