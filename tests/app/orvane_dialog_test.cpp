// The orvane-dialog program as a separate process: files that cannot be
// opened or read give exit code 2 and one line naming the file and the line
// where reading stopped; on an X server of the test's own, the example
// dialogs are clicked with xdotool: OK prints the values and exits 0, Cancel
// exits 1 with nothing printed, a dialog button's nested dialog runs and
// closes, the yes/no and choice examples print their check boxes, a text
// typed into the field example is printed, the settings example prints the
// controls of both its tabs and the assistant its choices after Finish
// (nothing after Cancel), and the board example its controls after one of
// its column borders was dragged. The X server checks skip, saying why,
// without Xvfb or xdotool.

#include "graphics/font.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef ORVANE_DIALOG_PROGRAM
#error "ORVANE_DIALOG_PROGRAM names the program under test"
#endif

namespace {

std::string TempPath(const std::string& name)
{
    return "/tmp/tobrin-orvane-dialog-" + std::to_string(getpid()) + "-" + name;
}

// A started orvane-dialog whose output goes to files.
class DialogProcess : public ChildProcess {
public:
    DialogProcess(const std::vector<std::string>& arguments, const ProcessEnvironment& environment)
        : ChildProcess(ORVANE_DIALOG_PROGRAM, arguments, environment, TempPath("stdout"), TempPath("stderr"))
    {
    }
};

const ProcessEnvironment Headless = { { "SDL_VIDEODRIVER", "dummy" } };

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
    WriteWholeFile(path, c.text);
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
    [](const ::testing::TestParamInfo<BadFileCase>& testInfo) {
        std::string name;
        for (const char* p = testInfo.param.what; *p; ++p)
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
        if (const std::string why = StartServerForPrograms(server); !why.empty())
            GTEST_SKIP() << why;
        environment = { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", server.Display() },
            { "LSAN_OPTIONS", "suppressions=" + WriteDbusLeakSuppressions(TempPath("lsan.supp")) } };
    }
    void TearDown() override { std::remove(TempPath("lsan.supp").c_str()); }

    // Waits until a shown window has the title (a whole-title pattern).
    bool WaitForWindow(const std::string& title)
    {
        return XdotoolFindsWindow(server.Display(), "--sync --onlyvisible", title, 10000);
    }
    bool WindowShown(const std::string& title)
    {
        return XdotoolFindsWindow(server.Display(), "--onlyvisible", title, 5000);
    }
    // Without a window manager a window stands where the description puts
    // it: screen positions are the dialog's X, Y plus the child's.
    bool ClickAt(int x, int y) { return XdotoolClickAt(server.Display(), x, y); }

