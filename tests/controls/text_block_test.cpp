// The text block: where its lines land (compared pixel for pixel with the
// same lines drawn by hand at the places the layout rules give), splitting
// a text into lines, and its description lines and value line.

#include "controls/text_block.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

// A text block with a font of its own.
class COwnFontTextBlock : public CTextBlock {
public:
    explicit COwnFontTextBlock(CFont* font) { Font = font; } // owned from here on
};

// A font whose cell is exactly `height` pixels (faces other than "Arial"
// take the height as it is).
bool MakeFont(CFont& font, uint16_t height)
{
    CFontDesc desc;
    if (!desc.Face.Set("Liberation Sans"))
        return false;
    desc.Height = height;
    return font.Create(desc) && font.LineHeight() == height;
}

constexpr int32_t SurfaceW = 240, SurfaceH = 240;

// Reads the block from description lines, on a surface using `font`.
void ReadBlock(CTextBlock& block, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(block.DescribeAll(DescRead, file), DescEnd);
}

// What the block should show: its box in Face (outline 0 is a Face
// rectangle), then each line in Dark at its expected top-left corner, in
// `font`.
struct ExpectedLine {
    std::string text;
    int32_t x;
    int32_t y;
};

void DrawExpected(CSurface& reference, CFont& font, int32_t x, int32_t y, int32_t w, int32_t h,
    const std::vector<ExpectedLine>& lines)
{
    FillPaper(reference);
    reference.SetColor(CurrentBevel->Face());
    reference.FillRect(x, y, w, h);
    CFont* before = reference.CurrentFont();
    reference.SetFont(&font);
    reference.SetColor(CurrentBevel->Dark());
    for (const ExpectedLine& line : lines)
        reference.DrawString(line.x, line.y, line.text.c_str());
    reference.SetFont(before);
}

// One layout case: the block at (BlockX, BlockY), its box size, justification,
// spacing and lines; where the first line's top is expected relative to
// BlockY; the x of each line follows from its measured width.
struct LayoutCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t justify;
    uint16_t spacing;
    Lines lines;
    int32_t firstTop; // relative to BlockY
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

constexpr int32_t BlockX = 40, BlockY = 20;

// Where a line of width w starts under each justification, as the block
// is meant to place it.
int32_t ExpectedLeft(int32_t justify, int32_t width, int32_t lineWidth)
{
    if (justify == 1)
        return BlockX + (width - lineWidth) / 2;
    if (justify == 2)
        return BlockX + width - lineWidth;
    return BlockX;
}

class TextBlockLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(TextBlockLayout, LinesLandWhereTheRulesPlaceThem)
{
    const LayoutCase& c = GetParam();
    CFont font; // 14-pixel cells
    ASSERT_TRUE(MakeFont(font, 14));
    CSurface surface, reference;
    ASSERT_TRUE(MakePaper(surface, SurfaceW, SurfaceH));
    ASSERT_TRUE(MakePaper(reference, SurfaceW, SurfaceH));
    surface.SetFont(&font);

    CTextBlock block;
    std::string text = "X " + std::to_string(BlockX) + "\nY " + std::to_string(BlockY) + "\nWidth "
        + std::to_string(c.width) + "\nHeight " + std::to_string(c.height) + "\nOutline 0\nTextSpacing "
        + std::to_string(c.spacing) + "\nTextJustify " + std::to_string(c.justify) + "\nTextLines\n";
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        text += std::to_string(i) + " " + c.lines[i] + "\n";
    ReadBlock(block, text);
    block.SetSurface(&surface);
    ASSERT_TRUE(block.Draw());
    EXPECT_FALSE(block.GetNeedsRedraw());

    std::vector<ExpectedLine> expected;
    int32_t top = BlockY + c.firstTop;
    for (const std::string& line : c.lines) {
        expected.push_back({ line, ExpectedLeft(c.justify, c.width, font.StringWidth(line.c_str())), top });
        top += 14 + c.spacing;
    }
    DrawExpected(reference, font, BlockX, BlockY, c.width, c.height, expected);
    EXPECT_TRUE(SamePixels(surface, reference, std::string("textblock-") + c.name));
    surface.SetFont(nullptr);
}

const Lines TenLines = { "Tobrin", "lists and extracts", "the attachments", "of TNEF streams", "",
    "Version 0.1", "Orvane", "framework", "About", "box" };

