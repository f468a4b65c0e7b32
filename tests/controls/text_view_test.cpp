// The text view: paragraphs wrapped at word boundaries to its width (a word
// wider than a line cut, every line within the width), the text it holds
// (line ends and control characters), and, through a dialog's real event
// path, selection with the pointer and the keys, Control+A and Control+C to
// the clipboard, the wheel and the page keys, and the selection drawn
// inverted.

#include "controls/text_view.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/clipboard.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/window/screen_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The view's lines start this far inside its box.
constexpr int32_t Inset = 3;
constexpr int16_t BarWidth = 12;

int32_t WidthOf(const CFont& font, const std::string& text)
{
    return font.TextWidth(text.data(), uint32_t(text.size()));
}

std::vector<std::string> LinesOf(const CTextView& view)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < view.GetLineCount(); ++i)
        lines.push_back(view.GetLineText(i));
    return lines;
}

struct WrapCase {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
};

// The view is exactly as wide as "the quick brown" (WrapTest).
const WrapCase WrapCases[] = {
    { "WordsGoToTheNextLineWhole", "the quick brown fox jumps", { "the quick brown", "fox jumps" } },
    { "SpacesAtABreakShowOnNoLine", "the quick brown     fox", { "the quick brown", "fox" } },
    { "ParagraphsAndEmptyOnesKeepTheirLines", "one\n\ntwo\n", { "one", "", "two", "" } },
    { "CarriageReturnsEndLinesToo", "one\r\ntwo\rthree", { "one", "two", "three" } },
    { "TabsAndControlsShowAsSpaces",
        "a\tb\x01"
        "c",
        { "a    b c" } },
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Offscreen().CreateOffscreen(400, 300, 8));
        font = screen.Offscreen().CurrentFont();
        ASSERT_NE(font, nullptr);
        lineWidth = WidthOf(*font, "the quick brown");
        const auto width = int16_t(lineWidth + 2 * Inset + BarWidth);
        ASSERT_TRUE(view.Create(&screen, 10, 10, width, 200, BarWidth)) << ReportError(ErrGet);
    }
    CScreen screen;
    CTextView view;
    const CFont* font = nullptr;
    int32_t lineWidth = 0;
};

TEST_P(WrapTest, LinesBreakAtWordsWithinTheWidth)
{
    view.SetText(GetParam().text);
    EXPECT_EQ(LinesOf(view), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrapTest, ::testing::ValuesIn(WrapCases),
    [](const ::testing::TestParamInfo<WrapCase>& each) { return std::string(each.param.name); });

TEST_F(WrapTest, AWordWiderThanALineIsCutAndEveryLineFits)
{
    const std::string word = "Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4nsm\xC3\xBCtze";
    view.SetText(("see " + word + " end").c_str());
    const std::vector<std::string> lines = LinesOf(view);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "see");
    std::string joined;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_LE(WidthOf(*font, lines[i]), lineWidth) << lines[i];
        joined += lines[i];
    }
    // The last piece of the word may share its line with the next word.
    joined += lines.back();
    EXPECT_EQ(joined, word + " end");
    // No piece ends inside a character.
    for (const std::string& line : lines)
        EXPECT_NE(uint8_t(line.back()) & 0xC0, 0xC0) << line;
}

TEST_F(WrapTest, ANarrowerViewWrapsAgainWhenAttached)
{
    view.SetText("the quick brown fox");
    ASSERT_EQ(view.GetLineCount(), 2u);
    view.SetWidth(int16_t(view.GetWidth() - WidthOf(*font, "brown")));
    ASSERT_TRUE(view.Attach(&screen));
    EXPECT_EQ(LinesOf(view), (std::vector<std::string> { "the quick", "brown fox" }));
}

// ---- On a dialog ----------------------------------------------------------

const char* const ViewDialog = "X 20\nY 20\nWidth 300\nHeight 200\nDlgTitle Letter\n"
                               "DlgObjects\n"
                               "  CObject TextView\n"
                               "    X 10\n    Y 10\n    Width 280\n    Height 120\n"
                               "    Outline 5\n    Key Letter\n"
                               "    ViewLines\n"
                               "    0 Dear all,\n"
                               "    1 the minutes follow.\n"
                               "EndObjectList\n";

