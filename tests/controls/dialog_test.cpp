// The dialog and the dialog button: description round trips, finding the OK
// and Cancel buttons by key (only buttons count), the reading driver's
// pending lines and its nesting cap, and, on SDL's headless driver through
// the real window procedure, closing by the OK and Cancel buttons, pointer
// tracking and a dialog button running its nested dialog to its end.

#include "controls/dialog.h"

#include "controls/button.h"
#include "controls/status_bar.h"
#include "controls/text_block.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "object/object_list.h"
#include "tests/controls/control_test_support.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines WrittenDialog(CDialog& dialog, const char* name)
{
    return WrittenLines(
        name, [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWrite, file), DescDone); });
}

bool HasKeyword(const Lines& lines, const std::string& keyword)
{
    for (const std::string& line : lines) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, keyword.size() + 1, keyword + " ") == 0)
            return true;
        if (start != std::string::npos && line.substr(start) == keyword)
            return true;
    }
    return false;
}

// A button at x, y (60 x 24) with a key, as description lines.
std::string ButtonLines(const char* type, const char* key, int x, int y)
{
    return std::string("CObject ") + type + "\nX " + std::to_string(x) + "\nY " + std::to_string(y)
        + "\nWidth 60\nHeight 24\nTitle " + key + "\nKey " + key + "\n";
}

// A small form: text block, status bar and the Okay and Cancel buttons.
const std::string FormChildren = "DlgObjects\n"
                                 "CObject TextBlock\nX 10\nY 10\nWidth 180\nHeight 30\nKey Note\n"
                                 "TextLines\n0 first line\n1 second line\n"
    + ButtonLines("Button", "Okay", 20, 60) + ButtonLines("Button", "Cancel", 110, 60)
    + "CObject StatusBar\nX 2\nY 100\nWidth 196\nHeight 24\n"
      "StatFields\n0 Ready\nStatWidths\n0 150\n"
      "EndObjectList\n";

const std::string FormDialog
    = "X 40\nY 50\nWidth 200\nHeight 130\nDlgTitle Form\nDlgOK Okay\nDlgCancel Cancel\n" + FormChildren;

// ---- Description --------------------------------------------------------------

TEST(DialogDescription, WriteReadWriteGivesTheSameText)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, FormDialog), DescEnd) << ReportError(ErrGet);
    const Lines first = WrittenDialog(dialog, "dialog-first");

    CDialog again;
    ASSERT_EQ(ReadDialog(again, JoinedLines(first)), DescEnd) << ReportError(ErrGet);
    const Lines second = WrittenDialog(again, "dialog-second");
    EXPECT_EQ(first, second);

    // Everything that was read is in the text: the box, the title, the keys
    // of the OK and Cancel buttons and the four children in order.
    EXPECT_EQ(again.GetX(), 40);
    EXPECT_EQ(again.GetHeight(), 130);
    EXPECT_STREQ(again.GetTitle(), "Form");
    ASSERT_NE(again.GetObjects().GetAt(3), nullptr);
    EXPECT_STREQ(again.GetObjects().GetAt(0)->GetTypeName(), "TextBlock");
    EXPECT_STREQ(again.GetObjects().GetAt(3)->GetTypeName(), "StatusBar");
    EXPECT_TRUE(HasKeyword(first, "DlgTitle"));
    EXPECT_TRUE(HasKeyword(first, "DlgObjects"));
    EXPECT_TRUE(HasKeyword(first, "EndObjectList"));
    EXPECT_EQ(std::string(again.GetOkKey()), dialog.GetOkKey());
    EXPECT_EQ(std::string(again.GetCancelKey()), dialog.GetCancelKey());
    EXPECT_EQ(HasKeyword(first, "DlgOK"), *dialog.GetOkKey() != '\0');
    EXPECT_EQ(HasKeyword(first, "DlgCancel"), *dialog.GetCancelKey() != '\0');

    // A dialog without them writes neither line.
    CDialog plain;
    ASSERT_EQ(ReadDialog(plain, "Width 10\nDlgObjects\nEndObjectList\n"), DescEnd) << ReportError(ErrGet);
    const Lines plainLines = WrittenDialog(plain, "dialog-plain");
    EXPECT_FALSE(HasKeyword(plainLines, "DlgOK"));
    EXPECT_FALSE(HasKeyword(plainLines, "DlgCancel"));
}

