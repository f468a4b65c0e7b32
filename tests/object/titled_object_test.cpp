// Titled objects: the command bytes of the four title faces, cutting the
// title to what fits, rebuilding the face on Attach, drawing the face at the
// corner or scaled into the inner box, and the "Title" description line.

#include "object/titled_object.h"

#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Bytes = std::vector<uint8_t>;

// A titled object whose outline and own font the tests may set.
class CTitledProbe : public CTitledObject {
public:
    void SetOutline(uint8_t outline) { Outline = outline; }
    void GiveFont(CFont* font)
    {
        delete Font;
        Font = font;
    }
};

Bytes FaceBytes(const CTitledObject& object)
{
    const Grob& face = object.GetFaceList();
    return Bytes(face.GetList(), face.GetList() + face.GetLength());
}

Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The title text that a face with one text command carries.
std::string FaceText(const CTitledObject& object)
{
    const Bytes bytes = FaceBytes(object);
    if (bytes.size() < 6)
        return "(no text command)";
    return std::string(reinterpret_cast<const char*>(bytes.data() + 5));
}

struct TitledFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(MakePaper(surface, 200, 60));
        object.SetSurface(&surface);
        object.SetX(10);
        object.SetY(5);
        object.SetWidth(80);
        object.SetHeight(26);
    }

    CSurface surface;
    CTitledProbe object;
};

// ---- The four faces -----------------------------------------------------------

TEST_F(TitledFixture, TitleFacesHaveTheirCommandBytes)
{
    const std::string title = "Extract As";
    ASSERT_LE(surface.CurrentFont()->StringWidth(title.c_str()), 78) << "the title must fit for these bytes";
    const uint16_t highlight = CurrentBevel->Highlight();
    const uint16_t shadow = CurrentBevel->Shadow();
    const uint16_t dark = CurrentBevel->Dark();

    // cx = 81 / 2 = 40, cy = 27 / 2 = 13.
    ASSERT_TRUE(object.SetTitle(title.c_str()));
    EXPECT_EQ(
        FaceBytes(object), Joined({ { GrobColor, 0, GrobCenteredText, 40, 13 }, Text(title), { GrobEnd } }));

    ASSERT_TRUE(object.SetTitleDisabled(title.c_str()));
    EXPECT_EQ(FaceBytes(object),
        Joined({ { GrobColor, uint8_t(highlight), GrobCenteredText, 40, 13 }, Text(title),
            { GrobColor, uint8_t(shadow), GrobCenteredText, 39, 12 }, Text(title), { GrobEnd } }));

    ASSERT_TRUE(object.SetTitleAt(title.c_str(), 12));
    EXPECT_EQ(FaceBytes(object), Joined({ { GrobColor, 12, GrobText, 0, 0 }, Text(title), { GrobEnd } }));

    // A colour number keeps its low four bits.
    ASSERT_TRUE(object.SetTitleAt(title.c_str(), 20));
    EXPECT_EQ(FaceBytes(object), Joined({ { GrobColor, 4, GrobText, 0, 0 }, Text(title), { GrobEnd } }));

    ASSERT_TRUE(object.SetTitleLeft(title.c_str()));
    EXPECT_EQ(FaceBytes(object),
        Joined({ { GrobColor, uint8_t(dark), GrobText, 0, 0 }, Text(title), { GrobEnd } }));
    EXPECT_STREQ(object.GetTitle(), title.c_str());
}

