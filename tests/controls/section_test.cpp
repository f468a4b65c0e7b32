// The section: the groove pixel by pixel, the caption and the face band
// behind it centred on the top edge, no focus, the description, and a
// section framing check boxes in a dialog through the real event path.

#include "controls/section.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/object_list.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

void ReadSection(CSection& section, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(section.DescribeAll(DescRead, file), DescEnd);
}

// The colour of an edge pixel of the box: top-left (the top row without its
// last pixel, the left column), bottom-right (the rest of the border), or
// 0 when the pixel is not on the border.
enum class Edge { None, TopLeft, BottomRight };

Edge EdgeOf(int32_t x, int32_t y, int32_t bx, int32_t by, int32_t bw, int32_t bh)
{
    if (x < bx || y < by || x >= bx + bw || y >= by + bh)
        return Edge::None;
    if (x == bx || (y == by && x < bx + bw - 1))
        return Edge::TopLeft;
    if (x == bx + bw - 1 || y == by + bh - 1)
        return Edge::BottomRight;
    return Edge::None;
}

// The groove of a section over (x, y, w, h): sunken edges on the box, raised
// ones on the box inside them; nothing elsewhere (the inside is not painted).
uint32_t GroovePixel(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h)
{
    switch (EdgeOf(px, py, x, y, w, h)) {
    case Edge::TopLeft:
        return Color(CBevel::DefaultShadow);
    case Edge::BottomRight:
        return Color(CBevel::DefaultLight);
    case Edge::None:
        break;
    }
    switch (EdgeOf(px, py, x + 1, y + 1, w - 2, h - 2)) {
    case Edge::TopLeft:
        return Color(CBevel::DefaultLight);
    case Edge::BottomRight:
        return Color(CBevel::DefaultShadow);
    case Edge::None:
        break;
    }
    return Paper;
}

// ---- Drawing -------------------------------------------------------------------

TEST(SectionDraw, EmptyCaptionDrawsOnlyTheGroove)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 60, 40));
    CSection section;
    section.SetSurface(&surface);
    ASSERT_TRUE(section.Place(nullptr, "", 5, 6, 48, 30));
    ASSERT_TRUE(section.Draw());
    EXPECT_FALSE(section.GetNeedsRedraw());
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t x, int32_t y) { return GroovePixel(x, y, 5, 6, 48, 30); }, "section-groove"));
}

// The caption's top stands half a line above the top edge; a Face band as
// wide as the caption and one line high interrupts the groove behind it,
// and the caption's ink lies in the band.
void CheckCaption(CSurface& surface, CSection& section, const char* name)
{
    constexpr int32_t X = 10, Y = 40, W = 100, H = 50;
    const CFont* font = surface.CurrentFont();
    const int32_t lineHeight = font->LineHeight();
    const int32_t captionWidth = font->StringWidth(section.GetSecTitle());
    ASSERT_GT(captionWidth, 0);
    FillPaper(surface);
    ASSERT_TRUE(section.Draw());
    const int32_t top = Y - lineHeight / 2;
    const uint32_t face = Color(CBevel::DefaultFace);
    int ink = 0;
    EXPECT_TRUE(PixelsFollow(
        surface,
        [&](int32_t x, int32_t y) -> uint32_t {
            const bool inBand = x >= X + 5 && x < X + 5 + captionWidth && y >= top && y < top + lineHeight;
            if (!inBand)
                return GroovePixel(x, y, X, Y, W, H);
            // Face, or text blended from Dark over Face: a grey no lighter.
            const uint32_t have = At(surface, x, y);
            const uint32_t level = have & 0xFF;
            if (have != face && have == (level * 0x010101u) && level < (face & 0xFF)) {
                ++ink;
                return have;
            }
            return face;
        },
        name));
    EXPECT_GT(ink, 10) << "the caption is drawn";
}

TEST(SectionDraw, CaptionIsCentredOnTheTopEdgeOverAFaceBand)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 130, 100));
    CSection section;
    section.SetSurface(&surface);
    ASSERT_TRUE(section.Place(nullptr, "Options", 10, 40, 100, 50));
    CheckCaption(surface, section, "section-caption");
}

// The caption uses the surface's current font: with a font 12 pixels high
// a section at Y 40 has its caption's top at 34 and the band covers 34 to 45.
TEST(SectionDraw, CaptionFollowsTheSurfaceFont)
{
    CFont font;
    CFontDesc desc;
    bool found = false;
    for (uint16_t height = 6; height <= 14 && !found; ++height) {
        desc.Height = height;
        found = font.Create(desc) && font.LineHeight() == 12;
    }
    if (!found)
        GTEST_SKIP() << "no font with a line height of 12 pixels";
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 130, 100));
    surface.SetFont(&font);
    CSection section;
    section.SetSurface(&surface);
    ASSERT_TRUE(section.Place(nullptr, "Options", 10, 40, 100, 50));
    CheckCaption(surface, section, "section-caption-12");
    EXPECT_EQ(At(surface, 16, 33), Paper);
    EXPECT_EQ(Hex(At(surface, 15, 34)), Hex(Color(CBevel::DefaultFace)));
    EXPECT_EQ(Hex(At(surface, 15, 45)), Hex(Color(CBevel::DefaultFace)));
    EXPECT_EQ(At(surface, 16, 46), Paper);
    surface.SetFont(nullptr);
}

TEST(SectionDraw, WithoutASurfaceDrawsNothingAndFails)
{
    CSection section;
    ASSERT_TRUE(section.Place(nullptr, "Options", 0, 0, 50, 50));
    EXPECT_FALSE(section.Draw());
}

// ---- Focus ----------------------------------------------------------------------