TEST(DialogDescription, ChildrenAreOneLevelDeeper)
{
    CDialog dialog;
    ASSERT_EQ(
        ReadDialog(dialog, "Width 10\nDlgObjects\n" + ButtonLines("Button", "B", 0, 0) + "EndObjectList\n"),
        DescEnd);
    const Lines lines = WrittenDialog(dialog, "dialog-indent");
    bool sawChildLine = false;
    for (const std::string& line : lines) {
        if (line.find("CObject Button") != std::string::npos) {
            EXPECT_GT(line.find_first_not_of(' '), 0u) << line;
            sawChildLine = true;
        }
        if (line.rfind("DlgTitle", 0) == 0 || line.rfind("Width", 0) == 0) {
            EXPECT_EQ(line.find_first_not_of(' '), 0u) << line;
        }
    }
    EXPECT_TRUE(sawChildLine);
}

struct ResolveCase {
    const char* what;
    std::string text;
    const char* okChild; // key of the child expected as OK, or null
    const char* cancelChild;
};

class DialogResolve : public ::testing::TestWithParam<ResolveCase> { };

TEST_P(DialogResolve, OkAndCancelAreTheButtonsTheKeysName)
{
    const ResolveCase& c = GetParam();
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, c.text), DescEnd) << ReportError(ErrGet);
    CObject* expectedOk = c.okChild ? dialog.FindByKey(c.okChild) : nullptr;
    CObject* expectedCancel = c.cancelChild ? dialog.FindByKey(c.cancelChild) : nullptr;
    if (c.okChild) {
        ASSERT_NE(expectedOk, nullptr);
    }
    if (c.cancelChild) {
        ASSERT_NE(expectedCancel, nullptr);
    }
    EXPECT_EQ(static_cast<CObject*>(dialog.GetOkObject()), expectedOk);
    EXPECT_EQ(static_cast<CObject*>(dialog.GetCancelObject()), expectedCancel);
}

const std::string TwoButtons = "DlgObjects\n" + ButtonLines("Button", "Yes", 0, 0)
    + ButtonLines("ButtonDlg", "No", 70, 0) + "EndObjectList\n";
const std::string TextAndButton = "DlgObjects\nCObject TextBlock\nKey Words\nTextLines\n0 hi\n"
    + ButtonLines("Button", "Yes", 0, 30) + "EndObjectList\n";

