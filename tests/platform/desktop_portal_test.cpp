// The desktop portal's file chooser against a stand-in portal on a private
// session bus, and the order in which the choosers are tried.

#include "platform/desktop_portal.h"
#include "platform/file_chooser.h"

#include "tests/support/session_bus.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int ShortReplyTimeoutMs = 400;

int pumped = 0;
void CountPump(void*) { ++pumped; }

// A private bus with the stand-in portal on it, zenity and kdialog stand-ins
// on an otherwise empty PATH, and no chooser forced.
class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tobrin-portal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        if (!bus.Start(folder.string()))
            GTEST_SKIP() << bus.Reason();
        Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
        Set("TOBRIN_FILE_CHOOSER", nullptr);
        fs::create_directories(folder / "bin");
        Set("PATH", (folder / "bin").c_str());
        SetPortalReplyTimeout(ShortReplyTimeoutMs);
        pumped = 0;
    }
    void TearDown() override
    {
        SetPortalReplyTimeout(0);
        portal.Stop();
        bus.Stop();
        environment.clear();
        fs::remove_all(folder);
    }

    void Set(const char* name, const char* value)
    {
        environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }

    void StartPortal(const std::string& mode, const std::string& uri = "")
    {
        portal.Stop();
        fs::remove(Log());
        std::string line;
        ASSERT_TRUE(portal.Start(
            { PORTAL_SERVICE_PROGRAM, Log().string(), mode, uri }, (folder / "portal.err").string(), line))
            << ReadWholeFile(folder / "portal.err");
        ASSERT_EQ(line, "ready");
    }

    // A chooser program that answers `answer` and notes that it ran.
    void InstallProgram(const std::string& name, const std::string& answer)
    {
        const fs::path program = folder / "bin" / name;
        WriteWholeFile(program,
            "#!/bin/sh\necho ran >> '" + (folder / (name + ".ran")).string() + "'\nprintf '" + answer
                + "\\n'\nexit 0\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    bool Ran(const std::string& name) { return fs::exists(folder / (name + ".ran")); }

    fs::path Log() const { return folder / "portal.log"; }
    // What the portal was asked, its request token made constant.
    std::string Asked() const
    {
        return std::regex_replace(
            ReadWholeFile(Log()), std::regex("handle_token=tobrin_[0-9]+_[0-9]+\n"), "handle_token=TOKEN\n");
    }

    fs::path folder;
    PrivateSessionBus bus;
    LineProcess portal;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

// Saving: the method, the parent window in the portal's spelling, the title
// (an invalid UTF-8 byte sent as the character the framework shows), the
// proposed name and folder, and the type list as the one filter, chosen.
TEST_F(PortalTest, SaveFileSendsWhatTheDialogProposesAndAnswersTheChosenPath)
{
    ASSERT_NO_FATAL_FAILURE(StartPortal("choose", "file:///tmp/chosen%20n%C3%A4me.txt"));
    FileChooserRequest request;
    request.title = "Extract `caf\xE9.txt' As";
    request.save = true;
    request.patterns = { "*.doc", "*.txt" };
    request.filterName = "Documents";
    request.parentWindow = 0x400002;
    std::string chosen;
    EXPECT_EQ(
        RunPortalChooser(request, "/srv/out dir/a b.txt", chosen, CountPump, nullptr), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/tmp/chosen n\xC3\xA4me.txt");
    EXPECT_GT(pumped, 0) << "the caller's windows were not kept alive while the portal was open";
    EXPECT_EQ(Asked(),
        "method SaveFile\n"
        "parent_window x11:400002\n"
        "title Extract `caf\xC3\xA9.txt' As\n"
        "current_filter=(Documents, [(0, *.doc), (0, *.txt)])\n"
        "current_folder=/srv/out dir\\0\n"
        "current_name=a b.txt\n"
        "filters=[(Documents, [(0, *.doc), (0, *.txt)])]\n"
        "handle_token=TOKEN\n"
        "modal=true\n");
}

// Opening: no parent, no patterns and no proposed name; the folder still.
TEST_F(PortalTest, OpenFileSendsTheFolderOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartPortal("choose", "file://localhost/srv/in.dat"));
    FileChooserRequest request;
    request.title = "Open";
    std::string chosen;
    EXPECT_EQ(RunPortalChooser(request, "/srv/winmail.dat", chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/srv/in.dat");
    EXPECT_EQ(Asked(),
        "method OpenFile\n"
        "parent_window \n"
        "title Open\n"
        "current_folder=/srv\\0\n"
        "handle_token=TOKEN\n"
        "modal=true\n");
}

// A folder: OpenFile with the directory option, starting in the folder
// itself; no name, no filter, never SaveFile.
TEST_F(PortalTest, FolderIsOpenedWithTheDirectoryOption)
{
    ASSERT_NO_FATAL_FAILURE(StartPortal("choose", "file:///srv/picked%20out"));
    FileChooserRequest request;
    request.title = "Extract All";
    request.folder = true;
    request.save = true;
    request.patterns = { "*.dat" };
    std::string chosen;
    EXPECT_EQ(RunPortalChooser(request, "/srv/out", chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/srv/picked out");
    EXPECT_EQ(Asked(),
        "method OpenFile\n"
        "parent_window \n"
        "title Extract All\n"
        "current_folder=/srv/out\\0\n"
        "directory=true\n"
        "handle_token=TOKEN\n"
        "modal=true\n");
}

// How each way the portal ends a request comes back. Those that leave no
// chooser shown (no answer in time, a refusal) let the next chooser run.
TEST_F(PortalTest, EachWayThePortalEndsARequest)
{
    struct Case {
        const char* mode;
        const char* uri;
        ChooserResult result;
    };
    const Case cases[] = {
        { "cancel", "", ChooserResult::Cancelled },
        { "end", "", ChooserResult::Failed },
        { "choose", "https://example.org/a.txt", ChooserResult::Failed },
        { "choose", "file://elsewhere/a.txt", ChooserResult::Failed },
        { "vanish", "", ChooserResult::Failed },
        { "refuse", "", ChooserResult::NotInstalled },
        { "silent", "", ChooserResult::NotInstalled },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.uri);
        ASSERT_NO_FATAL_FAILURE(StartPortal(c.mode, c.uri));
        FileChooserRequest request;
        request.save = true;
        std::string chosen = "unchanged";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunPortalChooser(request, "/srv/a.txt", chosen), c.result);
        EXPECT_EQ(chosen, "unchanged");
        EXPECT_NE(Asked().find("method SaveFile\n"), std::string::npos);
        if (std::string(c.mode) == "silent") {
            EXPECT_GE(
                std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ShortReplyTimeoutMs));
        }
    }
}

TEST_F(PortalTest, NoPortalOnTheBusAndNoBusAtAll)
{
    FileChooserRequest request;
    std::string chosen;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunPortalChooser(request, "/srv/a.txt", chosen), ChooserResult::NotInstalled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ShortReplyTimeoutMs))
        << "an absent portal was waited for";

    Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    Set("XDG_RUNTIME_DIR", folder.c_str());
    EXPECT_EQ(RunPortalChooser(request, "/srv/a.txt", chosen), ChooserResult::NotInstalled);
}

// The portal first, then zenity, then kdialog; a portal that does not answer
// in time is passed over. A bare proposed name is proposed in the current
// folder to whichever runs.
TEST_F(PortalTest, ChoosersAreTriedInOrder)
{
    InstallProgram("zenity", "/from/zenity");
    InstallProgram("kdialog", "/from/kdialog");
    FileChooserRequest request;
    request.save = true;
    request.proposedName = "a.txt";
    std::string chosen;

    ASSERT_NO_FATAL_FAILURE(StartPortal("choose", "file:///from/portal"));
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/from/portal");
    EXPECT_NE(Asked().find("current_folder=" + fs::current_path().string() + "\\0\ncurrent_name=a.txt\n"),
        std::string::npos)
        << Asked();
    EXPECT_FALSE(Ran("zenity"));

    ASSERT_NO_FATAL_FAILURE(StartPortal("silent"));
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/from/zenity");

    fs::remove(folder / "bin" / "zenity");
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::Chosen);
    EXPECT_EQ(chosen, "/from/kdialog");

    fs::remove(folder / "bin" / "kdialog");
    chosen = "unchanged";
    EXPECT_EQ(RunFileChooser(request, chosen), ChooserResult::NotInstalled);
    EXPECT_EQ(chosen, "unchanged");
}