TEST_F(TitledFixture, CentreBytesOfOddEmptyAndHugeBoxes)
{
    struct Case {
        int16_t width, height;
        uint8_t cx, cy, shadowX, shadowY;
    };
    const Case cases[] = {
        { 81, 27, 41, 14, 40, 13 },
        { 0, 0, 0, 0, 0, 0 },
        { 1, 1, 1, 1, 0, 0 },
        { 509, 509, 255, 255, 254, 254 },
        // Wider than a byte can hold: the centre stays at the last coordinate.
        { 600, 1000, 255, 255, 255, 255 },
        { -7, -3, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        object.SetWidth(c.width);
        object.SetHeight(c.height);
        ASSERT_TRUE(object.SetTitleDisabled(""));
        EXPECT_EQ(FaceBytes(object),
            (Bytes { GrobColor, uint8_t(CurrentBevel->Highlight()), GrobCenteredText, c.cx, c.cy, 0,
                GrobColor, uint8_t(CurrentBevel->Shadow()), GrobCenteredText, c.shadowX, c.shadowY, 0,
                GrobEnd }));
    }
}

// ---- Cutting the title -----------------------------------------------------------

// Whatever the width, the face shows the whole title when it fits into
// Width - 2 pixels, else the longest prefix that fits with an ellipsis
// after it: the cut face fits, one more character would not, and a UTF-8
// character is never split. Where not even the ellipsis fits: nothing.
TEST_F(TitledFixture, TitleIsCutToWhatFitsIntoTheWidthLessTwoWithAnEllipsis)
{
    const CFont* font = surface.CurrentFont();
    const std::string ellipsis = "\xE2\x80\xA6";
    const int32_t ellipsisWidth = font->StringWidth(ellipsis.c_str());
    const char* titles[] = { "Extract As", "Grüße aus Köln", "日本語のファイル" };
    for (const char* title : titles) {
        const std::string whole = title;
        const int32_t full = font->StringWidth(title);
        for (int32_t width : { -5, 0, 1, 2, 3, 4, 9, 15, 24, 40, 61, full + 1, full + 2, 300 }) {
            SCOPED_TRACE(std::string(title) + " in width " + std::to_string(width));
            object.SetWidth(int16_t(width));
            ASSERT_TRUE(object.SetTitle(title));
            const std::string shown = FaceText(object);
            if (width - 2 >= full) {
                EXPECT_EQ(shown, whole);
                continue;
            }
            if (width - 2 < ellipsisWidth) {
                EXPECT_EQ(shown, "");
                continue;
            }
            ASSERT_GE(shown.size(), ellipsis.size());
            ASSERT_EQ(shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis), 0) << shown;
            const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
            ASSERT_EQ(whole.compare(0, kept.size(), kept), 0) << "not a prefix: " << kept;
            EXPECT_LE(font->StringWidth(shown.c_str()), width - 2);
            // The next byte starts a character, and that character would not fit.
            const unsigned char next = uint8_t(whole[kept.size()]);
            EXPECT_NE(next & 0xC0, 0x80) << "cut inside a character";
            uint32_t end = uint32_t(kept.size()) + 1;
            while (end < whole.size() && (uint8_t(whole[end]) & 0xC0) == 0x80)
                ++end;
            EXPECT_GT(font->StringWidth((whole.substr(0, end) + ellipsis).c_str()), width - 2);
        }
    }
}

TEST_F(TitledFixture, OwnFontMeasuresTheTitleAndTheSurfaceGetsItsFontBack)
{
    // A font twice as high shows fewer characters in the same width.
    auto* big = new CFont;
    CFontDesc desc;
    desc.Height = 24;
    ASSERT_TRUE(big->Create(desc));
    object.GiveFont(big);
    object.SetWidth(60);
    CFont* surfaceFont = surface.CurrentFont();
    const char* title = "Extract all attachments";
    ASSERT_TRUE(object.SetTitle(title));
    EXPECT_EQ(FaceText(object), big->FitWithEllipsis(title, 58));
    EXPECT_LT(big->FitChars(title, 58), surfaceFont->FitChars(title, 58));
    EXPECT_EQ(surface.CurrentFont(), surfaceFont);

    // Drawing uses the own font as well, and gives the surface its font back.
    object.SetOutline(7);
    object.SetShowFocus(false);
    ASSERT_TRUE(object.Draw());
    EXPECT_EQ(surface.CurrentFont(), surfaceFont);

    CSurface reference;
    ASSERT_TRUE(MakePaper(reference, 200, 60));
    reference.SetColor(0);
    reference.SetFont(big);
    const std::string shown = FaceText(object);
    ASSERT_TRUE(reference.DrawString(
        10 + 30 - big->StringWidth(shown.c_str()) / 2, 5 + 13 - big->LineHeight() / 2, shown.c_str()));
    reference.SetFont(nullptr);
    EXPECT_TRUE(SamePixels(surface, reference, "titled-own-font"));
}