INSTANTIATE_TEST_SUITE_P(Keys, DialogResolve,
    ::testing::Values(
        ResolveCase { "keys before the list", "DlgOK Yes\nDlgCancel No\n" + TwoButtons, "Yes", "No" },
        ResolveCase { "keys after the list", TwoButtons + "DlgCancel No\nDlgOK Yes\n", "Yes", "No" },
        ResolveCase { "one key on each side", "DlgCancel No\n" + TwoButtons + "DlgOK Yes\n", "Yes", "No" },
        ResolveCase { "the same button for both", TwoButtons + "DlgOK Yes\nDlgCancel Yes\n", "Yes", "Yes" },
        ResolveCase {
            "keys that match nothing", TwoButtons + "DlgOK Maybe\nDlgCancel Never\n", nullptr, nullptr },
        ResolveCase { "no keys", TwoButtons, nullptr, nullptr },
        // A text block has no LastAction: not taken as the OK object.
        ResolveCase {
            "a key naming a text block", TextAndButton + "DlgOK Words\nDlgCancel Yes\n", nullptr, "Yes" },
        ResolveCase { "keys and no children", "DlgOK Yes\nDlgCancel No\n", nullptr, nullptr }),
    [](const ::testing::TestParamInfo<ResolveCase>& testInfo) {
        std::string name;
        for (const char* p = testInfo.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(DialogDescription, UnknownKeywordEndsTheDialogWithItsLinePending)
{
    CDialog dialog;
    CDescFile file;
    const std::string text = "Width 30\nDlgTitle T\nSomethingElse 5\nNext 1\n";
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescDone);
    EXPECT_EQ(CurrentKeyword(file), "SomethingElse");
    EXPECT_EQ(dialog.GetWidth(), 30);
    EXPECT_STREQ(file.GetValue(), "5");
}

TEST(DialogDescription, ReaderErrorPropagatesAndKeepsWhatWasRead)
{
    CDialog dialog;
    const std::string text = "DlgOK Yes\nDlgObjects\n" + ButtonLines("Button", "Yes", 0, 0)
        + "CObject NoSuchType\nX 1\nEndObjectList\nDlgTitle never read\n";
    EXPECT_EQ(ReadDialog(dialog, text), DescFailed);
    ASSERT_NE(dialog.GetObjects().GetFirst(), nullptr);
    EXPECT_STREQ(dialog.GetObjects().GetFirst()->GetKey(), "Yes");
    EXPECT_EQ(dialog.GetObjects().GetAt(1), nullptr);
    EXPECT_STRNE(dialog.GetTitle(), "never read");
}

TEST(DialogDescription, ClearObjectsForgetsTheButtonsButKeepsTheKeys)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog, FormDialog), DescEnd);
    ASSERT_NE(dialog.GetOkObject(), nullptr);
    dialog.ClearObjects();
    EXPECT_TRUE(dialog.GetObjects().IsEmpty());
    EXPECT_EQ(dialog.GetOkObject(), nullptr);
    EXPECT_EQ(dialog.GetCancelObject(), nullptr);
    EXPECT_STREQ(dialog.GetOkKey(), "Okay");
    EXPECT_STREQ(dialog.GetTitle(), "Form");
    // Read again: the kept keys find the new buttons.
    ASSERT_EQ(ReadDialog(dialog, FormChildren), DescEnd);
    EXPECT_EQ(static_cast<CObject*>(dialog.GetOkObject()), dialog.FindByKey("Okay"));
}

TEST(DialogDescription, ValuesAreTheChildrensInOrder)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog,
                  "DlgObjects\n" + ButtonLines("Button", "First", 0, 0) + "ButtonType 1\nIsPressed 1\n"
                      + ButtonLines("ButtonDlg", "Nested", 0, 30) + ButtonLines("Button", "Second", 0, 60)
                      + "EndObjectList\n"),
        DescEnd);
    const Lines values = WrittenLines("dialog-values",
        [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    // The dialog button has no value.
    EXPECT_EQ(values, (Lines { "First 1", "Second 0" }));

    // Read back through the value driver: unknown lines are passed over.
    CButton* first = ObjectAs<CButton>(dialog.FindByKey("First"));
    CButton* second = ObjectAs<CButton>(dialog.FindByKey("Second"));
    ASSERT_TRUE(first && second);
    CDescFile file;
    const std::string text = "Unknown 7\nFirst 0\nNested 1\nSecond 1\n";
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    EXPECT_EQ(dialog.DescribeAll(DescReadValue, file), DescEnd);
    EXPECT_FALSE(first->IsPressed());
    EXPECT_TRUE(second->IsPressed());
}

// Dialog buttons nested `depth` deep, each level a nested dialog holding the
// next one in its object list.
std::string NestedButtons(int depth)
{
    std::string text = "DlgObjects\n";
    for (int i = 0; i < depth; ++i)
        text += "CObject ButtonDlg\nKey Level" + std::to_string(i) + "\nDlgBtnDialog\nWidth 50\nDlgObjects\n";
    for (int i = 0; i < depth; ++i)
        text += "EndObjectList\n";
    return text + "EndObjectList\n";
}

TEST(DialogDescription, NestedDialogsCountTowardsTheNestingCap)
{
    {
        CDialog dialog;
        ASSERT_EQ(ReadDialog(dialog, NestedButtons(10)), DescEnd) << ReportError(ErrGet);
        // The outer dialog's search does not go into nested dialogs.
        EXPECT_NE(dialog.FindByKey("Level0"), nullptr);
        EXPECT_EQ(dialog.FindByKey("Level1"), nullptr);
        auto* button = ObjectAs<CButtonDlg>(dialog.FindByKey("Level0"));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetNestedDialog().FindByKey("Level1"), nullptr);
        EXPECT_EQ(button->GetNestedDialog().GetWidth(), 50);
    }
    {
        // Each level is a nested dialog and its list: far below the stack's
        // limit, far above the cap.
        CDialog dialog;
        EXPECT_EQ(ReadDialog(dialog, NestedButtons(5000)), DescFailed);
    }
}

