// The form: which bars it needs and how large its view is, the slate shown
// at the scroll position (pixel for pixel where the pointer translation
// puts it), scrolling without redrawing the slate, children that draw only
// into the slate (a scroll bar's parts too), positions kept within the
// slate, the children's screen and origin through the form, and clicks,
// keys and scrolling through a dialog's real event path.

#include "controls/form.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "controls/field.h"
#include "controls/list_box.h"
#include "controls/scroll_bar.h"
#include "controls/table.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/surface.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/event.h"
#include "window/input.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>

using namespace surface_checks;

namespace {

struct GeometryCase {
    const char* name;
    uint16_t slateWidth, slateHeight;
    bool hScroll, vScroll;
    int32_t viewWidth, viewHeight;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class FormGeometry : public ::testing::TestWithParam<GeometryCase> { };

// A form of 200 x 150 with bars 12 thick.
TEST_P(FormGeometry, BarsAndView)
{
    const GeometryCase& c = GetParam();
    CScreen screen;
    ASSERT_TRUE(screen.Offscreen().CreateOffscreen(300, 300, 8));
    CForm form;
    ASSERT_TRUE(form.Create(&screen, 10, 10, 200, 150, c.slateWidth, c.slateHeight, 12));
    EXPECT_EQ(form.NeedsHScroll(), c.hScroll);
    EXPECT_EQ(form.NeedsVScroll(), c.vScroll);
    EXPECT_EQ(form.ViewWidth(), c.viewWidth);
    EXPECT_EQ(form.ViewHeight(), c.viewHeight);
    if (c.hScroll) {
        EXPECT_EQ(form.GetHScroll().GetWidth(), c.viewWidth);
        EXPECT_EQ(form.GetHScroll().GetY(), 10 + 150 - 12);
        EXPECT_EQ(form.GetHScroll().GetTotal(), uint32_t(c.slateWidth - c.viewWidth));
    }
    if (c.vScroll) {
        EXPECT_EQ(form.GetVScroll().GetHeight(), c.viewHeight);
        EXPECT_EQ(form.GetVScroll().GetX(), 10 + 200 - 12);
        EXPECT_EQ(form.GetVScroll().GetTotal(), uint32_t(c.slateHeight - c.viewHeight));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormGeometry,
    ::testing::Values(GeometryCase { "fits", 200, 150, false, false, 200, 150 },
        // One column too wide: the horizontal bar takes 12 rows, so the
        // slate's 150 rows no longer fit either.
        GeometryCase { "one_too_wide", 201, 150, true, true, 188, 138 },
        GeometryCase { "tall_and_narrow", 150, 300, false, true, 188, 150 },
        GeometryCase { "tall_and_just_too_wide", 190, 300, true, true, 188, 138 },
        GeometryCase { "both", 400, 600, true, true, 188, 138 }),
    [](const ::testing::TestParamInfo<GeometryCase>& caseInfo) { return std::string(caseInfo.param.name); });

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePaper(screen.Offscreen(), 300, 300)); }
    // At (20, 30), 200 x 150, a slate of 400 x 600, outline 1.
    void Build()
    {
        ASSERT_TRUE(form.Create(&screen, 20, 30, 200, 150, 400, 600, 12));
        ASSERT_TRUE(form.Attach(&screen));
    }
    CProbe* AddProbe(int16_t x, int16_t y, int16_t w, int16_t h)
    {
        auto* probe = new CProbe;
        probe->Place(nullptr, x, y, w, h);
        form.GetObjects().Insert(probe, CObjectList::AtEnd);
        return probe;
    }

    CScreen screen;
    CForm form;
};

TEST_F(FormTest, ViewShowsTheSlateWhereThePointerTranslationPutsIt)
{
    Build();
    ASSERT_TRUE(form.Draw());
    const uint32_t mark = PaletteRgb(250, 10, 20);
    CSurface& slate = form.GetSlate();
    for (const auto& [fx, fy] : { std::pair { 0, 0 }, std::pair { 30, 45 }, std::pair { 212, 462 } }) {
        SCOPED_TRACE(std::to_string(fx) + "," + std::to_string(fy));
        form.ScrollTo(fx, fy);
        // A slate point shown at form point (50, 60) is the one a click
        // there reaches: (fx + 50, fy + 60).
        slate.PutPixel(fx + 50, fy + 60, mark);
        ASSERT_TRUE(form.Refresh());
        EXPECT_EQ(At(screen.Offscreen(), 20 + 50, 30 + 60), mark);
        CProbe* probe = AddProbe(int16_t(fx + 50), int16_t(fy + 60), 1, 1);
        TestEvent press(DeviceMouse, PointerDown, 20 + 50, 30 + 60, ButtonLeft);
        EXPECT_EQ(form.HandleEvent(press), probe);
        EXPECT_TRUE(press.Claimed);
        form.GetObjects().Remove(probe);
        delete probe;
    }
    // The bars are never covered; the view's outline stays inside it.
    EXPECT_EQ(At(screen.Offscreen(), 19, 40), Paper);
}

