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
//
// Recording and replay: --record refuses an existing file or link; a
// hand-written recording replayed without any display gives the values a
// person would have got, or exit 2 naming where it did not fit; sessions
// clicked on the X server and recorded give the same values when replayed
// without a display. --format writes every example, and the extractor's own
// dialog, as a fixed point.

#include "app/extractor_dialog.h"
#include "graphics/font.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

// An orvane-dialog that finds no display at all: no X server, no Wayland,
// no driver named.
class NoDisplayProcess : public ChildProcess {
public:
    explicit NoDisplayProcess(const std::vector<std::string>& arguments)
        : ChildProcess("/usr/bin/env", WithoutDisplay(arguments), {}, TempPath("stdout"), TempPath("stderr"))
    {
    }

private:
    static std::vector<std::string> WithoutDisplay(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all
            = { "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", ORVANE_DIALOG_PROGRAM };
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }
};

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
    // Shown or formatted.
    for (const std::vector<std::string>& arguments :
        { std::vector<std::string> { path }, std::vector<std::string> { "--format", path } }) {
        SCOPED_TRACE(arguments.front());
        DialogProcess program(arguments, Headless);
        EXPECT_EQ(program.Wait(), 2);
        const std::string err = program.Err();
        EXPECT_EQ(err.rfind(path + ": line " + std::to_string(c.line) + ": ", 0), 0u) << err;
        // One line.
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_TRUE(program.Out().empty());
    }
    std::remove(path.c_str());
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
    const std::string form = Example("form.desc");
    const std::string recording = TempPath("never-made.rec");
    const std::vector<std::vector<std::string>> wrong = {
        {},
        { form, Example("nested.desc") },
        { "--record", recording },
        { "--replay", form },
        { "--fast", form },
        { "--record", recording, "--replay", form, form },
        { "--format", "--record", recording, form },
        { "--format", "--replay", form, form },
        { "--record", "", form },
        { "--verbose", form },
        { "--format" },
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        DialogProcess program(arguments, Headless);
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_EQ(program.Err().rfind("usage: orvane-dialog", 0), 0u) << program.Err();
        EXPECT_TRUE(program.Out().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(recording));
}

TEST(OrvaneDialog, HelpSaysThatARecordingHoldsTypedTextInTheClear)
{
    DialogProcess program({ "--help" }, Headless);
    EXPECT_EQ(program.Wait(), 0);
    const std::string out = program.Out();
    for (const char* part : { "--record FILE", "--replay FILE", "--fast", "--format", "in the clear" })
        EXPECT_NE(out.find(part), std::string::npos) << part;
    EXPECT_EQ(program.Err(), "");
}

// ---- Formatting ---------------------------------------------------------------

// Formats the file, checks the header, and formats the result again: the
// same text.
void ExpectFormattingIsAFixedPoint(const std::string& path)
{
    DialogProcess first({ "--format", path }, Headless);
    ASSERT_EQ(first.Wait(), 0) << first.Err();
    const std::string formatted = first.Out();
    EXPECT_EQ(first.Err(), "");
    const long lines = long(std::count(formatted.begin(), formatted.end(), '\n'));
    char header[32];
    std::snprintf(header, sizeof header, "NumLines %08ld\n", lines);
    EXPECT_EQ(formatted.substr(0, 18), header);
    EXPECT_NE(formatted.find("\nDlgObjects\n"), std::string::npos);

    const std::string again = TempPath("formatted.desc");
    WriteWholeFile(again, formatted);
    DialogProcess second({ "--format", again }, Headless);
    EXPECT_EQ(second.Wait(), 0) << second.Err();
    std::remove(again.c_str());
    EXPECT_EQ(second.Out(), formatted);
}

TEST(OrvaneDialog, FormattingEveryExampleTwiceGivesTheSameText)
{
    std::vector<std::filesystem::path> examples;
    for (const auto& entry : std::filesystem::directory_iterator(Example("")))
        if (entry.path().extension() == ".desc")
            examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    ASSERT_GE(examples.size(), 12u);
    for (const std::filesystem::path& example : examples) {
        SCOPED_TRACE(example.filename().string());
        ExpectFormattingIsAFixedPoint(example.string());
    }
}