TEST(DialogDescription, ButtonDlgLinesAfterItsBlockBelongToTheNestedDialog)
{
    CDialog dialog;
    ASSERT_EQ(ReadDialog(dialog,
                  "DlgObjects\nCObject ButtonDlg\nX 10\nKey About\nDlgBtnDialog\nY 200\nDlgOK Okay\n"
                  "DlgObjects\n"
                      + ButtonLines("Button", "Okay", 5, 5) + "EndObjectList\nX 333\n"
                      + ButtonLines("Button", "After", 0, 40) + "EndObjectList\n"),
        DescEnd)
        << ReportError(ErrGet);
    auto* about = ObjectAs<CButtonDlg>(dialog.FindByKey("About"));
    ASSERT_NE(about, nullptr);
    CDialog& nested = about->GetNestedDialog();
    EXPECT_EQ(about->GetX(), 10);
    EXPECT_EQ(nested.GetY(), 200);
    EXPECT_EQ(nested.GetX(), 333);
    EXPECT_EQ(static_cast<CObject*>(nested.GetOkObject()), nested.FindByKey("Okay"));
    // The enclosing list went on with the next sibling.
    EXPECT_NE(dialog.FindByKey("After"), nullptr);

    // Written out and read back, the whole dialog writes the same text: the
    // dialog button's own lines and its nested dialog with its OK key.
    const Lines lines = WrittenDialog(dialog, "buttondlg");
    EXPECT_TRUE(HasKeyword(lines, "DlgBtnDialog"));
    CDialog again;
    ASSERT_EQ(ReadDialog(again, JoinedLines(lines)), DescEnd) << ReportError(ErrGet);
    EXPECT_EQ(WrittenDialog(again, "buttondlg-again"), lines);
    auto* aboutAgain = ObjectAs<CButtonDlg>(again.FindByKey("About"));
    ASSERT_NE(aboutAgain, nullptr);
    EXPECT_EQ(aboutAgain->GetNestedDialog().GetX(), 333);
    EXPECT_EQ(static_cast<CObject*>(aboutAgain->GetNestedDialog().GetOkObject()),
        aboutAgain->GetNestedDialog().FindByKey("Okay"));
}

// ---- On a window ---------------------------------------------------------------

// A dialog that keeps what each HandleEvent answered.
class CAnsweringDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* answer = CDialog::HandleEvent(event);
        if (answer)
            answers.push_back(answer);
        return answer;
    }
    std::vector<CObject*> answers;
};