TEST_F(FormTest, ScrollingCopiesTheSlateAgainWithoutRedrawingIt)
{
    CProbe* probe = AddProbe(10, 10, 30, 20);
    Build();
    ASSERT_TRUE(form.Draw());
    const int drawn = probe->draws;
    form.ScrollTo(0, 100);
    EXPECT_TRUE(form.Refresh());
    EXPECT_EQ(probe->draws, drawn);
    EXPECT_EQ(form.GetVScroll().GetValue(), 100u);
    // A child marked for drawing draws into the slate, and the view shows it.
    probe->Invalidate();
    EXPECT_TRUE(form.Refresh());
    EXPECT_EQ(probe->draws, drawn + 1);
    EXPECT_FALSE(form.Refresh());
}

TEST_F(FormTest, ChildrenDrawOnlyIntoTheSlateScrollBarPartsIncluded)
{
    auto* bar = new CScrollBar;
    ASSERT_TRUE(bar->Create(&screen, 250, 250, 100, 16, false));
    form.GetObjects().Insert(bar, CObjectList::AtEnd);
    Build();
    ASSERT_TRUE(form.Draw());
    // Slate point (250, 250) is beyond the view at scroll position 0: the
    // window's surface keeps its paper there, the slate holds the arrows.
    const uint32_t background = StandardColorValue(form.GetBgColor());
    EXPECT_EQ(At(screen.Offscreen(), 260, 258), Paper);
    int inked = 0;
    for (int32_t x = 250; x < 350; ++x)
        inked += At(form.GetSlate(), x, 258) != background;
    EXPECT_GT(inked, 50) << "the bar's arrows and slide were not drawn into the slate";
    EXPECT_EQ(bar->GetSurface(), &form.GetSlate());
    EXPECT_EQ(bar->GetForward().GetSurface(), &form.GetSlate());
}

TEST_F(FormTest, TableInsideDrawsItsColumnsAndBarIntoTheSlate)
{
    auto* table = new CTable;
    ASSERT_TRUE(table->Create(&screen, 200, 300, 150, 100, 16));
    CStringList rows;
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(rows.Append(("row " + std::to_string(i)).c_str()));
    ASSERT_TRUE(table->AddColumn("Name", 100, rows));
    form.GetObjects().Insert(table, CObjectList::AtEnd);
    Build();
    ASSERT_TRUE(form.Draw());
    const uint32_t background = StandardColorValue(form.GetBgColor());
    const CScrollBar& bar = table->GetScrollBar();
    int barInk = 0;
    for (int32_t y = bar.GetY(); y < bar.GetY() + bar.GetHeight(); ++y)
        barInk += At(form.GetSlate(), bar.GetX() + bar.GetWidth() / 2, y) != background;
    EXPECT_GT(barInk, bar.GetHeight() / 2) << "the table's bar was not drawn into the slate";
    // Nothing of it reached the window's surface beyond the view.
    for (int32_t y = 220; y < 300; ++y)
        ASSERT_EQ(At(screen.Offscreen(), 250, y), Paper) << y;
}

TEST_F(FormTest, ChildrenUseTheFormsScreenAtTheSlatesOrigin)
{
    auto* box = new CListBox;
    form.GetObjects().Insert(box, CObjectList::AtEnd);
    Build();
    EXPECT_EQ(box->GetOwner(), nullptr);
    EXPECT_EQ(box->GetScreen(), &screen);
    EXPECT_EQ(box->GetScrollBar().GetBack().GetScreen(), &screen);
    form.ScrollTo(15, 100);
    int32_t x = 0, y = 0;
    box->ScreenOrigin(x, y);
    EXPECT_EQ(x, 20 - 15);
    EXPECT_EQ(y, 30 - 100);
}