INSTANTIATE_TEST_SUITE_P(Cases, TextBlockLayout,
    ::testing::Values(
        // Ten 15-pixel lines in 170 pixels: 150 used, (170 - 150) / 2 + 1 / 2 = 10.
        LayoutCase { "ten-lines", 160, 170, 1, 1, TenLines, 10 },
        // Spacing 4: lines of 18; two lines use 36 of 60: 12 + 2.
        LayoutCase { "spacing", 160, 60, 0, 4, { "one", "two" }, 14 },
        // An odd remainder rounds down: 3 lines of 15 in 50 give 2.
        LayoutCase { "odd-rest", 160, 50, 2, 1, { "a", "bb", "ccc" }, 2 },
        // Lines that do not fit start at the top and run below the box.
        LayoutCase { "overflow", 160, 100, 1, 1, TenLines, 0 },
        // Exactly filled counts as not fitting: the top stays at Y.
        LayoutCase { "exact", 160, 45, 0, 1, { "a", "b", "c" }, 0 },
        LayoutCase { "left", 160, 40, 0, 1, { "left line", "x" }, 5 },
        LayoutCase { "centre", 161, 40, 1, 1, { "centre line", "x" }, 5 },
        LayoutCase { "right", 160, 40, 2, 1, { "right line", "x" }, 5 },
        // Other values place lines on the left.
        LayoutCase { "justify-7", 160, 40, 7, 1, { "seven", "x" }, 5 },
        LayoutCase { "justify-minus-1", 160, 40, -1, 1, { "minus one", "x" }, 5 },
        // A line wider than the block, centred, starts left of X by half the excess.
        LayoutCase { "wide-centred", 30, 40, 1, 1, { "a line far wider than the block" }, 12 },
        LayoutCase { "no-lines", 160, 40, 1, 1, {}, 20 }),
    [](const ::testing::TestParamInfo<LayoutCase>& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST(TextBlockDraw, WideCentredLineStartsLeftOfTheBox)
{
    // The rule behind the "wide-centred" case, with the numbers visible.
    CFont font;
    ASSERT_TRUE(MakeFont(font, 14));
    const char* line = "a line far wider than the block";
    const int32_t lineWidth = font.StringWidth(line);
    ASSERT_GT(lineWidth, 30);
    EXPECT_LT(ExpectedLeft(1, 30, lineWidth), BlockX);
    EXPECT_EQ(BlockX - ExpectedLeft(1, 30, lineWidth), (lineWidth - 30) / 2);
}

TEST(TextBlockDraw, OwnFontMeasuresAndDrawsTheLines)
{
    // The block's own font (24-pixel cells) is larger than the surface's
    // (14): lines are placed and drawn with it, and the surface's font is
    // current again afterwards.
    CFont surfaceFont;
    ASSERT_TRUE(MakeFont(surfaceFont, 14));
    CSurface surface, reference;
    ASSERT_TRUE(MakePaper(surface, SurfaceW, SurfaceH));
    ASSERT_TRUE(MakePaper(reference, SurfaceW, SurfaceH));
    surface.SetFont(&surfaceFont);
    CFont* own = new CFont;
    COwnFontTextBlock block(own);
    ASSERT_TRUE(MakeFont(*own, 24));
    ReadBlock(
        block, "X 40\nY 20\nWidth 160\nHeight 100\nOutline 0\nTextJustify 1\nTextLines\n0 Big\n1 lines\n");
    block.SetSurface(&surface);
    ASSERT_TRUE(block.Draw());
    EXPECT_EQ(surface.CurrentFont(), &surfaceFont);

    // Lines of 25 pixels: two use 50 of 100, so the first starts 25 down.
    DrawExpected(reference, *own, BlockX, BlockY, 160, 100,
        { { "Big", ExpectedLeft(1, 160, own->StringWidth("Big")), BlockY + 25 },
            { "lines", ExpectedLeft(1, 160, own->StringWidth("lines")), BlockY + 50 } });
    EXPECT_TRUE(SamePixels(surface, reference, "textblock-own-font"));
    surface.SetFont(nullptr);
}

TEST(TextBlockDraw, OutlineIsDrawnBeforeTheText)
{
    // Outline 1 (raised: a Light left column) around a block 20 pixels
    // wide; a right-justified line far wider than the block crosses that
    // column and, drawn after the outline, shows over it.
    CFont font;
    ASSERT_TRUE(MakeFont(font, 14));
    const char* box = "X 60\nY 40\nWidth 20\nHeight 30\nOutline 1\nTextJustify 2\n";
    CSurface surface, bare;
    ASSERT_TRUE(MakePaper(surface, SurfaceW, SurfaceH));
    ASSERT_TRUE(MakePaper(bare, SurfaceW, SurfaceH));
    surface.SetFont(&font);
    bare.SetFont(&font);
    CTextBlock block, empty;
    ReadBlock(block, std::string(box) + "TextLines\n0 WWWWWWWWWWWW\n");
    ReadBlock(empty, box);
    block.SetSurface(&surface);
    empty.SetSurface(&bare);
    ASSERT_TRUE(block.Draw());
    ASSERT_TRUE(empty.Draw());
    int covered = 0;
    for (int32_t y = 40; y < 70; ++y)
        if (At(surface, 60, y) != At(bare, 60, y))
            ++covered;
    EXPECT_GT(covered, 0);
    surface.SetFont(nullptr);
    bare.SetFont(nullptr);
}

TEST(TextBlockDraw, NoSurfaceReportsAndDrawsNothing)
{
    CTextBlock block;
    ReportError(ErrClear);
    EXPECT_FALSE(block.Draw());
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

// ---- SetText ----

struct SplitCase {
    const char* text;
    Lines lines;
};

TEST(TextBlockText, SetTextSplitsAtLineFeeds)
{
    const SplitCase cases[] = {
        { "a\n\nb", { "a", "", "b" } }, // empty pieces are lines
        { "a\n", { "a" } }, // a final line feed starts no further line
        { "", {} }, { "\n", { "" } }, { "\n\n", { "", "" } }, { "one line", { "one line" } },
        { "x\r\ny\r", { "x\r", "y\r" } }, // carriage returns stay
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        CTextBlock block;
        ASSERT_TRUE(block.SetText("old\nlines\nhere"));
        ASSERT_TRUE(block.SetText(c.text));
        EXPECT_TRUE(block.GetNeedsRedraw());
        Lines got;
        for (uint32_t i = 0; i < block.GetLineCount(); ++i)
            got.push_back(block.GetLine(i));
        EXPECT_EQ(got, c.lines);
    }
}

TEST(TextBlockText, SetTextAcceptsNullAndItsOwnLines)
{
    CTextBlock block;
    ASSERT_TRUE(block.SetText(nullptr));
    EXPECT_EQ(block.GetLineCount(), 0u);
    ASSERT_TRUE(block.SetText("first\nsecond"));
    // The text is one of the lines about to be replaced.
    ASSERT_TRUE(block.SetText(block.GetLine(1)));
    ASSERT_EQ(block.GetLineCount(), 1u);
    EXPECT_STREQ(block.GetLine(0), "second");
    EXPECT_STREQ(block.GetLine(5), "");
}

TEST(TextBlockText, JustifyAndSpacingRedrawOnlyWhenChanged)
{
    CTextBlock block;
    EXPECT_EQ(block.GetJustify(), 1);
    EXPECT_EQ(block.GetSpacing(), 1);
    block.SetJustify(1);
    block.SetSpacing(1);
    EXPECT_FALSE(block.GetNeedsRedraw());
    block.SetJustify(2);
    EXPECT_TRUE(block.GetNeedsRedraw());

    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 20, 20));
    block.SetSurface(&surface);
    ASSERT_TRUE(block.Draw());
    block.SetSpacing(3);
    EXPECT_TRUE(block.GetNeedsRedraw());
}

TEST(TextBlockText, NeverTakesTheFocus)
{
    CTextBlock block;
    block.Place(nullptr, 0, 0, 100, 20);
    for (int request = FocusLose; request <= FocusPastFirst; ++request)
        EXPECT_FALSE(block.Focus(request)) << request;
    TestEvent click(DeviceMouse, PointerDown, 10, 10, ButtonLeft);
    EXPECT_EQ(block.HandleEvent(click), nullptr);
    EXPECT_FALSE(block.GetHasFocus());
}

// ---- Description ----

TEST(TextBlockDescribe, WritesBaseKeysThenLinesSpacingAndJustify)
{
    CTextBlock block;
    ASSERT_TRUE(block.SetText("Tobrin\n\nabout"));
    block.SetJustify(-3);
    block.SetSpacing(2);
    int result = -1;
    const Lines lines
        = WrittenLines("textblock-write", [&](CDescFile& out) { result = block.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CurrentBevel->Face());
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key ", "TextLines", "0 Tobrin", "1 ", "2 about", "TextSpacing 2",
            "TextJustify -3" }));
}