class DialogOnWindow : public ScreenTest {
protected:
    void Open(CDialog& dialog, const std::string& text = FormDialog)
    {
        ASSERT_EQ(ReadDialog(dialog, text), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        ASSERT_EQ(ModalScreen(), &dialog);
        Pump();
    }
    // A left click inside the box of the child with that key.
    void Click(CDialog& dialog, const char* key)
    {
        CObject* child = dialog.FindByKey(key);
        ASSERT_NE(child, nullptr);
        ClickAt(dialog, child->GetX() + 5, child->GetY() + 5);
    }
};

// A dialog of a description keeps its described size: its window cannot be
// resized or maximised; one made resizable can, and keeps that style when
// opened again.
TEST_F(DialogOnWindow, OnlyAResizableDialogsWindowCanBeResized)
{
    for (bool resizable : { false, true }) {
        SCOPED_TRACE(resizable ? "resizable" : "described");
        CDialog dialog;
        dialog.SetResizable(resizable);
        Open(dialog);
        const uint32_t flags = SDL_GetWindowFlags(SdlWindowOf(dialog.Handle()));
        EXPECT_EQ((flags & SDL_WINDOW_RESIZABLE) != 0, resizable);
        EXPECT_EQ((dialog.GetStyle() & WS_MAXIMIZEBOX) != 0, resizable);
        dialog.Close();
    }
}

TEST_F(DialogOnWindow, ClickOnOkClosesWithResultOne)
{
    CAnsweringDialog dialog;
    Open(dialog);
    Click(dialog, "Okay");
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 1);
    ASSERT_FALSE(dialog.answers.empty());
    EXPECT_EQ(dialog.answers.back(), dialog.FindByKey("Okay"));
    EXPECT_EQ(ModalScreen(), nullptr);
    // Closed, the dialog keeps its children.
    EXPECT_NE(dialog.FindByKey("Note"), nullptr);
}

TEST_F(DialogOnWindow, ClickOnCancelClosesWithResultZero)
{
    CAnsweringDialog dialog;
    dialog.SetResult(1);
    Open(dialog);
    Click(dialog, "Cancel");
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 0);
    ASSERT_FALSE(dialog.answers.empty());
    EXPECT_EQ(dialog.answers.back(), dialog.FindByKey("Cancel"));
}

TEST_F(DialogOnWindow, SpaceConfirmsAFreshlyOpenedDialog)
{
    CDialog dialog;
    Open(dialog);
    EXPECT_TRUE(dialog.GetOkObject()->GetHasFocus());
    EXPECT_FALSE(dialog.GetCancelObject()->GetHasFocus());
    Activate(dialog);
    PushSpacePress(dialog);
    Pump();
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 1);
}

// Top-level dialogs answer Enter and Escape as desktop dialogs do: Enter
// that no child takes is the OK button's, the focused button's otherwise;
// Escape is the Cancel button's, or the frame's close box without one.
TEST_F(DialogOnWindow, EnterAndEscapeCloseATopLevelDialog)
{
    const std::string field = "CObject Field\nX 10\nY 10\nWidth 100\nHeight 24\nKey Name\n";
    const std::string both
        = "X 40\nY 50\nWidth 200\nHeight 130\nDlgTitle Keys\nDlgOK Okay\nDlgCancel Cancel\n"
          "DlgObjects\n"
        + field + ButtonLines("Button", "Okay", 20, 60) + ButtonLines("Button", "Cancel", 110, 60)
        + "EndObjectList\n";
    const std::string okOnly = "X 40\nY 50\nWidth 200\nHeight 130\nDlgTitle Keys\nDlgOK Okay\nDlgObjects\n"
        + field + ButtonLines("Button", "Okay", 20, 60) + "EndObjectList\n";
    const std::string neither
        = "X 40\nY 50\nWidth 200\nHeight 130\nDlgTitle Keys\nDlgObjects\n" + field + "EndObjectList\n";
    constexpr int Unchanged = 7; // the result set before, left by a close of the frame
    const struct {
        const char* what;
        const std::string& description;
        const char* focused;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool staysOpen;
        int result;
    } cases[] = {
        { "Enter in a field presses OK", both, "Name", SDL_SCANCODE_RETURN, SDLK_RETURN, false, 1 },
        { "Enter on the Cancel button is Cancel's", both, "Cancel", SDL_SCANCODE_RETURN, SDLK_RETURN, false,
            0 },
        { "Keypad Enter as well", both, "Name", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, 1 },
        { "Escape is Cancel", both, "Name", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, 0 },
        { "Escape without Cancel closes as the frame", okOnly, "Name", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE,
            false, Unchanged },
        { "Enter without OK moves on in the field", neither, "Name", SDL_SCANCODE_RETURN, SDLK_RETURN, true,
            Unchanged },
        { "Escape without buttons closes", neither, "Name", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false,
            Unchanged },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDialog dialog;
        dialog.SetResult(Unchanged);
        ASSERT_NO_FATAL_FAILURE(Open(dialog, c.description));
        dialog.GetObjects().UnfocusAll();
        ASSERT_TRUE(dialog.FindByKey(c.focused)->Focus(FocusTake));
        Activate(dialog);
        PressKey(dialog, c.scancode, c.keycode);
        EXPECT_EQ(dialog.HasWindow(), c.staysOpen);
        EXPECT_EQ(dialog.GetResult(), c.result);
        dialog.Close();
    }
}