TEST_F(FormTest, PositionsBeyondTheSlateAreKeptInsideIt)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText("CObject Form\n X 20\n Y 30\n Width 200\n Height 150\n FormX 5000\n"
                              " FormY 65535\n SlateWidth 400\n SlateHeight 600\n",
        true));
    ASSERT_TRUE(file.NextLine());
    CObject* made = nullptr;
    ASSERT_EQ(CreateFromLine(file, made), DescEnd);
    auto* described = ObjectAs<CForm>(made);
    ASSERT_NE(described, nullptr);
    ASSERT_TRUE(described->Attach(&screen));
    EXPECT_EQ(described->GetFormX(), 400 - 188);
    EXPECT_EQ(described->GetFormY(), 600 - 138);
    EXPECT_EQ(described->GetVScroll().GetValue(), 600u - 138);
    EXPECT_TRUE(described->Draw());
    delete made;
}

TEST_F(FormTest, EnteredByTabItScrollsTheFocusedChildIntoTheView)
{
    CProbe* top = AddProbe(10, 10, 30, 20);
    CProbe* low = AddProbe(300, 500, 40, 30);
    Build();
    EXPECT_TRUE(form.Focus(FocusQuery));
    // Shift+Tab enters at the last child; the view moves just far enough to
    // show it with its focus ring (the view is 188 x 138).
    EXPECT_TRUE(form.Focus(FocusBackward));
    EXPECT_TRUE(low->GetHasFocus());
    EXPECT_TRUE(form.GetHasFocus());
    EXPECT_EQ(form.GetFormX(), 300 + 40 + CForm::FocusRingRoom - 188);
    EXPECT_EQ(form.GetFormY(), 500 + 30 + CForm::FocusRingRoom - 138);
    EXPECT_TRUE(form.Focus(FocusForward));
    EXPECT_TRUE(top->GetHasFocus());
    EXPECT_FALSE(low->GetHasFocus());
    EXPECT_EQ(form.GetFormX(), 10 - CForm::FocusRingRoom);
    EXPECT_EQ(form.GetFormY(), 10 - CForm::FocusRingRoom);
    EXPECT_TRUE(form.Focus(FocusLose));
    EXPECT_FALSE(top->GetHasFocus());
    EXPECT_FALSE(form.GetHasFocus());
}

TEST_F(FormTest, PressOutsideTheViewReachesNoHiddenChild)
{
    // At slate (300, 300): shown nowhere at position 0, but a translated
    // press at form point (300, 300) would land on it.
    CProbe* hidden = AddProbe(300, 300, 40, 40);
    Build();
    hidden->SetFocus(true);
    TestEvent press(DeviceMouse, PointerDown, 20 + 300 + 5, 30 + 300 + 5, ButtonLeft);
    EXPECT_EQ(form.HandleEvent(press), nullptr);
    EXPECT_TRUE(hidden->GetHasFocus()) << "a press on no child moves no focus";
    EXPECT_EQ(hidden->eventsSeen, 0);
    // What follows a press outside the view, until the release, is the
    // bars' (a thumb dragged over the view drags nothing there).
    CProbe* shown = AddProbe(0, 0, 150, 100);
    TestEvent move(DeviceMouse, PointerMove, 20 + 50, 30 + 50);
    TestEvent release(DeviceMouse, PointerUp, 20 + 50, 30 + 50, ButtonLeft);
    form.HandleEvent(move);
    form.HandleEvent(release);
    EXPECT_EQ(shown->eventsSeen, 0);
    form.HandleEvent(move);
    EXPECT_EQ(shown->eventsSeen, 1);
}

// ---- Through a dialog's event path ----

// A form of 200 x 150 at (10, 10) in a 300 x 220 dialog; a toggle button at
// the slate's top and one far down, and a list box below that.
const std::string FormDialogText
    = "X 40\nY 50\nWidth 300\nHeight 220\nDlgTitle Long\nDlgObjects\n"
      "CObject Form\n X 10\n Y 10\n Width 200\n Height 150\n Key page\n SlateWidth 200\n SlateHeight 600\n"
      " FormObjects\n"
      " CObject Button\n  X 10\n  Y 10\n  Width 80\n  Height 24\n  Key top\n  Title Top\n  ButtonType 1\n"
      " CObject Button\n  X 10\n  Y 400\n  Width 80\n  Height 24\n  Key low\n  Title Low\n  ButtonType 1\n"
      " CObject ListBox\n  X 10\n  Y 450\n  Width 120\n  Height 60\n  Key pick\n"
      "  ListItems\n  0 one\n  1 two\n  2 three\n  3 four\n  4 five\n  5 six\n"
      " EndObjectList\n"
      "EndObjectList\n";

class FormOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(FormDialogText.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        form = ObjectAs<CForm>(dialog.FindByKey("page"));
        top = ObjectAs<CButton>(dialog.FindByKey("top"));
        low = ObjectAs<CButton>(dialog.FindByKey("low"));
        ASSERT_TRUE(form && top && low);
    }
    void TearDown() override
    {
        dialog.Close();
        ScreenTest::TearDown();
    }
    void Click(int32_t x, int32_t y) { ClickAt(dialog, x, y); }

    CDialog dialog;
    CForm* form = nullptr;
    CButton* top = nullptr;
    CButton* low = nullptr;
};

TEST_F(FormOnWindow, ClickAtAScrolledPositionReachesTheChildShownThere)
{
    // Form point (20, 20): the top button at position 0.
    Click(10 + 20, 10 + 20);
    EXPECT_TRUE(top->IsPressed());
    EXPECT_FALSE(low->IsPressed());
    // Presses on the vertical bar's track page down by the view's height.
    const CScrollBar& bar = form->GetVScroll();
    const int32_t trackX = bar.GetX() + bar.GetWidth() / 2;
    const int32_t trackY = bar.GetY() + bar.GetHeight() - bar.GetWidth() - 3;
    Click(trackX, trackY);
    Click(trackX, trackY);
    EXPECT_EQ(form->GetFormY(), 2 * form->ViewHeight());
    EXPECT_EQ(form->GetFormY(), bar.GetValue());
    // The low button's top rows now show at the view's bottom.
    const int32_t shownAt = 10 + (400 - form->GetFormY()) + 5;
    ASSERT_LT(shownAt, 10 + form->ViewHeight());
    Click(10 + 20, shownAt);
    EXPECT_TRUE(low->IsPressed());
    EXPECT_TRUE(top->IsPressed()); // untouched
    // The window shows the low button's face where it was clicked: drawn
    // pressed (the shadow colour) at that screen point.
    EXPECT_EQ(At(dialog.Offscreen(), 10 + 20 + 30, shownAt), StandardColorValue(CurrentBevel->Shadow()));
}