TEST(SectionFocus, NeverFocusedAndTabPassesOver)
{
    CObjectList list;
    auto* first = new CCheckBox;
    auto* section = new CSection;
    auto* last = new CCheckBox;
    list.Insert(first, CObjectList::AtEnd);
    list.Insert(section, CObjectList::AtEnd);
    list.Insert(last, CObjectList::AtEnd);
    EXPECT_FALSE(section->Focus(FocusTake));
    EXPECT_FALSE(section->GetHasFocus());
    ASSERT_TRUE(first->Focus(FocusTake));
    TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab);
    first->HandleEvent(tab);
    EXPECT_TRUE(last->GetHasFocus());
    EXPECT_FALSE(section->GetHasFocus());
}

// ---- Description ----------------------------------------------------------------

TEST(SectionDescribe, WritesTheNineBaseLinesThenTheCaption)
{
    CSection section;
    ReadSection(section, "X 4\nSecTitle Attachments to write\nKey Group\n");
    int result = -1;
    const Lines lines
        = WrittenLines("section-write", [&](CDescFile& out) { result = section.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CBevel::DefaultFace);
    EXPECT_EQ(lines,
        (Lines { "X 4", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key Group", "SecTitle Attachments to write" }));
    const Lines values = WrittenLines(
        "section-value", [&](CDescFile& out) { EXPECT_EQ(section.Describe(DescWriteValue, out), DescDone); });
    EXPECT_TRUE(values.empty());
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Group 1\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(section.Describe(DescReadValue, file), DescNotMine);
}

TEST(SectionDescribe, AttachKeepsTheCaptionAndBox)
{
    CSection section;
    ReadSection(section, "X 10\nY 20\nWidth 200\nHeight 90\nSecTitle Attachments\n");
    CRecordingWindow window; // never opened
    EXPECT_TRUE(section.Attach(&window));
    EXPECT_EQ(section.GetOwner(), &window);
    EXPECT_STREQ(section.GetSecTitle(), "Attachments");
    EXPECT_EQ(section.GetWidth(), 200);
    EXPECT_EQ(section.GetY(), 20);
}

// ---- Framing children in a dialog ---------------------------------------------------

// A section around two check boxes; the check boxes come after it in the
// list, so they are drawn over it.
const std::string FramedBoxes = "Width 200\nHeight 120\nDlgObjects\n"
                                "CObject Section\nX 10\nY 30\nWidth 180\nHeight 70\nSecTitle Options\n"
                                "Description Choose any\n"
                                "CObject CheckBox\nX 20\nY 40\nWidth 160\nHeight 20\nTitle Documents\n"
                                "Key Documents\n"
                                "CObject CheckBox\nX 20\nY 66\nWidth 160\nHeight 20\nTitle Pictures\n"
                                "Key Pictures\n"
                                "EndObjectList\n";

class SectionOnWindow : public ScreenTest { };

TEST_F(SectionOnWindow, FramesItsChildrenWhichStillTakeClicksAndTab)
{
    CDialog dialog;
    CDescFile file;
    ASSERT_TRUE(file.OpenText(FramedBoxes.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd);
    ASSERT_TRUE(dialog.OpenModal(nullptr));
    Pump();
    Activate(dialog);
    auto* documents = ObjectAs<CCheckBox>(dialog.FindByKey("Documents"));
    auto* pictures = ObjectAs<CCheckBox>(dialog.FindByKey("Pictures"));
    ASSERT_TRUE(documents && pictures);

    // The groove runs around both check boxes: its left edge from above the
    // first to below the second, its bottom edge below the second.
    CSurface& pixels = dialog.Offscreen();
    const int32_t lineHeight = pixels.CurrentFont()->LineHeight();
    for (int32_t y = 31; y < 99; ++y) {
        ASSERT_EQ(Hex(At(pixels, 10, y)), Hex(Color(CBevel::DefaultShadow))) << "y " << y;
        ASSERT_EQ(Hex(At(pixels, 11, y)), Hex(Color(CBevel::DefaultLight))) << "y " << y;
    }
    EXPECT_EQ(Hex(At(pixels, 100, 99)), Hex(Color(CBevel::DefaultLight)));
    EXPECT_EQ(Hex(At(pixels, 100, 98)), Hex(Color(CBevel::DefaultShadow)));
    // Both squares are drawn inside it: sunken, white inside.
    for (const CCheckBox* box : { documents, pictures }) {
        const int32_t top = box->GetY() + (lineHeight - 7) / 2;
        EXPECT_EQ(Hex(At(pixels, 20, top)), Hex(Color(CBevel::DefaultShadow)));
        EXPECT_EQ(Hex(At(pixels, 22, top + 2)), Hex(Color(CBevel::DefaultHighlight)));
    }

    // A click on a framed check box reaches it; the section takes nothing.
    PushButton(dialog, true, 25, 70);
    PushButton(dialog, false, 25, 70);
    Pump();
    EXPECT_TRUE(pictures->IsChecked());
    EXPECT_TRUE(pictures->GetHasFocus());
    // Tab goes from the second check box round to the first, past the
    // section.
    PushKey(dialog, true, SDL_SCANCODE_TAB, SDLK_TAB);
    PushKey(dialog, false, SDL_SCANCODE_TAB, SDLK_TAB);
    Pump();
    EXPECT_TRUE(documents->GetHasFocus());
    EXPECT_FALSE(pictures->GetHasFocus());
    // The redrawn check boxes left the groove as it was.
    EXPECT_EQ(Hex(At(pixels, 10, 70)), Hex(Color(CBevel::DefaultShadow)));
    EXPECT_EQ(Hex(At(pixels, 189, 70)), Hex(Color(CBevel::DefaultLight)));
}

} // namespace