// A disabled OK button takes no focus: the first child that takes it does
// (the Cancel button here), so Space cancels instead of confirming.
TEST_F(DialogOnWindow, DisabledOkTakesNoFocusAndTheFirstOtherChildDoes)
{
    CDialog dialog;
    std::string text = FormDialog;
    // The Okay button's lines end with its key; disable it there.
    text.replace(text.find("Key Okay\n"), 9, "Key Okay\nEnabled 0\n");
    Open(dialog, text);
    EXPECT_FALSE(dialog.GetOkObject()->GetHasFocus());
    ASSERT_TRUE(dialog.GetCancelObject()->GetHasFocus());
    Activate(dialog);
    PushSpacePress(dialog);
    Pump();
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 0);
}

TEST_F(DialogOnWindow, OtherButtonKeepsTheDialogOpenAndIsAnswered)
{
    CAnsweringDialog dialog;
    Open(dialog,
        "Width 200\nHeight 100\nDlgOK Okay\nDlgObjects\n" + ButtonLines("Button", "Okay", 10, 10)
            + ButtonLines("Button", "Extract", 100, 10) + "EndObjectList\n");
    Click(dialog, "Extract");
    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 0);
    ASSERT_FALSE(dialog.answers.empty());
    EXPECT_EQ(dialog.answers.back(), dialog.FindByKey("Extract"));
    EXPECT_EQ(ObjectAs<CButton>(dialog.answers.back())->GetLastAction(), CButton::ActionReleased);
}

TEST_F(DialogOnWindow, KeyNamingATextBlockLeavesOnlyTheFrame)
{
    CDialog dialog;
    Open(dialog,
        "Width 200\nHeight 100\nDlgOK Words\nDlgObjects\nCObject TextBlock\nX 10\nY 10\nWidth 80\nHeight 20\n"
        "Key Words\nTextLines\n0 hello\nEndObjectList\n");
    EXPECT_EQ(dialog.GetOkObject(), nullptr);
    Click(dialog, "Words");
    EXPECT_TRUE(dialog.HasWindow());
    // The frame still closes it, and the result stays.
    PushWindowEvent(dialog, SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.GetResult(), 0);
}

// Overlapping children: the later one shapes its pointer, the earlier one
// does not.
TEST_F(DialogOnWindow, PointerIsTrackedByTheFirstChildThatShapesIt)
{
    CDialog dialog;
    auto* plain = new CProbe;
    auto* shaping = new CProbe;
    plain->Place(nullptr, 10, 10, 50, 50);
    shaping->Place(nullptr, 30, 30, 50, 50);
    shaping->SetCursor(CursorHand);
    dialog.GetObjects().Insert(plain, CObjectList::AtEnd);
    dialog.GetObjects().Insert(shaping, CObjectList::AtEnd);
    dialog.SetWidth(120);
    dialog.SetHeight(120);
    ASSERT_TRUE(dialog.OpenModal(nullptr));
    Pump();
    PushMotion(dialog, 40, 40); // over both
    Pump();
    EXPECT_EQ(plain->tracks, 0);
    EXPECT_EQ(shaping->tracks, 1);
    PushMotion(dialog, 15, 15); // over the plain one only
    PushMotion(dialog, 100, 5); // over neither
    Pump();
    EXPECT_EQ(plain->tracks, 0);
    EXPECT_EQ(shaping->tracks, 1);
    // Every child still saw every event.
    EXPECT_EQ(plain->eventsSeen, shaping->eventsSeen);
}