TEST_F(FormOnWindow, AButtonInsideTakesKeysAndCapturesThroughTheForm)
{
    // Pressed and held: the capture is the dialog's window's.
    PushButton(dialog, true, 10 + 20, 10 + 20);
    Pump();
    EXPECT_TRUE(top->IsArmed());
    EXPECT_EQ(GetPointerCapture(), dialog.Handle());
    PushButton(dialog, false, 10 + 20, 10 + 20);
    Pump();
    EXPECT_EQ(GetPointerCapture(), nullptr);
    EXPECT_TRUE(top->IsPressed());

    // Focused, it takes Space, and its focus frame is drawn around its box
    // as the window shows it.
    ASSERT_TRUE(top->Focus(FocusTake));
    PushKey(dialog, true, SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushSdlText(IdOf(dialog), " ");
    PushKey(dialog, false, SDL_SCANCODE_SPACE, SDLK_SPACE);
    Pump();
    EXPECT_FALSE(top->IsPressed());
    const uint32_t face = StandardColorValue(CurrentBevel->Face());
    const uint32_t frameLeft = At(dialog.Offscreen(), 10 + 10 - 2, 10 + 10 + 12);
    EXPECT_NE(frameLeft, face) << "no focus frame left of the button";
    EXPECT_EQ(frameLeft, At(form->GetSlate(), 10 - 2, 10 + 12));
}

TEST_F(FormOnWindow, ValuesOfTheChildrenAreTheDialogs)
{
    form->ScrollTo(0, 440);
    auto* pick = ObjectAs<CListBox>(dialog.FindByKey("pick"));
    ASSERT_NE(pick, nullptr);
    pick->SetSelectedItem(2);
    const auto lines = WrittenLines(
        "form-values", [&](CDescFile& file) { EXPECT_EQ(dialog.Describe(DescWriteValue, file), DescDone); });
    EXPECT_EQ(lines, (std::vector<std::string> { "top 0", "low 0", "pick two" }));
}

TEST_F(FormOnWindow, WheelScrollsTheFormUnlessAChildUnderThePointerTakesIt)
{
    const int32_t line = form->GetFont()->LineHeight();
    PushSdlWheel(IdOf(dialog), 0, -1, 10 + 100, 10 + 60);
    Pump();
    EXPECT_EQ(form->GetFormY(), CForm::WheelLines * line);
    EXPECT_EQ(form->GetVScroll().GetValue(), uint32_t(form->GetFormY()));
    // The list box at slate (10, 450), shown once the form shows row 440.
    form->ScrollTo(0, 440);
    auto* pick = ObjectAs<CListBox>(dialog.FindByKey("pick"));
    ASSERT_NE(pick, nullptr);
    PushSdlWheel(IdOf(dialog), 0, -1, 10 + 20, 10 + 10 + 20);
    Pump();
    EXPECT_EQ(pick->GetScrollPosition(), pick->GetScrollBar().GetTotal());
    EXPECT_GT(pick->GetScrollPosition(), 0u);
    EXPECT_EQ(form->GetFormY(), 440);
    // Up again, over the slate beside the list: the form moves.
    PushSdlWheel(IdOf(dialog), 0, 1, 10 + 170, 10 + 30);
    Pump();
    EXPECT_EQ(form->GetFormY(), 440 - CForm::WheelLines * line);
}

// Two fields far down a form: one drawing its own caret, one using the
// window's caret.
const std::string FieldFormText = "X 40\nY 50\nWidth 300\nHeight 220\nDlgTitle Fields\nDlgObjects\n"
                                  "CObject Form\n X 10\n Y 10\n Width 200\n Height 150\n Key page\n"
                                  " SlateWidth 200\n SlateHeight 600\n FormObjects\n"
                                  " CObject Field\n  X 20\n  Y 300\n  Width 150\n  Height 24\n  Outline 2\n"
                                  "  Key own\n"
                                  " CObject Field\n  X 20\n  Y 340\n  Width 150\n  Height 24\n  Outline 6\n"
                                  "  Key platform\n"
                                  " EndObjectList\nEndObjectList\n";

TEST_F(FormOnWindow, AFieldInsideTakesKeysAndDrawsItsCaretWhereItIsShown)
{
    dialog.Close();
    dialog.ClearObjects();
    CDescFile file;
    ASSERT_TRUE(file.OpenText(FieldFormText.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
    ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
    Activate(dialog);
    form = ObjectAs<CForm>(dialog.FindByKey("page"));
    auto* own = ObjectAs<CField>(dialog.FindByKey("own"));
    auto* platform = ObjectAs<CField>(dialog.FindByKey("platform"));
    ASSERT_TRUE(form && own && platform);
    form->ScrollTo(0, 260);
    ASSERT_TRUE(form->Refresh());
    // The own-caret field shows at form row 300 - 260 = 40.
    const int32_t shownX = 10 + 20;
    const int32_t shownY = 10 + (300 - 260);
    Click(shownX + 100, shownY + 10);
    ASSERT_TRUE(own->IsEditing());
    PushSdlText(IdOf(dialog), "abc");
    Pump();
    EXPECT_STREQ(own->GetText(), "abc");
    EXPECT_EQ(own->GetCursorPosition(), 3u);
    // The caret is a dark column in the slate after the text; the window
    // shows the field, caret included, pixel for pixel at its place.
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    int32_t caretX = -1;
    for (int32_t x = 20 + 5; x < 20 + 150 - 1 && caretX < 0; ++x) {
        bool column = true;
        for (int32_t y = 300 + 6; y < 300 + 24 - 6; ++y)
            column = column && At(form->GetSlate(), x, y) == dark;
        if (column)
            caretX = x;
    }
    ASSERT_GT(caretX, 20 + 5 + 10) << "no caret after the text in the slate";
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 150; ++x)
            ASSERT_EQ(At(dialog.Offscreen(), shownX + x, shownY + y), At(form->GetSlate(), 20 + x, 300 + y))
                << x << "," << y;

    // The window's caret stands where the second field is shown.
    Click(shownX + 100, shownY + 40 + 10);
    ASSERT_TRUE(platform->IsEditing());
    PushSdlText(IdOf(dialog), "xy");
    Pump();
    EXPECT_STREQ(platform->GetText(), "xy");
    const CaretState caret = GetCaretState();
    EXPECT_EQ(caret.window, dialog.Handle());
    EXPECT_EQ(caret.y, 10 + (340 - 260) + 5);
    EXPECT_GT(caret.x, shownX + 5);
    EXPECT_LT(caret.x, shownX + 150);
}

} // namespace