// ---- Storing the title ----------------------------------------------------------

TEST_F(TitledFixture, SameTitleRebuildsTheFaceWithoutStoringTheText)
{
    ASSERT_TRUE(object.SetTitle("Close"));
    const char* stored = object.GetTitle();
    object.SetWidth(40);
    ASSERT_TRUE(object.SetTitle("Close"));
    EXPECT_EQ(object.GetTitle(), stored);
    EXPECT_EQ(FaceBytes(object)[3], 20); // the centre of the new width
    ASSERT_TRUE(object.SetTitle(stored));
    EXPECT_EQ(object.GetTitle(), stored);
}

TEST_F(TitledFixture, FailedStoreChangesNothing)
{
    ASSERT_TRUE(object.SetTitle("Close"));
    const Bytes face = FaceBytes(object);
    HeapFailAfter(1);
    const bool stored = object.SetTitle("Extract");
    HeapFailAfter(0);
    EXPECT_FALSE(stored);
    EXPECT_STREQ(object.GetTitle(), "Close");
    EXPECT_EQ(FaceBytes(object), face);
}

TEST_F(TitledFixture, FailedBuildLeavesTheFaceEmpty)
{
    ASSERT_TRUE(object.SetTitle("Close"));
    ReportError(ErrClear);
    HeapFailAfter(1); // the command bytes; the title is not stored again
    const bool built = object.SetTitle("Close");
    HeapFailAfter(0);
    EXPECT_FALSE(built);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory in Grob.\n\n");
    EXPECT_TRUE(object.GetFaceList().IsEmpty());
    EXPECT_STREQ(object.GetTitle(), "Close");
}

TEST_F(TitledFixture, RefusedFaceListLeavesTheFaceEmpty)
{
    ASSERT_TRUE(object.SetTitle("Close"));
    const uint8_t bad[] = { GrobColor, 1, 3, GrobEnd };
    EXPECT_FALSE(object.SetFaceList(bad, sizeof bad));
    EXPECT_STREQ(ReportError(ErrGet), "Unrecognized command at 2 in Grob list.\n\n");
    EXPECT_TRUE(object.GetFaceList().IsEmpty());
    EXPECT_STREQ(object.GetTitle(), "Close");
}

// ---- Attach --------------------------------------------------------------------

TEST(TitledAttach, AttachRebuildsTheNormalFaceForTheNewSurfaceAndSize)
{
    CScreen screen;
    ASSERT_TRUE(screen.Offscreen().CreateOffscreen(200, 60, 8));
    CTitledProbe object;
    // A title read from a description is only stored.
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Title Extract\nWidth 60\nHeight 21\n", true));
    EXPECT_EQ(object.DescribeAll(DescRead, file), DescEnd);
    EXPECT_STREQ(object.GetTitle(), "Extract");
    EXPECT_TRUE(object.GetFaceList().IsEmpty());

    ASSERT_TRUE(object.Attach(&screen));
    EXPECT_EQ(object.GetSurface(), &screen.Offscreen());
    const CFont* font = screen.Offscreen().CurrentFont();
    const uint32_t fits = font->FitChars("Extract", 58);
    EXPECT_EQ(FaceBytes(object),
        Joined(
            { { GrobColor, 0, GrobCenteredText, 30, 11 }, Text(std::string("Extract", fits)), { GrobEnd } }));

    // A disabled look is replaced by the normal one, for the new size.
    ASSERT_TRUE(object.SetTitleDisabled("Extract"));
    object.SetWidth(2);
    ASSERT_TRUE(object.Attach(&screen));
    EXPECT_EQ(FaceBytes(object), (Bytes { GrobColor, 0, GrobCenteredText, 1, 11, 0, GrobEnd }));
}

// ---- Draw ---------------------------------------------------------------------