// A child of a nested dialog that, when the dialog opens, queues Space for
// that dialog's window: its focused OK button confirms it from inside the
// nested run.
class CSpaceOnAttach : public CObject {
public:
    bool Attach(CScreen* owner) override
    {
        ++attaches;
        ownerWasModal = owner && ModalScreen() == owner;
        if (alsoClose && alsoClose->HasWindow())
            PushCloseRequest(*alsoClose);
        if (owner && owner->HasWindow())
            PushSpacePress(*owner);
        return CObject::Attach(owner);
    }
    static void PushCloseRequest(const CScreen& screen)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(SdlWindowOf(screen.Handle()));
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
    }
    int attaches = 0;
    bool ownerWasModal = false;
    CScreen* alsoClose = nullptr; // a screen whose frame is asked to close first
};

TEST_F(DialogOnWindow, ButtonDlgRunsItsNestedDialogAndReturns)
{
    CAnsweringDialog outer;
    Open(outer,
        "Width 300\nHeight 100\nDlgOK Okay\nDlgObjects\n" + ButtonLines("Button", "Okay", 10, 60)
            + ButtonLines("ButtonDlg", "About", 100, 60)
            + "DlgBtnDialog\nX 50\nY 50\nWidth 150\nHeight 80\nDlgTitle About\nDlgOK AboutOkay\nDlgObjects\n"
            + ButtonLines("Button", "AboutOkay", 40, 40) + "EndObjectList\nEndObjectList\n");
    auto* about = ObjectAs<CButtonDlg>(outer.FindByKey("About"));
    ASSERT_NE(about, nullptr);
    CDialog& nested = about->GetNestedDialog();
    auto* probe = new CSpaceOnAttach;
    nested.GetObjects().Insert(probe, CObjectList::AtEnd);

    for (int run = 1; run <= 2; ++run) {
        outer.answers.clear();
        Click(outer, "About");
        // The whole nested run happened inside the click's handling: it
        // opened as the modal screen, was confirmed and closed again.
        EXPECT_EQ(probe->attaches, run);
        EXPECT_TRUE(probe->ownerWasModal);
        EXPECT_FALSE(nested.HasWindow());
        EXPECT_EQ(nested.GetResult(), 1);
        // The outer dialog is modal again and still open; the click's
        // answer is the dialog button.
        EXPECT_TRUE(outer.HasWindow());
        EXPECT_EQ(ModalScreen(), &outer);
        ASSERT_FALSE(outer.answers.empty());
        EXPECT_EQ(outer.answers.back(), about);
        // The same children each time.
        EXPECT_EQ(nested.GetObjects().GetLast(), probe);
    }
    Click(outer, "Okay");
    EXPECT_FALSE(outer.HasWindow());
    EXPECT_EQ(outer.GetResult(), 1);
}

TEST_F(DialogOnWindow, ButtonDlgThatIsTheOkObjectClosesAfterItsNestedRun)
{
    CDialog outer;
    Open(outer,
        "Width 200\nHeight 100\nDlgOK About\nDlgObjects\n" + ButtonLines("ButtonDlg", "About", 10, 10)
            + "DlgBtnDialog\nWidth 100\nHeight 60\nDlgOK Fine\nDlgObjects\n"
            + ButtonLines("Button", "Fine", 10, 10) + "EndObjectList\nEndObjectList\n");
    auto* about = ObjectAs<CButtonDlg>(outer.FindByKey("About"));
    ASSERT_NE(about, nullptr);
    auto* probe = new CSpaceOnAttach;
    about->GetNestedDialog().GetObjects().Insert(probe, CObjectList::AtEnd);
    Click(outer, "About");
    EXPECT_EQ(probe->attaches, 1);
    EXPECT_FALSE(outer.HasWindow());
    EXPECT_EQ(outer.GetResult(), 1);
}