class TextViewOnWindow : public ScreenTest {
protected:
    void Open()
    {
        CDescFile file;
        ASSERT_TRUE(file.OpenText(ViewDialog, true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Pump();
        view = ObjectAs<CTextView>(dialog.FindByKey("Letter"));
        ASSERT_NE(view, nullptr);
        font = dialog.Offscreen().CurrentFont();
        h = LineHeightOf(font);
    }
    // On the surface: the point before character `at` of wrapped line `line`.
    int32_t XAt(uint32_t line, uint32_t at) const
    {
        const std::string text = view->GetLineText(line);
        return view->GetX() + Inset + WidthOf(*font, text.substr(0, at));
    }
    int32_t YAt(uint32_t line) const
    {
        return view->GetY() + Inset + int32_t(line - view->GetFirstLine()) * h + h / 2;
    }
    void Hold(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod, bool down)
    {
        PushSdlKey(IdOf(dialog), down, scancode, keycode, down ? mod : 0);
    }
    // A key with Shift or Control held around it.
    void PressWith(uint16_t mod, SDL_Scancode scancode, SDL_Keycode keycode)
    {
        const bool shift = mod & KMOD_LSHIFT;
        if (shift)
            Hold(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, mod, true);
        else
            Hold(SDL_SCANCODE_LCTRL, SDLK_LCTRL, mod, true);
        PressKey(dialog, scancode, keycode, mod);
        if (shift)
            Hold(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, mod, false);
        else
            Hold(SDL_SCANCODE_LCTRL, SDLK_LCTRL, mod, false);
        Pump();
    }
    std::string Clipboard()
    {
        CString held;
        EXPECT_TRUE(GetClipboardText(held));
        return held.GetText();
    }

    CDialog dialog;
    CTextView* view = nullptr;
    const CFont* font = nullptr;
    int32_t h = 0;
};

TEST_F(TextViewOnWindow, DescriptionGivesTheParagraphs)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(view->GetText(), "Dear all,\nthe minutes follow.");
    EXPECT_EQ(LinesOf(*view), (std::vector<std::string> { "Dear all,", "the minutes follow." }));
}

TEST_F(TextViewOnWindow, DragSelectsAcrossLinesAndControlCCopiesIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(SetClipboardText("before"));
    // From "all," on line 0 to after "the" on line 1.
    PushButton(dialog, true, XAt(0, 5), YAt(0));
    PushMotion(dialog, XAt(1, 2), YAt(1));
    PushMotion(dialog, XAt(1, 3), YAt(1));
    PushButton(dialog, false, XAt(1, 3), YAt(1));
    Pump();
    EXPECT_TRUE(view->GetHasFocus());
    EXPECT_EQ(view->GetSelectedText(), "all,\nthe");
    PressWith(KMOD_LCTRL, SDL_SCANCODE_C, SDLK_c);
    EXPECT_EQ(Clipboard(), "all,\nthe");
    // The text stays as it was: the view edits nothing.
    EXPECT_EQ(view->GetText(), "Dear all,\nthe minutes follow.");

    // Shift with a click moves the end, the start stays.
    PushSdlKey(IdOf(dialog), true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    PushSdlButton(IdOf(dialog), true, SDL_BUTTON_LEFT, XAt(1, 11), YAt(1));
    PushSdlButton(IdOf(dialog), false, SDL_BUTTON_LEFT, XAt(1, 11), YAt(1));
    PushSdlKey(IdOf(dialog), false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    Pump();
    EXPECT_EQ(view->GetSelectedText(), "all,\nthe minutes");
}

TEST_F(TextViewOnWindow, KeysSelectAndCopy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClickAt(dialog, XAt(0, 0), YAt(0));
    ASSERT_EQ(view->GetSelectedText(), "");

    // Down keeps the caret's distance from the line's start as near as the
    // characters of the next line allow.
    const std::string next = view->GetLineText(1);
    const int32_t wanted = WidthOf(*font, "Dear all,");
    std::size_t below = 0;
    for (std::size_t k = 1; k <= next.size(); ++k) {
        if (std::abs(WidthOf(*font, next.substr(0, k)) - wanted)
            < std::abs(WidthOf(*font, next.substr(0, below)) - wanted))
            below = k;
    }
    const std::string down = "Dear all,\n" + next.substr(0, below);
    struct Step {
        uint16_t mod;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        std::string selected;
    };
    const Step steps[] = {
        { KMOD_LSHIFT, SDL_SCANCODE_RIGHT, SDLK_RIGHT, "D" },
        { KMOD_LSHIFT, SDL_SCANCODE_END, SDLK_END, "Dear all," },
        { KMOD_LSHIFT, SDL_SCANCODE_DOWN, SDLK_DOWN, down },
        { KMOD_LSHIFT, SDL_SCANCODE_LEFT, SDLK_LEFT, down.substr(0, down.size() - 1) },
        { KMOD_LSHIFT, SDL_SCANCODE_HOME, SDLK_HOME, "Dear all,\n" },
        { KMOD_LCTRL, SDL_SCANCODE_A, SDLK_a, "Dear all,\nthe minutes follow." },
    };
    for (const Step& step : steps) {
        PressWith(step.mod, step.scancode, step.keycode);
        EXPECT_EQ(view->GetSelectedText(), step.selected);
    }
    PressWith(KMOD_LCTRL, SDL_SCANCODE_C, SDLK_c);
    EXPECT_EQ(Clipboard(), "Dear all,\nthe minutes follow.");
    // A cursor key without Shift leaves nothing selected.
    PressKey(dialog, SDL_SCANCODE_LEFT, SDLK_LEFT);
    EXPECT_EQ(view->GetSelectedText(), "");
}

TEST_F(TextViewOnWindow, WheelAndPageKeysScrollALongText)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    view->SetText(text.c_str());
    const uint32_t page = view->GetPageLines();
    ASSERT_GT(page, 2u);
    ASSERT_EQ(view->GetScrollBar().GetTotal(), 41 - page);

    PushSdlWheel(IdOf(dialog), 0, -2, view->GetX() + 20, view->GetY() + 20);
    Pump();
    EXPECT_EQ(view->GetFirstLine(), uint32_t(2 * CTextView::WheelLines));
    // The wheel away from the view leaves it.
    PushSdlWheel(IdOf(dialog), 0, -2, 5, 190);
    Pump();
    EXPECT_EQ(view->GetFirstLine(), uint32_t(2 * CTextView::WheelLines));

    ClickAt(dialog, XAt(view->GetFirstLine(), 0), YAt(view->GetFirstLine()));
    PressKey(dialog, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    EXPECT_EQ(view->GetFirstLine(), 2 * CTextView::WheelLines + page);
    for (int i = 0; i < 10; ++i)
        PressKey(dialog, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    EXPECT_EQ(view->GetFirstLine(), view->GetScrollBar().GetTotal());
}

TEST_F(TextViewOnWindow, SelectionIsDrawnInverted)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    view->Select(0, 4); // "Dear"
    ASSERT_TRUE(dialog.Draw());
    const CSurface& surface = dialog.Offscreen();
    const auto colourAt = [&](int32_t x, int32_t y) { return surface.GetPixels().Row(y)[x]; };
    const uint32_t darkInk = StandardColorValue(CurrentBevel->Dark());
    const uint32_t paper = StandardColorValue(CurrentBevel->Highlight());
    const int32_t top = view->GetY() + Inset;
    // Under "Dear": dark paper with white letters; beside it and on the
    // line below, white paper with dark letters.
    int dark = 0, light = 0;
    for (int32_t x = XAt(0, 0); x < XAt(0, 4); ++x) {
        for (int32_t y = top; y < top + h; ++y) {
            dark += colourAt(x, y) == darkInk;
            light += colourAt(x, y) == paper;
        }
    }
    EXPECT_GT(dark, 2 * light);
    EXPECT_EQ(colourAt(XAt(0, 6), top), paper);
    EXPECT_EQ(colourAt(XAt(1, 0) + 1, top + h), paper);
}

} // namespace