TEST(OrvaneDialog, FormattingTheExtractorsOwnDialogTwiceGivesTheSameText)
{
    const std::string path = TempPath("extractor.desc");
    WriteWholeFile(path, ExtractorDialog::EmbeddedDescription());
    ExpectFormattingIsAFixedPoint(path);
    std::remove(path.c_str());
}

// ---- Recording and replaying without a display ----------------------------

TEST(OrvaneDialog, RecordRefusesAnExistingFileOrSymbolicLink)
{
    const std::string existing = TempPath("existing.rec");
    const std::string toFile = TempPath("link-to-file.rec");
    const std::string dangling = TempPath("dangling.rec");
    const std::string nowhere = TempPath("nowhere.rec");
    WriteWholeFile(existing, "mine\n");
    std::remove(toFile.c_str());
    std::remove(dangling.c_str());
    std::remove(nowhere.c_str());
    ASSERT_EQ(symlink(existing.c_str(), toFile.c_str()), 0);
    ASSERT_EQ(symlink(nowhere.c_str(), dangling.c_str()), 0);
    const struct {
        const std::string& path;
        const char* reason;
    } cases[] = { { existing, "the file exists" }, { toFile, "it is a symbolic link" },
        { dangling, "it is a symbolic link" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DialogProcess program({ "--record", c.path, Example("form.desc") }, Headless);
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_EQ(program.Err(),
            c.path + ": cannot record: " + c.reason + "; a recording is only written to a new file\n");
        EXPECT_TRUE(program.Out().empty());
    }
    EXPECT_EQ(ReadWholeFile(existing), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    for (const std::string& path : { existing, toFile, dangling })
        std::remove(path.c_str());
}

// One recorded input event, as the window system would have given it.
struct RecordedInput {
    std::string screen;
    int device, type, x, y, button, key;
};

void AddClick(std::vector<RecordedInput>& inputs, const std::string& screen, int x, int y)
{
    inputs.push_back({ screen, 1, 2, x, y, 0, 0 }); // moved there
    inputs.push_back({ screen, 1, 0, x, y, 1, 0 }); // left button down
    inputs.push_back({ screen, 1, 1, x, y, 1, 0 }); // and up
}

// A recording of the inputs, pauseMs apart.
std::string RecordingText(const std::vector<RecordedInput>& inputs, int pauseMs = 0)
{
    constexpr long Start = 1700000000;
    std::string text = "RecordTime\n Seconds " + std::to_string(Start)
        + "\n uSeconds 0\n Sign 0\nReplayTime\n Seconds " + std::to_string(Start)
        + "\n uSeconds 0\n Sign 0\n";
    long at = 0;
    for (const RecordedInput& input : inputs) {
        at += pauseMs;
        text += "DiskEvent\n Time\n  Seconds " + std::to_string(Start + at / 1000) + "\n  uSeconds "
            + std::to_string(at % 1000 * 1000) + "\n  Sign 0\n Screen " + input.screen + "\n Event\n  Device "
            + std::to_string(input.device) + "\n  Type " + std::to_string(input.type) + "\n  X "
            + std::to_string(input.x) + "\n  Y " + std::to_string(input.y) + "\n  Button "
            + std::to_string(input.button) + "\n  Key " + std::to_string(input.key)
            + "\n  Modifier 0\n  Claimed 0\n  ID 0\n  IPCdata\n";
    }
    return text;
}

// The number of the line that holds the text (counting from 1).
long LineOf(const std::string& text, const std::string& line)
{
    const std::size_t at = text.find("\n" + line + "\n");
    return at == std::string::npos ? -1
                                   : long(std::count(text.begin(), text.begin() + long(at) + 1, '\n')) + 1;
}

const char* const FormTitle = "A small form";
const char* const NestedTitle = "A dialog with an About box";

// The form's "Tell me" toggle, OK and Cancel, in client coordinates.
std::vector<RecordedInput> FormSession(bool toggle, bool confirm)
{
    std::vector<RecordedInput> inputs;
    if (toggle)
        AddClick(inputs, FormTitle, 10 + 20, 90 + 10);
    AddClick(inputs, FormTitle, confirm ? 150 + 20 : 230 + 20, 134 + 10);
    return inputs;
}

struct ReplayCase {
    const char* what;
    const char* example;
    std::vector<RecordedInput> inputs;
    int pauseMs;
    bool isFast;
    const char* values;
    int code;
};

std::vector<RecordedInput> NestedSession()
{
    std::vector<RecordedInput> inputs;
    AddClick(inputs, NestedTitle, 10 + 20, 110 + 10); // About
    AddClick(inputs, "About", 85 + 20, 70 + 10); // its Okay closes it
    // Queued behind the closing release, the nested dialog never had it.
    inputs.push_back({ "About", 1, 2, 0, 0, 0, 0 });
    AddClick(inputs, NestedTitle, 120 + 20, 110 + 10); // OK
    return inputs;
}

TEST(OrvaneDialog, HandWrittenRecordingsReplayWithoutADisplay)
{
    const ReplayCase cases[] = {
        { "toggle and OK", "form.desc", FormSession(true, true), 0, true,
            "Level 40\nNotify 1\nOkay 0\nCancel 0\n", 0 },
        { "at the recorded pace", "form.desc", FormSession(true, true), 40, false,
            "Level 40\nNotify 1\nOkay 0\nCancel 0\n", 0 },
        { "Cancel", "form.desc", FormSession(true, false), 0, true, "", 1 },
        { "a nested dialog", "nested.desc", NestedSession(), 0, true, "Okay 0\nCancel 0\n", 0 },
    };
    const std::string path = TempPath("hand-written.rec");
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path, RecordingText(c.inputs, c.pauseMs));
        std::vector<std::string> arguments = { "--replay", path };
        if (c.isFast)
            arguments.push_back("--fast");
        arguments.push_back(Example(c.example));
        const auto started = std::chrono::steady_clock::now();
        NoDisplayProcess program(arguments);
        EXPECT_EQ(program.Wait(), c.code) << program.Err();
        EXPECT_EQ(program.Out(), c.values);
        EXPECT_EQ(program.Err(), "");
        // The recorded pauses are kept.
        const auto took = std::chrono::steady_clock::now() - started;
        if (!c.isFast) {
            EXPECT_GE(took, std::chrono::milliseconds(c.pauseMs * long(c.inputs.size())));
        }
    }
    std::remove(path.c_str());
}