// A filled square over the face's whole 99 x 99 box.
const uint8_t FullSquare[] = { GrobColor, 12, GrobPolygon, 4, 0, 0, 99, 0, 99, 99, 0, 99, GrobEnd };

TEST_F(TitledFixture, FaceIsDrawnAtTheCornerOrScaledIntoTheInnerBox)
{
    object.SetOutline(7); // no outline: only the face is drawn
    object.SetShowFocus(false);
    const uint32_t ink = StandardColorValue(12);

    // At the corner the square keeps its size: 0..99 from (10, 5), cut by
    // the surface's bottom.
    ASSERT_TRUE(object.SetFaceList(FullSquare, sizeof FullSquare));
    ASSERT_TRUE(object.Draw());
    EXPECT_TRUE(PixelsFollow(
        surface, [&](int32_t x, int32_t y) { return x >= 10 && x <= 109 && y >= 5 ? ink : Paper; },
        "titled-face-corner"));

    // Scaled: the box (X + 4, Y + 4, Width - 9, Height - 9); the extent maps
    // to its width and height, so the square covers X + 4 .. X + Width - 5.
    FillPaper(surface);
    object.SetScaled(true);
    ASSERT_TRUE(object.Draw());
    EXPECT_TRUE(PixelsFollow(
        surface,
        [&](int32_t x, int32_t y) {
            return x >= 14 && x <= 10 + 80 - 5 && y >= 9 && y <= 5 + 26 - 5 ? ink : Paper;
        },
        "titled-face-scaled"));
    EXPECT_FALSE(object.GetNeedsRedraw());
}

TEST_F(TitledFixture, DrawAddsOutlineAndFailsLikeTheBase)
{
    ASSERT_TRUE(object.SetTitle("OK"));
    object.SetOutline(1);
    ASSERT_TRUE(object.Draw());
    EXPECT_NE(At(surface, 10, 5), Paper); // the outline's corner
    const PixelRect ink = InkBounds(surface);
    EXPECT_GE(ink.x, 10 - 2);
    EXPECT_LE(ink.x + ink.w, 10 + 80 + 2);

    CTitledProbe loose; // no surface
    loose.SetTitle("OK");
    ReportError(ErrClear);
    EXPECT_FALSE(loose.Draw());
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

// ---- Focus and Describe ----------------------------------------------------------

TEST(TitledObject, NeverTakesTheFocus)
{
    CTitledObject object;
    for (int request = FocusLose; request <= FocusPastFirst; ++request)
        EXPECT_FALSE(object.Focus(request)) << request;
    EXPECT_FALSE(object.GetHasFocus());
    EXPECT_STREQ(object.GetTypeName(), "Unknown");
    EXPECT_EQ(ClassRegistry().Create("TitledObject"), nullptr);
}

TEST(TitledObject, DescriptionAddsTheTitleAfterTheBaseLines)
{
    CTitledObject object;
    ASSERT_TRUE(object.SetTitle("Extract As"));
    int result = -1;
    const std::vector<std::string> lines
        = WrittenLines("titled", [&](CDescFile& file) { result = object.DescribeAll(DescWrite, file); });
    EXPECT_EQ(result, DescDone);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "X 0");
    EXPECT_EQ(lines[8], "Key ");
    EXPECT_EQ(lines[9], "Title Extract As");

    // Read back: the title and the base keys; an unknown key ends the object.
    CTitledObject read;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("X 4\nTitle  two  spaces\nKey Go\nOther 1\n", true));
    EXPECT_EQ(read.DescribeAll(DescRead, file), DescDone);
    EXPECT_STREQ(read.GetTitle(), " two  spaces");
    EXPECT_EQ(read.GetX(), 4);
    EXPECT_STREQ(read.GetKey(), "Go");
    EXPECT_EQ(CurrentKeyword(file), "Other");

    // No value of its own.
    EXPECT_EQ(read.Describe(DescReadValue, file), DescNotMine);
    EXPECT_EQ(read.Describe(DescWriteValue, file), DescDone);
}

} // namespace
