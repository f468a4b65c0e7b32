/*
 * Tests font descriptions, and how fonts are made, measured and drawn. Expected widths come from
 * other measurements of the same fonts, and expected pixels from a second canvas drawn another
 * way, so the results hold whichever font files are installed. Text may carry the style codes 1, 2
 * and 3, which toggle bold, underline and italic; StringWidth and DrawString split it into runs,
 * and the tests rebuild those runs with TextWidth and DrawRun on separately styled fonts.
 * HeapFailAfter, the face cache and the glyph count are shared by the whole program, so the tests
 * switch the first off again and compare the counts only with an earlier reading.
 */
#include "graphics/font.h"

#include "foundation/heap.h"
#include "foundation/utf8.h"
#include "platform/font_backend.h"
#include "tests/platform/guarded_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Font files and FreeType versions differ between machines: these tests
// compare measurements with one another and check where drawing may change
// pixels, never the exact widths or glyph shapes.

namespace {

constexpr uint32_t White = 0xFFFFFF;

// A font of the default description with the given styles switched on.
struct StyledFont {
    CFont font;
    // ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // Create is reported by EXPECT and the test carries on with the font as it is.
    explicit StyledFont(bool bold, bool underline = false, bool italic = false)
    {
        CFontDesc desc;
        EXPECT_TRUE(font.Create(desc, desc.Width, desc.Height, bold, underline, italic));
    }
};

uint16_t Width(const CFont& font, const std::string& text)
{
    // Measures the text as one run in the font's own style, the yardstick for the sums that
    // StringWidth must reach.
    return font.TextWidth(text.data(), uint32_t(text.size()));
}

} // namespace

TEST(CFontDesc, DefaultsAndCopy)
{
    CFontDesc desc;
    EXPECT_STREQ(desc.Face.GetText(), "Arial");
    EXPECT_EQ(desc.Width, 0);
    EXPECT_EQ(desc.Height, 12);
    EXPECT_FALSE(desc.Bold || desc.Underline || desc.Italic);

    // Starts with the defaults, so each value found in it after CopyTo must have come from desc.
    CFontDesc other;
    desc.Face.Set("Liberation Serif");
    desc.Width = 7;
    desc.Height = 20;
    desc.Italic = 1;
    ASSERT_TRUE(desc.CopyTo(other));
    EXPECT_STREQ(other.Face.GetText(), "Liberation Serif");
    EXPECT_EQ(other.Width, 7);
    EXPECT_EQ(other.Height, 20);
    EXPECT_EQ(other.Italic, 1);
    EXPECT_EQ(other.Bold, 0);
    other.SetDefaults();
    EXPECT_STREQ(other.Face.GetText(), "Arial");
    EXPECT_EQ(other.Height, 12);
    EXPECT_EQ(other.Italic, 0);

    // Makes an allocation inside CopyTo fail, which it must report by answering false. The call
    // with 0 afterwards switches this off; without it the heap would stay armed for the code that
    // follows.
    HeapFailAfter(1);
    EXPECT_FALSE(desc.CopyTo(other)) << "the face cannot be copied";
    HeapFailAfter(0);
}