TEST(OrvaneDialog, RecordingsThatDoNotFitTheDialogExitTwoSayingWhere)
{
    const std::string path = TempPath("unfit.rec");
    std::vector<RecordedInput> elsewhere = FormSession(true, true);
    elsewhere.insert(elsewhere.begin() + 3, { "Elsewhere", 0, 0, 0, 0, 0, 'a' });
    const std::string elsewhereText = RecordingText(elsewhere);
    std::vector<RecordedInput> toggleOnly;
    AddClick(toggleOnly, FormTitle, 10 + 20, 90 + 10);
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        { "ends before the dialog closed", RecordingText(toggleOnly),
            path + ": the recording ended before the dialog was closed\n" },
        { "names a screen that never opens", elsewhereText,
            path + ": line " + std::to_string(LineOf(elsewhereText, " Screen Elsewhere"))
                + ": no screen titled `Elsewhere' is open\n" },
        { "no recording", "X 100\nDlgTitle A small form\n", path + ": line 1: unknown keyword `X'\n" },
        { "a foreign line inside", "RecordTime\n Seconds 5\nDiskEvent\n Screen A\n Bogus\n",
            path + ": line 5: unknown keyword `Bogus'\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path, c.text);
        NoDisplayProcess program({ "--replay", path, "--fast", Example("form.desc") });
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_EQ(program.Err(), c.error);
        EXPECT_EQ(program.Out(), "");
    }
    std::remove(path.c_str());
    NoDisplayProcess missing({ "--replay", path, Example("form.desc") });
    EXPECT_EQ(missing.Wait(), 2);
    EXPECT_EQ(missing.Err().rfind(path + ": cannot be opened: ", 0), 0u) << missing.Err();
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
    EXPECT_TRUE(ClickAt(100 + 10 + 280, 100 + 58 + 8)); // the slide's track past its thumb: a page on
    EXPECT_TRUE(ClickAt(100 + 150 + 20, 100 + 134 + 10)); // OK
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(program.Out(), "Level 50\nNotify 1\nOkay 0\nCancel 0\n");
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

// The X server going away (a logout) ends a dialog promptly as Cancel would,
// with the session's recording written, so a script calling it goes on.
TEST_F(OrvaneDialogOnX, LostDisplayEndsWithOneAndTheRecordingWritten)
{
    const std::string recording = TempPath("lost-display.rec");
    std::remove(recording.c_str());
    DialogProcess program({ "--record", recording, Example("form.desc") }, environment);
    ASSERT_TRUE(WaitForWindow("A small form")) << program.Err();
    const auto before = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_EQ(program.Wait(5000), 1) << program.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(program.Err(), "orvane-dialog: the display was lost\n");
    EXPECT_EQ(program.Out(), "");
    EXPECT_EQ(ReadWholeFile(recording).rfind("NumLines ", 0), 0u);
    std::remove(recording.c_str());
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
    EXPECT_EQ(program.Out(), "Level 40\nNotify 0\nOkay 0\nCancel 0\n");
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
    EXPECT_EQ(program.Out(), "Copy 1\nLevel 25\nNotify 1\nFolder Downloads\nOkay 0\nCancel 0\n");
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
    EXPECT_EQ(
        program.Out(), "Bold 1\nName Ada\nNotify 0\nColour green\nLevel 40\nPaper a4\nOkay 0\nCancel 0\n");
}

// ---- Recorded on the X server, replayed without a display --------------------

// What a person does in a session: screen positions, as in the tests above.
struct SessionStep {
    enum Kind { Click, TripleClick, Type, WaitFor, WaitGone } kind;
    int x = 0;
    int y = 0;
    std::string text; // typed, or the title waited for
};

SessionStep ClickOn(int x, int y) { return { SessionStep::Click, x, y, {} }; }
SessionStep TripleClickOn(int x, int y) { return { SessionStep::TripleClick, x, y, {} }; }
SessionStep TypeText(const std::string& text) { return { SessionStep::Type, 0, 0, text }; }
SessionStep WaitForTitle(const std::string& title) { return { SessionStep::WaitFor, 0, 0, title }; }
SessionStep WaitUntilGone(const std::string& title) { return { SessionStep::WaitGone, 0, 0, title }; }

struct Session {
    const char* name;
    const char* example; // in packaging/examples
    const char* title; // of its dialog
    std::vector<SessionStep> steps;
    const char* values; // what the person's session prints
    int code;
};

// One line per session; a new example gets its line here.
const Session Sessions[] = {
    // The toggle, a page on along the slide's track, then OK.
    { "FormToggleAndOk", "form.desc", "A small form",
        { ClickOn(130, 200), ClickOn(390, 166), ClickOn(270, 244) }, "Level 50\nNotify 1\nOkay 0\nCancel 0\n",
        0 },
    { "FormCancel", "form.desc", "A small form", { ClickOn(350, 244) }, "", 1 },
    { "NestedAbout", "nested.desc", "A dialog with an About box",
        { ClickOn(150, 240), WaitForTitle("About"), ClickOn(305, 280), WaitUntilGone("About"),
            ClickOn(260, 240) },
        "Okay 0\nCancel 0\n", 0 },
    { "FieldTyped", "field.desc", "Your name",
        { TripleClickOn(150, 156), TypeText("Ada Lovelace"), ClickOn(270, 204) },
        "Name Ada Lovelace\nOkay 0\nCancel 0\n", 0 },
    // The drop box's arrow, then the third item of the list below it.
    { "DropListChoice", "drop-down.desc", "Choose a size",
        { ClickOn(359, 121), WaitForTitle("Untitled"), ClickOn(220, 171), ClickOn(230, 224) },
        "Colour blue\nPaper a4\nOkay 0\nCancel 0\n", 0 },
    // Every control: a name typed on the second tab, a day and AM on the
    // calendar's tab, an item chosen from a menu, then OK.
    { "GalleryPages", "gallery.desc", "Orvane gallery",
        { ClickOn(163, 62), TripleClickOn(410, 132), TypeText("Grace"), ClickOn(440, 62), ClickOn(212, 229),
            ClickOn(527, 293), ClickOn(386, 62), ClickOn(130, 162), WaitForTitle("Untitled"),
            ClickOn(152, 226), ClickOn(550, 473) },
        "Pushed 0\nToggle 0\nReplace 1\nOpenFolder 0\nName Grace\nMail \nFruit apricot\nColour red\n"
        "Paper a4\nFiles Rows\nVolume 40\nBalance 70\nPosition 120\nTop 0\nBelow 1\nDocuments 1\nPictures "
        "0\nDate 2026-12-23\nTime 1:19 AM\n"
        "Bold 0\nNickname Ada\nNotify 0\nSize small\nApply 0\nOkay 0\nCancel 0\n",
        0 },
};

class OrvaneDialogSessionOnX : public OrvaneDialogOnX, public ::testing::WithParamInterface<Session> {
protected:
    void Perform(const SessionStep& step)
    {
        const std::string display = server.Display();
        switch (step.kind) {
        case SessionStep::Click:
            EXPECT_TRUE(ClickAt(step.x, step.y));
            break;
        case SessionStep::TripleClick:
            EXPECT_EQ(RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(step.x),
                                     std::to_string(step.y), "click", "--repeat", "3", "--delay", "40", "1" },
                          display.c_str()),
                0);
            break;
        case SessionStep::Type:
            EXPECT_EQ(RunProgram({ "xdotool", "type", "--delay", "20", step.text }, display.c_str()), 0);
            break;
        case SessionStep::WaitFor:
            EXPECT_TRUE(WaitForWindow(step.text));
            break;
        case SessionStep::WaitGone: {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (WindowShown(step.text) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
        }
        // Each step is seen before the next comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

TEST_P(OrvaneDialogSessionOnX, ReplayedWithoutADisplayItGivesTheSameValues)
{
    const Session& session = GetParam();
    const std::string recording = TempPath(std::string(session.name) + ".rec");
    std::remove(recording.c_str());
    {
        DialogProcess live({ "--record", recording, Example(session.example) }, environment);
        ASSERT_TRUE(WaitForWindow(session.title)) << live.Err();
        for (const SessionStep& step : session.steps)
            Perform(step);
        EXPECT_EQ(live.Wait(), session.code) << live.Err();
        EXPECT_EQ(live.Out(), session.values);
    }
    struct stat status;
    ASSERT_EQ(stat(recording.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Fast, and for the first session also at the recorded pace.
    const bool paced = &session == &Sessions[0];
    for (const bool isFast : { true, paced ? false : true }) {
        SCOPED_TRACE(isFast ? "fast" : "at the recorded pace");
        std::vector<std::string> arguments = { "--replay", recording, Example(session.example) };
        if (isFast)
            arguments.insert(arguments.begin() + 2, "--fast");
        NoDisplayProcess replayed(arguments);
        EXPECT_EQ(replayed.Wait(30000), session.code) << replayed.Err();
        EXPECT_EQ(replayed.Out(), session.values);
        EXPECT_EQ(replayed.Err(), "");
        if (!paced)
            break;
    }
    std::remove(recording.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sessions, OrvaneDialogSessionOnX, ::testing::ValuesIn(Sessions),
    [](const ::testing::TestParamInfo<Session>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