    XvfbServer server;
    ProcessEnvironment environment;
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

// The examples that ask a yes/no and a choice with check boxes.
TEST_F(OrvaneDialogOnX, YesNoPrintsTheCheckBoxTicked)
{
    DialogProcess program({ Example("yesno.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A question")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 10 + 3, 100 + 58 + 10)); // the check box's square
    EXPECT_TRUE(ClickAt(100 + 120 + 20, 100 + 94 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Replace 1\nOkay 0\nCancel 0\n");
}

TEST_F(OrvaneDialogOnX, ChoicePrintsEveryCheckBox)
{
    DialogProcess program({ Example("choice.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A choice")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 20 + 40, 100 + 84 + 10)); // "Pictures", on its title
    EXPECT_TRUE(ClickAt(100 + 120 + 20, 100 + 154 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Documents 1\nPictures 1\nOthers 0\nOkay 0\nCancel 0\n");
}

// A shell script asking for a line of text: a triple click selects the
// prefilled text, typing replaces it, OK prints it as the Name line.
TEST_F(OrvaneDialogOnX, FieldExamplePrintsTheTypedText)
{
    DialogProcess program({ Example("field.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Your name")) << program.Err();
    const std::string x = std::to_string(100 + 10 + 40), y = std::to_string(100 + 44 + 12);
    const std::string display = server.Display();
    const std::vector<std::string> tripleClick
        = { "xdotool", "mousemove", "--sync", x, y, "click", "--repeat", "3", "--delay", "40", "1" };
    ASSERT_EQ(RunProgram(tripleClick, display.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(RunProgram({ "xdotool", "type", "--delay", "20", "Ada Lovelace" }, display.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(ClickAt(100 + 150 + 20, 100 + 94 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Name Ada Lovelace\nOkay 0\nCancel 0\n");
}

// The settings dialog's second tab; its place follows from the labels'
// widths in the program's font.
TEST_F(OrvaneDialogOnX, SettingsPrintTheControlsOfBothTabs)
{
    const CFont font;
    const int first = font.TextWidth("General", 7) + 16;
    const int second = font.TextWidth("Extracting", 10) + 16;
    DialogProcess program({ Example("settings.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Settings")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 10 + 5 + 2 + first + 5 + second / 2, 100 + 10 + 8)); // "Extracting"
    EXPECT_TRUE(ClickAt(100 + 20 + 3, 100 + 75 + 10)); // "Replace", on the second tab's page
    EXPECT_TRUE(ClickAt(100 + 180 + 20, 100 + 222 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "OpenLast 1\nEmbedded 0\nReplace 1\nAskFolder 1\nOkay 0\nCancel 0\n");
}

// The assistant's buttons stand along its bottom: Next at 200, Cancel at 300.
TEST_F(OrvaneDialogOnX, AssistantFinishesAfterThreeSteps)
{
    DialogProcess program({ Example("assistant.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("An assistant")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 200 + 40, 100 + 227 + 11)); // Next
    EXPECT_TRUE(ClickAt(100 + 20 + 3, 100 + 100 + 10)); // "Replace", on the second page
    EXPECT_TRUE(ClickAt(100 + 200 + 40, 100 + 227 + 11)); // Next
    // A click on the last page's empty area ends nothing (and moves the
    // pointer, which xdotool needs before it clicks at the same place again).
    EXPECT_TRUE(ClickAt(100 + 200, 100 + 150));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(program.IsRunning());
    EXPECT_TRUE(ClickAt(100 + 200 + 40, 100 + 227 + 11)); // Finish
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Documents 1\nPictures 0\nReplace 1\n");
}

TEST_F(OrvaneDialogOnX, AssistantCancelExitsOneWithoutValues)
{
    DialogProcess program({ Example("assistant.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("An assistant")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 200 + 40, 100 + 227 + 11)); // Next
    EXPECT_TRUE(ClickAt(100 + 300 + 40, 100 + 227 + 11)); // Cancel
    EXPECT_EQ(program.Wait(), 1) << program.Err();
    EXPECT_EQ(program.Out(), "");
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
    WriteWholeFile(path, "NumLines 00000099\n" + ReadWholeFile(Example("form.desc")));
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

TEST_F(OrvaneDialogOnX, ListBoxPrintsTheItemChosen)
{
    DialogProcess program({ Example("list.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Pick a fruit")) << program.Err();
    // The fifth row of 15-pixel lines inside the list's 2-pixel edge.
    EXPECT_TRUE(ClickAt(100 + 10 + 30, 100 + 32 + 2 + 4 * 15 + 7));
    EXPECT_TRUE(ClickAt(100 + 90 + 20, 100 + 166 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Fruit cherry\nOkay 0\nCancel 0\n");
}

TEST_F(OrvaneDialogOnX, DropBoxesPrintTheItemAndTheMapValue)
{
    DialogProcess program({ Example("drop-down.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Choose a size")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 110 + 20, 100 + 114 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Colour red\nPaper a4\nOkay 0\nCancel 0\n");
}

// The menu bar: File, Quit (a menu item) cancels; OK prints the dialog's
// own controls.
TEST_F(OrvaneDialogOnX, MenuBarQuitCancelsAndOkPrintsTheValues)
{
    DialogProcess quitting({ Example("menu-bar.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Menus")) << quitting.Err();
    EXPECT_TRUE(ClickAt(120 + 4 + 30, 100 + 4 + 11)); // File
    EXPECT_TRUE(ClickAt(120 + 4 + 2 + 55, 100 + 4 + 22 + 82 + 10)); // Quit, in the File menu
    EXPECT_EQ(quitting.Wait(), 1) << quitting.Err();
    EXPECT_EQ(quitting.Out(), "");

    DialogProcess confirming({ Example("menu-bar.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("Menus")) << confirming.Err();
    EXPECT_TRUE(ClickAt(120 + 10 + 3, 100 + 120 + 10)); // "Keep the window on top"
    EXPECT_TRUE(ClickAt(120 + 270 + 40, 100 + 164 + 13)); // OK
    EXPECT_EQ(confirming.Wait(), 0) << confirming.Err();
    EXPECT_EQ(confirming.Out(), "OnTop 1\nOkay 0\n");
}

TEST_F(OrvaneDialogOnX, LongFormScrollsAndPrintsTheValuesOfItsChildren)
{
    DialogProcess program({ Example("long-form.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A long form")) << program.Err();
    EXPECT_TRUE(ClickAt(100 + 10 + 20, 100 + 10 + 60 + 10)); // "Keep a copy", near the top
    // Six notches down scroll 6 x 3 lines of 15 pixels: "Tell me when
    // done" (slate row 330) then stands at form row 60.
    ASSERT_EQ(RunProgram({ "xdotool", "mousemove", "--sync", "250", "200", "click", "--repeat", "6",
                             "--delay", "30", "5" },
                  server.Display().c_str()),
        0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(ClickAt(100 + 10 + 20, 100 + 10 + 60 + 10));
    EXPECT_TRUE(ClickAt(100 + 170 + 20, 100 + 222 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Copy 1\nNotify 1\nFolder Downloads\nOkay 0\nCancel 0\n");
}

// The board example: the border between its first two columns dragged
// 50 pixels right widens the Bold toggle, which then takes a click beyond
// its first right edge.
TEST_F(OrvaneDialogOnX, BoardPrintsItsControlsAfterABorderDrag)
{
    DialogProcess program({ Example("board.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A board of controls")) << program.Err();
    const std::string y = std::to_string(100 + 60);
    ASSERT_EQ(RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(100 + 150), y, "mousedown", "1",
                             "mousemove", "--sync", std::to_string(100 + 175), y, "mousemove", "--sync",
                             std::to_string(100 + 200), y, "mouseup", "1" },
                  server.Display().c_str()),
        0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(ClickAt(100 + 21 + 119 + 20, 100 + 31 + 12)); // Bold, right of where it ended
    EXPECT_TRUE(ClickAt(100 + 260 + 20, 100 + 180 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Bold 1\nName Ada\nNotify 0\nColour green\nPaper a4\nOkay 0\nCancel 0\n");
}

} // namespace