TEST(CFontDesc, StyleCodesToggle)
{
    // The flags are those left after the whole sequence. In "\1\2\3\2" all three go on and the
    // second 2 takes underline off again, which leaves bold and italic. The last row holds codes
    // that must change nothing; "\37" is octal for 31.
    const struct {
        const char* codes;
        uint8_t bold, underline, italic;
    } cases[] = {
        { "\1", 1, 0, 0 },
        { "\1\1", 0, 0, 0 },
        { "\2", 0, 1, 0 },
        { "\3", 0, 0, 1 },
        { "\1\2\3", 1, 1, 1 },
        { "\1\2\3\2", 1, 0, 1 },
        { "\4\5\37", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        CFontDesc desc;
        for (const char* code = c.codes; *code; ++code)
            desc.ApplyStyleCode(uint8_t(*code));
        // The codes do not print, so the message gives only how many there were.
        EXPECT_EQ(desc.Bold, c.bold) << "codes " << std::strlen(c.codes);
        EXPECT_EQ(desc.Underline, c.underline);
        EXPECT_EQ(desc.Italic, c.italic);
    }
}

TEST(CFont, ArialCellIsFiveQuartersOfTheHeight)
{
    // Not passed to Create: a font is usable as soon as it is constructed, with the default
    // description.
    CFont standard;
    ASSERT_TRUE(standard.IsMade());
    EXPECT_EQ(standard.LineHeight(), 15) << "the default font asks for 12 x 5 / 4";

    // The quarter is cut off, not rounded up: 13 x 5 / 4 = 16.25 gives 16. The other faces keep
    // their height, even "arial" in small letters.
    const struct {
        const char* face;
        uint16_t height;
        uint16_t lineHeight;
    } cases[] = {
        { "Arial", 16, 20 },
        { "Arial", 13, 16 },
        { "Liberation Sans", 12, 12 },
        { "arial", 12, 12 }, // the correction is for the exact name only
        { "DejaVu Sans", 15, 15 },
    };
    for (const auto& c : cases) {
        CFontDesc desc;
        desc.Face.Set(c.face);
        desc.Height = c.height;
        CFont font;
        ASSERT_TRUE(font.Create(desc)) << c.face;
        EXPECT_EQ(font.LineHeight(), c.lineHeight) << c.face << " " << c.height;
        CFontDesc made;
        // Had the description kept the corrected height, making a font from it would correct it
        // twice: 13 would become 16, and then 20.
        ASSERT_TRUE(font.GetDesc(made));
        EXPECT_STREQ(made.Face.GetText(), c.face);
        EXPECT_EQ(made.Height, c.height) << "the description keeps the height before the correction";
    }
}

TEST(CFont, CreateRecordsTheValuesItWasMadeWith)
{
    CFontDesc desc;
    desc.Face.Set("Liberation Serif");
    CFont font;
    // The arguments differ from desc, which still has height 12 and no styles, so the checks below
    // show that the arguments are recorded and only the face is taken from desc.
    ASSERT_TRUE(font.Create(desc, 0, 18, true, true, false));
    CFontDesc made;
    ASSERT_TRUE(font.GetDesc(made));
    EXPECT_STREQ(made.Face.GetText(), "Liberation Serif");
    EXPECT_EQ(made.Height, 18);
    EXPECT_EQ(made.Bold, 1);
    EXPECT_EQ(made.Underline, 1);
    EXPECT_EQ(made.Italic, 0);

    // Re-made from its own description, it comes out the same.
    ASSERT_TRUE(font.GetDesc(made));
    uint16_t width = Width(font, "same again");
    // Create runs here on a font that is already made and has to replace it.
    ASSERT_TRUE(font.Create(made));
    EXPECT_EQ(Width(font, "same again"), width);
}

// Whatever allocation fails, the font is either wholly made or not made at
// all, and an unmade font measures 8 by 8.
TEST(CFont, AFailedCreateLeavesAnUnmadeFont)
{
    CFontDesc desc;
    desc.Face.Set("Liberation Sans");
    desc.Height = 20;
    // Guards the loop against proving nothing: if no allocation ever failed, each Create would
    // succeed and the checks for an unmade font would be skipped.
    bool sawFailure = false;
    for (unsigned failing = 1; failing <= 4; ++failing) {
        CFont font;
        // Armed just before Create and switched off right after it, so that the measuring, the
        // canvas and the messages below allocate normally.
        HeapFailAfter(failing);
        bool made = font.Create(desc);
        HeapFailAfter(0);
        EXPECT_EQ(made, font.IsMade());
        if (made) {
            // The face is not "Arial", so the height of 20 is used without the correction.
            EXPECT_EQ(font.LineHeight(), 20);
            continue;
        }
        sawFailure = true;
        EXPECT_EQ(font.LineHeight(), CFont::UnmadeSize);
        // The answer is the same for fifteen characters as for one: an unmade font does not add up
        // characters.
        EXPECT_EQ(font.TextWidth("anything at all", 15), CFont::UnmadeSize);
        EXPECT_EQ(font.CharWidth('W'), CFont::UnmadeSize);
        EXPECT_EQ(font.StringWidth("plain"), CFont::UnmadeSize);
        CFontDesc after;
        ASSERT_TRUE(font.GetDesc(after));
        EXPECT_EQ(after.Height, 12) << "the description is back to the defaults";
        GuardedCanvas canvas(40, 20);
        // The run still advances by the fixed size, though no pixel changes.
        EXPECT_EQ(font.DrawRun(canvas.buffer, canvas.Whole(), 0, 0, "x", 1, 0), CFont::UnmadeSize);
        EXPECT_TRUE(canvas.IsBlank());
    }
    EXPECT_TRUE(sawFailure);
    CFont font;
    HeapFailAfter(1);
    ASSERT_FALSE(font.Create(desc));
    HeapFailAfter(0);
    // The same object is tried again, so a failed Create must leave nothing behind that hinders
    // the next one.
    ASSERT_TRUE(font.Create(desc)) << "a later Create succeeds";
    EXPECT_EQ(font.LineHeight(), 20);
}

TEST(CFont, ManyFontsOfOneDescriptionShareOneFace)
{
    CFontDesc desc;
    desc.Height = 27;
    CFont first;
    ASSERT_TRUE(first.Create(desc));
    // Read after the first font is made, because tests that ran earlier may have cached faces too.
    // Only growth from here on counts.
    std::size_t faces = FontCachedFaceCount();
    std::vector<CFont> fonts(200);
    for (CFont& font : fonts)
        ASSERT_TRUE(font.Create(desc));
    EXPECT_EQ(FontCachedFaceCount(), faces);
    // The same pointer, not merely an equal face: the fonts share what the platform made.
    EXPECT_EQ(fonts.back().PlatformFont(), first.PlatformFont());
}

TEST(CFont, StringWidthAddsTheRunsInTheirStyles)
{
    // Each style that the codes can reach here has a font of its own, so that the expected sums do
    // not depend on the code handling under test.
    CFont plain;
    StyledFont bold(true);
    StyledFont italic(false, false, true);
    StyledFont boldItalic(true, false, true);

    EXPECT_EQ(plain.StringWidth(""), 0);
    EXPECT_EQ(plain.StringWidth("\1\2\3"), 0) << "codes have no width";
    EXPECT_EQ(plain.StringWidth("plain text"), Width(plain, "plain text"));
    EXPECT_EQ(plain.StringWidth("ab\1cd"), Width(plain, "ab") + Width(bold.font, "cd"));
    EXPECT_EQ(
        plain.StringWidth("ab\1cd\1ef"), Width(plain, "ab") + Width(bold.font, "cd") + Width(plain, "ef"));
    // Both codes are on for "both"; the second 3 takes italic off, so "bold" is measured in bold
    // alone.
    EXPECT_EQ(plain.StringWidth("\1\3both\3bold"), Width(boldItalic.font, "both") + Width(bold.font, "bold"));
    EXPECT_EQ(plain.StringWidth("\2under"), Width(plain, "under")) << "underline adds no width";
    EXPECT_EQ(plain.StringWidth("a\4b"), Width(plain, "ab")) << "code 4 toggles nothing";
    EXPECT_EQ(plain.StringWidth("\3tilt"), Width(italic.font, "tilt"));
    EXPECT_GT(plain.StringWidth("\1Bold Attachment Name"), plain.StringWidth("Bold Attachment Name"));
    // A bold font's own codes switch bold off.
    EXPECT_EQ(bold.font.StringWidth("ab\1cd"), Width(bold.font, "ab") + Width(plain, "cd"));
    // A null text counts as an empty one.
    EXPECT_EQ(plain.StringWidth(nullptr), 0);
}

TEST(CFont, EveryHighByteIsACharacter)
{
    CFont font;
    // The counter is an int, because a char could not count from 128 to 255 on platforms where it
    // is signed.
    for (int byte = 128; byte < 256; ++byte) {
        char c = char(byte);
        EXPECT_GT(font.CharWidth(c), 0) << byte;
        EXPECT_EQ(font.CharWidth(c), font.TextWidth(&c, 1));
    }
    // A UTF-8 character is measured once, as the character it encodes.
    EXPECT_EQ(font.TextWidth("\xC3\xA9", 2), font.CharWidth('\xE9'));
    // The two bytes C3 A9 and the single byte E9 stand for the same letter, so both spellings must
    // be equally wide.
    EXPECT_EQ(font.StringWidth("caf\xC3\xA9"), font.StringWidth("caf\xE9"));
}

TEST(CFont, FitCharsTable)
{
    CFont font;
    const std::string text = "Attachment";
    // The rooms in the table are built from measured widths, which keeps each row on its edge
    // whatever font is installed.
    int32_t total = font.StringWidth(text.c_str());
    int32_t lastChar = font.CharWidth('t');
    ASSERT_GT(lastChar, 0);
    // The expected number counts bytes, style codes included: "\1\2" needs no width, so both fit
    // in a room of 0.
    const struct {
        const char* text;
        int32_t maxWidth;
        uint32_t expected;
        const char* why;
    } cases[] = {
        { "Attachment", total + 50, 10, "fits with room" },
        { "Attachment", total, 10, "exact fit" },
        { "Attachment", total - 1, 9, "one pixel short drops the last character" },
        { "Attachment", total - lastChar, 9, "the last character's width short" },
        { "Attachment", 0, 0, "no room" },
        { "Attachment", -1, 0, "negative room is no room, not 65535" },
        { "Attachment", -40000, 0, "far negative" },
        { "", 0, 0, "empty text" },
        { "", -5, 0, "empty text, negative room" },
        { "\1\2", 0, 2, "codes alone take no room" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(font.FitChars(c.text, c.maxWidth), c.expected) << c.why;
    EXPECT_EQ(font.FitChars(nullptr, 10), 0u);
}

// A text cut to a room shows its longest head that fits with an ellipsis
// after it; one that fits stays whole; where not even the ellipsis fits,
// nothing shows. The head never ends inside a character.
TEST(CFont, FitWithEllipsisTable)
{
    CFont font;
    // The single ellipsis character, three bytes in UTF-8, not three full stops.
    const std::string ellipsis = "\xE2\x80\xA6";
    const int32_t dots = font.StringWidth(ellipsis.c_str());
    ASSERT_GT(dots, 0);
    const int32_t total = font.StringWidth("Attachment");
    const int32_t attach = font.StringWidth("Attach");
    // In the second row the head is whatever FitChars allows once the ellipsis has its share of
    // the room. The last row has room for "Gr", the two-byte u umlaut and the ellipsis, so the cut
    // must fall after both bytes. Its literal is in two pieces because the "e" would otherwise be
    // read as another hex digit of "\x9F".
    const struct {
        const char* text;
        int32_t room;
        std::string expected;
    } cases[] = {
        { "Attachment", total, "Attachment" },
        { "Attachment", total - 1,
            std::string("Attachmen").substr(0, font.FitChars("Attachment", total - 1 - dots)) + ellipsis },
        { "Attachment", attach + dots, "Attach" + ellipsis },
        { "Attachment", dots, ellipsis },
        { "Attachment", dots - 1, "" },
        { "Attachment", -3, "" },
        { "", 0, "" },
        { "Gr\xC3\xBC\xC3\x9F"
          "e",
            font.StringWidth("Gr\xC3\xBC") + dots, "Gr\xC3\xBC" + ellipsis },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
        const std::string shown = font.FitWithEllipsis(c.text, c.room);
        EXPECT_EQ(shown, c.expected);
        // A negative room is raised to 0, since even the empty text that is shown then has a width
        // of 0, which is more than -3.
        EXPECT_LE(font.StringWidth(shown.c_str()), std::max(c.room, 0));
    }
}

// For every room from below zero to beyond the whole width, the count is a
// character boundary, the part before it fits, and one more character would
// not. Invalid bytes are cp1252 characters of one byte each.
TEST(CFont, FitCharsNeverSplitsACharacter)
{
    CFont font;
    const std::string texts[] = {
        "a\xC3\xA9\xE2\x82\xAC"
        "b\xF0\x9F\x98\x80z", // a, e acute, euro, b, an emoji, z
        "\x80\x80\x80", // three cp1252 euro signs
        "na\xEFve \xE9t\xE9", // Latin-1 bytes, not UTF-8
        "\xE2\x82 cut \xC3", // sequences cut short
    };
    for (const std::string& text : texts) {
        int32_t total = font.StringWidth(text.c_str());
        // Starts below zero and ends past the full width, so both an empty head and the whole text
        // occur.
        for (int32_t room = -3; room <= total + 3; ++room) {
            uint32_t fit = font.FitChars(text.c_str(), room);
            // Utf8Boundary must give back the count unchanged; a count inside a character would be
            // moved.
            ASSERT_EQ(Utf8Boundary(text.data(), text.size(), fit), fit) << text << " room " << room;
            // Skipped for an empty head: at room -3 its width of 0 would be more than the room,
            // though 0 is the right answer.
            if (fit > 0) {
                ASSERT_LE(font.TextWidth(text.data(), fit), room);
            }
            if (fit < text.size()) {
                // Steps over one whole character. In the first text the euro sign starts at byte 3
                // and is three bytes long, so a head of 3 is tried again with 6.
                uint32_t next = fit + uint32_t(Utf8Decode(text.data(), text.size(), fit).length);
                ASSERT_GT(font.TextWidth(text.data(), next), room) << text << " room " << room;
            }
        }
    }
    // Two of the three cp1252 euro signs fit in the room of two UTF-8 ones.
    int32_t twoEuros = font.StringWidth("\xE2\x82\xAC\xE2\x82\xAC");
    // Each 0x80 is one byte, so the answer is 2, while the same two signs take six bytes in UTF-8.
    EXPECT_EQ(font.FitChars("\x80\x80\x80", twoEuros), 2u);
}

TEST(CFont, DrawRunAdvancesByItsWidth)
{
    CFont font;
    GuardedCanvas canvas(200, 30);
    const char* text = "Run of text";
    // The answer is the distance moved, without the starting x of 4.
    int32_t advance = font.DrawRun(canvas.buffer, canvas.Whole(), 4, 4, text, uint32_t(std::strlen(text)), 0);
    EXPECT_EQ(advance, font.TextWidth(text, uint32_t(std::strlen(text))));
    EXPECT_FALSE(canvas.IsBlank());
    EXPECT_TRUE(canvas.BorderIntact());
}

TEST(CFont, StyledRunsStartWhereTheRunBeforeEnded)
{
    CFont font;
    StyledFont bold(true);
    GuardedCanvas styled(120, 24);
    ASSERT_TRUE(font.DrawString(styled.buffer, styled.Whole(), 3, 4, "ab\1cd", 0));

    GuardedCanvas pieces(120, 24);
    int32_t advance = font.DrawRun(pieces.buffer, pieces.Whole(), 3, 4, "ab", 2, 0);
    // The second run starts at 3 plus the advance of the first. DrawString has to place its runs
    // the same way for the two canvases to match.
    bold.font.DrawRun(pieces.buffer, pieces.Whole(), 3 + advance, 4, "cd", 2, 0);
    EXPECT_EQ(styled.store, pieces.store);
}

TEST(CFont, UnderlineCodeDrawsTheLine)
{
    CFont font;
    StyledFont underlined(false, true);
    GuardedCanvas styled(120, 24);
    ASSERT_TRUE(font.DrawString(styled.buffer, styled.Whole(), 3, 4, "\2under", 0));
    GuardedCanvas direct(120, 24);
    underlined.font.DrawRun(direct.buffer, direct.Whole(), 3, 4, "under", 5, 0);
    EXPECT_EQ(styled.store, direct.store);
    GuardedCanvas plain(120, 24);
    font.DrawRun(plain.buffer, plain.Whole(), 3, 4, "under", 5, 0);
    // Needed besides the match above: if neither canvas had a line, they would be equal all the
    // same.
    EXPECT_NE(styled.store, plain.store);
}

TEST(CFont, DrawStringEdgeCases)
{
    CFont font;
    GuardedCanvas codes(60, 20);
    // Text with nothing to draw counts as success; true does not mean that pixels changed.
    EXPECT_TRUE(font.DrawString(codes.buffer, codes.Whole(), 0, 0, "\1\2\3", 0));
    EXPECT_TRUE(codes.IsBlank()) << "only style codes: nothing drawn";

    // "&" is an ordinary character: A&B is as wide as its three letters.
    EXPECT_GT(font.CharWidth('&'), 0);
    EXPECT_EQ(font.StringWidth("A&B"), font.CharWidth('A') + font.CharWidth('&') + font.CharWidth('B'));
    GuardedCanvas amp(60, 20);
    GuardedCanvas ab(60, 20);
    EXPECT_TRUE(font.DrawString(amp.buffer, amp.Whole(), 0, 0, "A&B", 0));
    EXPECT_TRUE(font.DrawString(ab.buffer, ab.Whole(), 0, 0, "AB", 0));
    // The drawing must differ from "AB", so the "&" is painted and not swallowed as a shortcut
    // mark.
    EXPECT_NE(amp.store, ab.store);

    GuardedCanvas none(60, 20);
    EXPECT_TRUE(font.DrawString(none.buffer, none.Whole(), 0, 0, nullptr, 0));
    EXPECT_TRUE(none.IsBlank());
}

// Styled text drawn partly outside a clip box: nothing outside it changes.
TEST(CFont, DrawStringStaysInsideTheClipBox)
{
    CFont font;
    // The boxes are one inside the canvas, one in its corner, one reaching past the right edge (50
    // + 200 = 250 of 120) and one starting above and left of it.
    const PixelRect clips[] = { { 10, 3, 25, 9 }, { 0, 0, 10, 30 }, { 50, 0, 200, 6 }, { -20, -20, 40, 30 } };
    for (const PixelRect& clip : clips) {
        GuardedCanvas canvas(120, 30);
        // Starts at x -4, so the text also begins outside the canvas, and it mixes all three
        // styles with a two-byte character.
        EXPECT_TRUE(font.DrawString(canvas.buffer, clip, -4, 2, "Clip \1bold\1 \2und\3er\2 W\xC3\xA9j", 0));
        EXPECT_TRUE(canvas.BorderIntact());
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) {
                // The right and bottom bounds are exclusive: the first box owns x 10 to 34 and not
                // 35.
                bool inClip = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
                if (!inClip) {
                    ASSERT_EQ(canvas.At(x, y), White) << x << "," << y;
                }
            }
    }
}

TEST(CFont, DrawingTheSameTextTwiceRendersNoGlyphAgain)
{
    CFont font;
    const char* text = "Twice \1the\1 same \3text\3 \xE2\x82\xAC";
    GuardedCanvas first(200, 20);
    ASSERT_TRUE(font.DrawString(first.buffer, first.Whole(), 2, 2, text, 0x336699));
    // Read after the first drawing, which may itself have found glyphs that earlier tests
    // rendered.
    uint64_t rendered = FontRasterisedGlyphCount();
    GuardedCanvas second(200, 20);
    ASSERT_TRUE(font.DrawString(second.buffer, second.Whole(), 2, 2, text, 0x336699));
    // Measuring comes before the count is compared, so it may not render glyphs either.
    font.StringWidth(text);
    EXPECT_EQ(FontRasterisedGlyphCount(), rendered);
    EXPECT_EQ(first.store, second.store);
}

TEST(CFont, SelectIntoAnswersTheFontThatWasThere)
{
    CFont font;
    CFontDesc desc;
    desc.Height = 30;
    CFont big;
    ASSERT_TRUE(big.Create(desc));
    FontFace* selected = nullptr;
    // SelectInto puts its own face in the variable and answers the one it replaced, null at first.
    // A caller can keep that answer to put the former font back.
    EXPECT_EQ(font.SelectInto(selected), nullptr);
    EXPECT_EQ(selected, font.PlatformFont());
    EXPECT_EQ(big.SelectInto(selected), font.PlatformFont());
    EXPECT_EQ(selected, big.PlatformFont());
}