// The outer dialog's close box while the nested one runs: refused, or the
// button's handling would go on inside a closed dialog.
TEST_F(DialogOnWindow, OuterFrameCannotCloseWhileTheNestedDialogRuns)
{
    CDialog outer;
    Open(outer,
        "Width 200\nHeight 100\nDlgObjects\n" + ButtonLines("ButtonDlg", "About", 10, 10)
            + "DlgBtnDialog\nWidth 100\nHeight 60\nDlgOK Fine\nDlgObjects\n"
            + ButtonLines("Button", "Fine", 10, 10) + "EndObjectList\nEndObjectList\n");
    auto* about = ObjectAs<CButtonDlg>(outer.FindByKey("About"));
    ASSERT_NE(about, nullptr);
    auto* probe = new CSpaceOnAttach;
    probe->alsoClose = &outer;
    about->GetNestedDialog().GetObjects().Insert(probe, CObjectList::AtEnd);
    Click(outer, "About");
    EXPECT_EQ(probe->attaches, 1);
    EXPECT_FALSE(about->GetNestedDialog().HasWindow());
    EXPECT_TRUE(outer.HasWindow());
    EXPECT_EQ(ModalScreen(), &outer);
}

TEST_F(DialogOnWindow, NestedDialogThatCannotOpenIsNotRun)
{
    CDialog outer;
    // A negative size: the nested window is refused, the click returns.
    Open(outer,
        "Width 200\nHeight 100\nDlgObjects\n" + ButtonLines("ButtonDlg", "About", 10, 10)
            + "DlgBtnDialog\nWidth -5\nHeight 60\nEndObjectList\n");
    Click(outer, "About");
    EXPECT_TRUE(outer.HasWindow());
    EXPECT_EQ(ModalScreen(), &outer);
}

TEST_F(DialogOnWindow, DrawPaintsTheChildrenAndRefreshRedrawsAMarkedDialog)
{
    CDialog dialog;
    auto* first = new CProbe;
    auto* second = new CProbe;
    first->Place(nullptr, 5, 5, 20, 20);
    second->Place(nullptr, 30, 5, 20, 20);
    first->failDraw = true;
    dialog.GetObjects().Insert(first, CObjectList::AtEnd);
    dialog.GetObjects().Insert(second, CObjectList::AtEnd);
    EXPECT_FALSE(dialog.Draw()); // no window yet
    EXPECT_FALSE(dialog.Refresh());
    dialog.SetWidth(80);
    dialog.SetHeight(40);
    ASSERT_TRUE(dialog.OpenModal(nullptr));
    // Drawing stops at the failing child but succeeds.
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 0);
    first->failDraw = false;
    EXPECT_TRUE(dialog.Draw());
    EXPECT_EQ(first->draws, 2);
    EXPECT_EQ(second->draws, 1);

    // Nothing marked: nothing drawn.
    EXPECT_FALSE(dialog.Refresh());
    // The dialog marked: all of it.
    dialog.Invalidate();
    EXPECT_TRUE(dialog.Refresh());
    EXPECT_EQ(first->draws, 3);
    EXPECT_EQ(second->draws, 2);
    EXPECT_FALSE(dialog.Refresh());
    // Children marked: those children, every one of them.
    second->Invalidate();
    EXPECT_TRUE(dialog.Refresh());
    EXPECT_EQ(first->draws, 3);
    EXPECT_EQ(second->draws, 3);
    first->Invalidate();
    second->Invalidate();
    EXPECT_TRUE(dialog.Refresh());
    EXPECT_EQ(first->draws, 4);
    EXPECT_EQ(second->draws, 4);
}

} // namespace