TEST(TextBlockDescribe, ReadingLinesTwiceAppends)
{
    CTextBlock block;
    ReadBlock(block, "TextLines\n0 a\nTextJustify 0\nTextLines\n0 b\n1 c\n");
    ASSERT_EQ(block.GetLineCount(), 3u);
    EXPECT_STREQ(block.GetLine(2), "c");
    EXPECT_EQ(block.GetJustify(), 0);
}

TEST(TextBlockDescribe, ValueLineReplacesAllLines)
{
    CTextBlock block;
    ASSERT_TRUE(block.SetKey("about"));
    ASSERT_TRUE(block.SetText("one\ntwo\nthree"));
    CDescFile file;
    ASSERT_TRUE(file.OpenText("other ignored\nabout the new text\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(block.Describe(DescReadValue, file), DescNotMine);
    EXPECT_EQ(block.GetLineCount(), 3u);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(block.Describe(DescReadValue, file), DescNextLine);
    ASSERT_EQ(block.GetLineCount(), 1u);
    EXPECT_STREQ(block.GetLine(0), "the new text");
    EXPECT_TRUE(block.GetNeedsRedraw());
}

TEST(TextBlockDescribe, EmptyKeyNeverMatchesAndNothingIsWrittenAsAValue)
{
    CTextBlock block;
    ASSERT_TRUE(block.SetText("kept"));
    CDescFile file;
    ASSERT_TRUE(file.OpenText(" replaced\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(block.Describe(DescReadValue, file), DescNotMine);
    EXPECT_STREQ(block.GetLine(0), "kept");
    ASSERT_TRUE(block.SetKey("about"));
    const Lines lines = WrittenLines("textblock-value", [&](CDescFile& out) {
        EXPECT_EQ(block.Describe(DescWriteValue, out), DescDone);
        EXPECT_EQ(block.Describe(9, out), DescDone);
    });
    EXPECT_TRUE(lines.empty());
}

} // namespace