// TOBRIN_FILE_CHOOSER names the only chooser tried; "builtin" leaves every
// platform chooser out, and an unknown name keeps the usual order.
TEST_F(PortalTest, TheEnvironmentForcesOneChooser)
{
    InstallProgram("zenity", "/from/zenity");
    InstallProgram("kdialog", "/from/kdialog");
    ASSERT_NO_FATAL_FAILURE(StartPortal("silent"));
    struct Case {
        const char* forced;
        ChooserResult result;
        const char* chosen;
        bool portalAsked;
    };
    const Case cases[] = {
        { "kdialog", ChooserResult::Chosen, "/from/kdialog", false },
        { "zenity", ChooserResult::Chosen, "/from/zenity", false },
        { "portal", ChooserResult::NotInstalled, "", true },
        { "builtin", ChooserResult::NotInstalled, "", false },
        { "gtk", ChooserResult::Chosen, "/from/zenity", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced);
        fs::remove(Log());
        ScopedEnvironment forced("TOBRIN_FILE_CHOOSER", c.forced);
        FileChooserRequest request;
        std::string chosen;
        EXPECT_EQ(RunFileChooser(request, chosen), c.result);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(fs::exists(Log()), c.portalAsked);
    }

    const std::vector<ChooserKind> usual
        = { ChooserKind::Portal, ChooserKind::Zenity, ChooserKind::Kdialog, ChooserKind::Builtin };
    EXPECT_EQ(ChooserOrder(), usual);
    ScopedEnvironment forced("TOBRIN_FILE_CHOOSER", "builtin");
    EXPECT_EQ(ChooserOrder(), std::vector<ChooserKind> { ChooserKind::Builtin });
}

TEST(FileUri, PathOfFileUri)
{
    const std::pair<const char*, const char*> cases[] = {
        { "file:///a/b%20c.txt", "/a/b c.txt" },
        { "file://localhost/a", "/a" },
        { "FILE:///a", "/a" },
        { "file:///%C3%A9%2f", "/\xC3\xA9/" },
        { "file://host/a", "" },
        { "https://example.org/a", "" },
        { "file:/a", "" },
        { "file://", "" },
        { "file:///a%2", "" },
        { "file:///a%zz", "" },
        { "file:///a%00b", "" },
        { "file:///a#b", "" },
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(PathOfFileUri(uri), path) << uri;
    EXPECT_EQ(PathOfFileUri(std::string("file:///a\0b", 11)), "");
}

} // namespace
