/*
 * Checks the line reader beneath the description format: how text from a file or from memory is
 * cut into lines, how a line splits into keyword and value, and how values turn into numbers,
 * strings and lists. Most splitting cases go through two helpers that collect all delivered lines
 * as keyword and value pairs, one from memory and one from a file, so that both sources can be
 * held to the same expectation. Value reads work on the current line, which `NextLine` must have
 * fetched. The remaining tests cover positions, nesting depth, exhausted readers, overlong lines
 * and forced allocation failure.
 */
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

const std::string LongLine(std::size_t length, char fill) { return std::string(length, fill); }

} // namespace

// How one line splits into keyword and value, read from memory text and from
// a file (where the line ends with a line feed).
TEST(DescReader, LineSplitsIntoKeywordAndValue)
{
    const struct {
        const char* line;
        const char* keyword;
        const char* value;
    } cases[] = {
        { "X 100", "X", "100" },
        { "  Title Extract As", "Title", "Extract As" }, // inner space kept
        { "Title  two", "Title", " two" }, // only one separator removed
        { "Description", "Description", "" }, // keyword alone
        { "Description ", "Description", "" }, // keyword and its separator
        { "Description  ", "Description", " " },
        { "\tX\t5", "X", "5" }, // tabs indent and separate
        { "X\t \t", "X", " \t" },
        { "X 5   ", "X", "5   " }, // trailing spaces belong to the value
        { "     2 ", "2", "" }, // numbered entry with empty text
        { "     1 TNEF Attachment Extractor", "1", "TNEF Attachment Extractor" },
        { "X=1 y", "X=1", "y" },
        { " \xA0 ", "\xA0", "" }, // bytes >= 0x80 are not white space
        { "\vX 1", "\vX", "1" }, // only spaces and tabs indent
        { "CObject Button", "CObject", "Button" },
    };
    // Leading spaces and tabs go, the keyword runs to the next space or tab, that one separator is
    // removed, and the rest is the value, unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DescLines fromText = ReadTextLines(c.line);
        // Stops the test before the element is used, in case no line was delivered.
        ASSERT_EQ(fromText.size(), 1u);
        EXPECT_EQ(fromText[0].first, c.keyword);
        EXPECT_EQ(fromText[0].second, c.value);
        DescLines fromFile = ReadFileLines("split", std::string(c.line) + "\n");
        EXPECT_EQ(fromFile, fromText);
    }
}

TEST(DescReader, BlankLinesAreNeverDelivered)
{
    // A line of nothing but white space counts as blank, and here that includes vertical tab, form
    // feed and carriage return. It is a wider set than the one that indents: before a keyword, a
    // vertical tab becomes part of the keyword.
    const char* blanks[] = { "", " ", "\t \t  ", "\v\f", " \r", "\n\n" };
    for (const char* blank : blanks) {
        SCOPED_TRACE(testing::PrintToString(blank));
        std::string text = "A 1\n"s + blank + "\nB 2\n";
        DescLines expected = { { "A", "1" }, { "B", "2" } };
        EXPECT_EQ(ReadTextLines(text), expected);
        EXPECT_EQ(ReadFileLines("blank", text), expected);
        // The same blanks alone, without a line after them, must end the input and not yield an
        // empty line.
        EXPECT_TRUE(ReadTextLines(blank).empty());
    }
}

TEST(DescReader, MemoryTextLineEndsAllAgree)
{
    DescLines expected = { { "A", "1" }, { "B", "two words" }, { "C", "" } };
    // In memory text a CR, an LF or a pair of them ends a line. Runs such as "\r\r\n" only add
    // blank lines, which are skipped, so the mixtures need no rule of their own.
    const char* texts[] = {
        "A 1\nB two words\nC",
        "A 1\r\nB two words\r\nC\r\n",
        "A 1\r\n\r\nB two words\n\n\nC \n",
        "A 1\rB two words\rC",
        "\n\r\nA 1\n\rB two words\r\r\nC\n\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(ReadTextLines(text), expected);
    }
}

// Files end lines at a line feed only and drop up to two trailing CR/LF.
TEST(DescReader, FileLineEnds)
{
    EXPECT_EQ(ReadFileLines("crlf", "A 1\r\nB 2\r\n"), (DescLines { { "A", "1" }, { "B", "2" } }));
    EXPECT_EQ(ReadFileLines("lastline", "A 1\nB 2"), (DescLines { { "A", "1" }, { "B", "2" } }));
    // A CR inside a file line stays in the value, whereas the same text in memory would be split
    // into two lines there.
    EXPECT_EQ(ReadFileLines("innercr", "A 1\rB 2\n"), (DescLines { { "A", "1\rB 2" } }));
    // Of the four trailing characters the LF and one CR are dropped, so two CRs remain in the
    // value.
    EXPECT_EQ(ReadFileLines("crs", "A 1\r\r\r\n"), (DescLines { { "A", "1\r\r" } }));
}

TEST(DescReader, FileHeaderIsConsumed)
{
    // The first line of a file is taken as the header only when its whole keyword is `NumLines`.
    // Any other first line is delivered as content, so files without a header can be read too.
    EXPECT_EQ(
        ReadFileLines("header", "NumLines 00000003\nX 1\nY 2\n"), (DescLines { { "X", "1" }, { "Y", "2" } }));
    EXPECT_EQ(ReadFileLines("noheader", "X 1\nY 2\n"), (DescLines { { "X", "1" }, { "Y", "2" } }));
    EXPECT_EQ(
        ReadFileLines("notheader", "NumLinesX 3\nY 2\n"), (DescLines { { "NumLinesX", "3" }, { "Y", "2" } }));
    EXPECT_TRUE(ReadFileLines("onlyheader", "NumLines 00000001\n").empty());
    EXPECT_TRUE(ReadFileLines("empty", "").empty());
    // Memory text has no header.
    EXPECT_EQ(ReadTextLines("NumLines 2\nX 1"), (DescLines { { "NumLines", "2" }, { "X", "1" } }));
}

TEST(DescReader, FilePositionCountsEveryLine)
{
    std::string path = DescTempPath("position");
    WriteBytes(path, "NumLines 00000005\nX 1\n\n   \nY 2\n");
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    EXPECT_EQ(file.GetPosition(), 1u);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(file.GetPosition(), 2u);
    ASSERT_TRUE(file.NextLine());
    EXPECT_TRUE(file.KeywordIs("Y"));
    // The two blank lines, 3 and 4, are skipped but counted, so the position is the true line
    // number in the file.
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_FALSE(file.NextLine());

    // Without a header the first line is delivered first and counted once.
    WriteBytes(path, "X 1\nY 2\n");
    // The file is opened again without closing it first; the new opening starts the count afresh.
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_TRUE(file.KeywordIs("X"));
    EXPECT_EQ(file.GetPosition(), 1u);
    ASSERT_TRUE(file.NextLine());
    EXPECT_TRUE(file.KeywordIs("Y"));
    EXPECT_EQ(file.GetPosition(), 2u);
    file.Close();
    std::remove(path.c_str());
}

TEST(DescReader, OpenFileFailsQuietly)
{
    ReportError(ErrClear);
    CDescFile file;
    EXPECT_FALSE(file.OpenFile("/nonexistent-dir/none.desc", true));
    EXPECT_FALSE(file.OpenFile("/nonexistent-dir/none.desc", false));
    EXPECT_FALSE(file.OpenFile(nullptr, true));
    // A file that cannot be opened is told only by the return value. No message is left, so a
    // caller who wants one has to report it.
    EXPECT_EQ(ReportError(ErrGet), nullptr);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.NextLine());
}

TEST(DescReader, KeywordIsComparesTheWholeKeyword)
{
    CDescFile file;
    // Length and case must both agree, so neither a longer nor a shorter name matches. The name is
    // compared with the keyword alone, which is why "Key 1" does not match its own line.
    const struct {
        const char* line;
        const char* name;
        bool matches;
    } cases[] = {
        { "Key 1", "Key", true },
        { "Keys 1", "Key", false },
        { "key 1", "Key", false },
        { "KeyX", "Key", false },
        { "Ke 1", "Key", false },
        { "Key", "Key", true },
        { "Key\t1", "Key", true },
        { "Key 1", "Key 1", false },
        { "Key 1", "", false },
        { "Width 3", "Widths", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.name);
        file.OpenText(c.line, true);
        ASSERT_TRUE(file.NextLine());
        EXPECT_EQ(file.KeywordIs(c.name), c.matches);
    }
}

TEST(DescReader, ClosedAndExhaustedReadersGiveEmptyLines)
{
    CDescFile file;
    // A reader that was not opened answers as one at its end does: no line, an empty value that is
    // not null, and a keyword of length 0.
    EXPECT_FALSE(file.NextLine());
    EXPECT_STREQ(file.GetValue(), "");
    EXPECT_EQ(file.GetKeywordLength(), 0u);

    file.OpenText("A 1", true);
    ASSERT_TRUE(file.NextLine());
    EXPECT_FALSE(file.NextLine());
    EXPECT_FALSE(file.NextLine());
    EXPECT_STREQ(file.GetValue(), "");
    // Running out of lines clears the current one. A caller that ignores the false from `NextLine`
    // does not see the last line again.
    EXPECT_FALSE(file.KeywordIs("A"));

    file.OpenText(nullptr, true);
    EXPECT_FALSE(file.NextLine());
}

// Lines longer than the buffer arrive in pieces of 8190 characters, from
// files and from memory text alike.
TEST(DescReader, LongLinesArriveInPieces)
{
    const std::size_t Piece = CDescFile::MaxLineLength;
    // One length is expected for each piece delivered, the final 1 being the line "B 1". A line of
    // exactly 8190 characters yields no empty extra piece, while one more character yields a
    // second piece of length 1. For 100000 characters there are twelve full pieces, 98280 in all,
    // and a rest of 1720.
    const struct {
        std::string text;
        std::vector<std::size_t> keywordLengths;
    } cases[] = {
        { LongLine(Piece, 'a') + "\nB 1\n", { Piece, 1 } },
        { LongLine(Piece - 1, 'a') + "\nB 1\n", { Piece - 1, 1 } },
        { LongLine(Piece + 1, 'a') + "\nB 1\n", { Piece, 1, 1 } },
        { LongLine(100000, 'a') + "\nB 1\n",
            { Piece, Piece, Piece, Piece, Piece, Piece, Piece, Piece, Piece, Piece, Piece, Piece,
                100000 - 12 * Piece, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        DescLines fromText = ReadTextLines(c.text);
        ASSERT_EQ(fromText.size(), c.keywordLengths.size());
        for (std::size_t i = 0; i < fromText.size(); ++i)
            EXPECT_EQ(fromText[i].first.size(), c.keywordLengths[i]) << "line " << i;
        EXPECT_EQ(ReadFileLines("long", c.text), fromText);
    }

    // A long value: the keyword line keeps the first piece of the value.
    DescLines lines = ReadTextLines("K " + LongLine(Piece, 'v'));
    // The line has 8192 characters. The first piece holds "K", the space and 8188 of the v's; the
    // two left over arrive as a line of their own, where they are read as a keyword and not as
    // part of the value.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "K");
    EXPECT_EQ(lines[0].second.size(), Piece - 2);
    EXPECT_EQ(lines[1].first, "vv");
}

// A NUL byte ends the text of a file line; the lines after it are intact.
TEST(DescReader, NulBytesInFiles)
{
    // The `s` suffix keeps the characters behind the NUL, which a plain literal turned into a
    // string would lose.
    EXPECT_EQ(ReadFileLines("nul", "A 1\nB x\0yz\nC 3\n"s),
        (DescLines { { "A", "1" }, { "B", "x" }, { "C", "3" } }));
    // With a NUL in front the line has no text left, so it is skipped as blank.
    EXPECT_EQ(ReadFileLines("nulstart", "\0junk\nD 4\n"s), (DescLines { { "D", "4" } }));
    EXPECT_EQ(ReadFileLines("nulonly", "\0\0\0"s), DescLines {});
    // In memory the NUL is the end of the text.
    EXPECT_EQ(ReadTextLines("A 1\0B 2"s), (DescLines { { "A", "1" } }));
}

TEST(DescReader, NumbersWrapIntoTheirFields)
{
    // A number is optional white space, an optional sign and digits up to the first other
    // character; with no digit directly after the sign, as in "- 5", it is 0. The field keeps the
    // low bits: 70000 is 0x11170, which gives 0x1170 = 4464 in 16 bits and 0x70 in 8. In a signed
    // 16-bit field 40000 becomes 40000 - 65536 = -25536.
    const struct {
        const char* value;
        uint32_t asULong;
        uint16_t asUShort;
        uint8_t asByte;
        int16_t asShort;
    } cases[] = {
        { "12", 12, 12, 12, 12 }, { "12abc", 12, 12, 12, 12 }, { "-1", 0xFFFFFFFF, 0xFFFF, 0xFF, -1 },
        { "  +7", 7, 7, 7, 7 }, { "\t9", 9, 9, 9, 9 }, { "abc", 0, 0, 0, 0 }, { "", 0, 0, 0, 0 },
        { "- 5", 0, 0, 0, 0 }, { "0x1F", 0, 0, 0, 0 }, { "70000", 70000, 4464, 0x70, 4464 },
        { "40000", 40000, 40000, 0x40, -25536 }, { "-32768", 0xFFFF8000, 0x8000, 0, -32768 },
        { "4294967296", 0, 0, 0, 0 }, { "4294967297", 1, 1, 1, 1 },
        { "18446744073709551617", 1, 1, 1, 1 }, // 2^64 + 1 wraps modulo 2^64
        { "-18446744073709551615", 1, 1, 1, 1 }, // -(2^64 - 1)
        { "18446744073709621616", 70000, 4464, 0x70, 4464 }, // 2^64 + 70000
    };
    CDescFile file;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = "N "s + c.value;
        file.OpenText(text.c_str(), true);
        ASSERT_TRUE(file.NextLine());
        // 99 is expected in no case, so a read that leaves its field untouched is noticed, also
        // where the right answer is 0.
        uint32_t asULong = 99;
        uint16_t asUShort = 99;
        uint8_t asByte = 99;
        int16_t asShort = 99;
        // Reading a value does not use up the line, so the same one can be read four times. Text
        // without a number is no failure: "abc" answers `DescNextLine` like the rest.
        EXPECT_EQ(file.ReadULong(asULong), DescNextLine);
        EXPECT_EQ(file.ReadUShort(asUShort), DescNextLine);
        EXPECT_EQ(file.ReadByte(asByte), DescNextLine);
        EXPECT_EQ(file.ReadUShort(asShort), DescNextLine);
        EXPECT_EQ(asULong, c.asULong);
        EXPECT_EQ(asUShort, c.asUShort);
        EXPECT_EQ(asByte, c.asByte);
        EXPECT_EQ(asShort, c.asShort);
    }
}

// 10^k is divisible by 2^64 for k >= 64, so a run of 9s reads as 2^64 - 1.
TEST(DescReader, HugeDigitRunsWrap)
{
    // 8000 digits and the "N " in front stay below the 8190 characters of one piece, so the number
    // is not cut in two.
    std::string nines(8000, '9');
    EXPECT_EQ(ParseDescNumber(nines.c_str()), UINT64_MAX);
    std::string line = "N " + nines;
    CDescFile file;
    file.OpenText(line.c_str(), true);
    ASSERT_TRUE(file.NextLine());
    uint32_t number = 0;
    file.ReadULong(number);
    // The low 32 bits of 2^64 - 1 are all set.
    EXPECT_EQ(number, 0xFFFFFFFFu);
    EXPECT_EQ(ParseDescNumber(nullptr), 0u);
}

TEST(DescReader, ReadStringTakesTheWholeValue)
{
    CDescFile file;
    file.OpenText("Title  Extract As  \nEmpty\n", true);
    CString title;
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(file.ReadString(title), DescNextLine);
    EXPECT_STREQ(title.GetText(), " Extract As  ");
    ASSERT_TRUE(file.NextLine());
    // An empty value replaces the text read before it; it does not leave the old title standing.
    EXPECT_EQ(file.ReadString(title), DescNextLine);
    EXPECT_STREQ(title.GetText(), "");

    // The current value is empty, yet storing it still takes an allocation, so the failure shows
    // here too.
    HeapFailAfter(1);
    EXPECT_EQ(file.ReadString(title), DescFailed);
    HeapFailAfter(0);
}

TEST(DescReader, NumberedLines)
{
    CDescFile file;
    CStringList list;

    // Entries up to the first keyword that is not all digits, which stays current.
    file.OpenText("0 first\n7 second\nx third\n", true);
    // No `NextLine` comes first: the block read fetches its own lines. It would skip the first
    // entry if that were already current.
    EXPECT_EQ(file.ReadNumberedLines(list), DescDone);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_STREQ(list.GetAt(0), "first");
    EXPECT_STREQ(list.GetAt(1), "second");
    EXPECT_TRUE(file.KeywordIs("x"));

    // The numbers are not used; order decides. Values keep their spaces.
    list.Clear();
    // Entry "3" has no text and is stored as an empty string, so positions in the list still match
    // the lines. "1a" starts with a digit but is not all digits, and so it ends the block.
    file.OpenText("5 A\n2  two spaces\n  3\n  1a b\n", true);
    EXPECT_EQ(file.ReadNumberedLines(list), DescDone);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_STREQ(list.GetAt(0), "A");
    EXPECT_STREQ(list.GetAt(1), " two spaces");
    EXPECT_STREQ(list.GetAt(2), "");
    EXPECT_TRUE(file.KeywordIs("1a"));

    // The end of input ends the block with DescEnd; entries are appended.
    file.OpenText("0 more\n", true);
    EXPECT_EQ(file.ReadNumberedLines(list), DescEnd);
    EXPECT_EQ(list.GetCount(), 4u);

    list.Clear();
    file.OpenText("End\n", true);
    // No entries is a valid block. The code again depends only on what follows it: `DescDone` for
    // a keyword, `DescEnd` for the end of input.
    EXPECT_EQ(file.ReadNumberedLines(list), DescDone);
    EXPECT_EQ(list.GetCount(), 0u);
    file.OpenText("", true);
    EXPECT_EQ(file.ReadNumberedLines(list), DescEnd);

    // An entry that cannot be stored fails the block.
    file.OpenText("0 a\n1 b\n", true);
    HeapFailAfter(1);
    EXPECT_EQ(file.ReadNumberedLines(list), DescFailed);
    HeapFailAfter(0);
}

TEST(DescReader, NestingIsCapped)
{
    CDescFile file;
    file.OpenText("X 1", true);
    for (int level = 0; level < CDescFile::MaxNesting; ++level)
        ASSERT_TRUE(file.EnterNesting()) << level;
    ReportError(ErrClear);
    // The refused level is not counted, so a caller that got false must not call `LeaveNesting`
    // for it.
    EXPECT_FALSE(file.EnterNesting());
    EXPECT_NE(ReportError(ErrGet), nullptr);
    EXPECT_EQ(file.GetNesting(), CDescFile::MaxNesting);
    file.LeaveNesting();
    {
        // One level is free here: the first guard takes it and the second is refused. At the end
        // of the scope the depth drops by one only, so a refused guard gives nothing back;
        // otherwise the depth below would be `MaxNesting - 2`.
        CDescNesting guard(file);
        EXPECT_TRUE(guard.IsAllowed());
        CDescNesting refused(file);
        EXPECT_FALSE(refused.IsAllowed());
    }
    EXPECT_EQ(file.GetNesting(), CDescFile::MaxNesting - 1);
    file.Close();
    // Closing forgets the levels still entered. Leaving at depth 0 stays at 0, which matters
    // because an unsigned count would otherwise wrap to a huge depth.
    EXPECT_EQ(file.GetNesting(), 0u);
    file.LeaveNesting();
    EXPECT_EQ(file.GetNesting(), 0u);
}

// Texts without CR and NUL read the same from a file and from memory.
TEST(DescReader, FileAndMemoryAgree)
{
    // The last two texts place blanks against the piece limit: three full pieces of spaces before
    // a keyword, and a blank line one character short of a piece. The expectation is only that
    // both sources agree.
    const std::string texts[] = {
        " DlgObjects\n  CObject Button\n   X 10\n   Title Extract As\n     TextLines\n     1 TNEF\n     2 \n "
        "EndObjectList\n",
        "\n\n\t\tA\t\t\n\v\nB  \n",
        LongLine(3 * CDescFile::MaxLineLength, ' ') + "Z 1\n",
        LongLine(CDescFile::MaxLineLength - 1, ' ') + "\n\nQ",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(ReadFileLines("agree", text), ReadTextLines(text));
}

// Indentation and keywords of every length around the 16-byte pieces in
// which lines are scanned, with tabs and spaces as separators.
TEST(DescReader, KeywordsAcrossPieceBoundaries)
{
    // Lengths up to 40 carry both the indentation and the keyword across the edges at 16 and 32,
    // in all combinations.
    for (std::size_t indent = 0; indent <= 40; ++indent) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (const char* separator : { "", " ", "\t", "  " }) {
                std::string indentation(indent, indent % 3 == 1 ? '\t' : ' ');
                std::string keyword(length, 'k');
                // A different last character makes a keyword that was cut short or joined wrongly
                // differ in more than its length.
                keyword[length - 1] = 'z';
                // Exactly one separator is dropped, so two spaces leave one in front: " v 1". An
                // empty separator stands for a line with a keyword alone.
                std::string value = *separator ? std::string(separator + 1) + "v 1" : "";
                std::string line = indentation + keyword + separator + (*separator ? "v 1" : "");
                SCOPED_TRACE(testing::PrintToString(line));
                DescLines expected = { { keyword, value } };
                ASSERT_EQ(ReadTextLines(line), expected);
                // The leading line feed moves the line one byte on in the text, and the line after
                // it shows that the scan stops at the right place.
                ASSERT_EQ(ReadTextLines("\n" + line + "\nNext"),
                    (DescLines { { keyword, value }, { "Next", "" } }));
            }
        }
    }
    // Blank lines of the same lengths, the first of spaces and the second of tabs, must not
    // deliver anything when the scan finds no keyword in a piece.
    for (std::size_t blank = 0; blank <= 40; ++blank)
        EXPECT_TRUE(ReadTextLines(std::string(blank, ' ') + "\n" + std::string(blank, '\t')).empty())
            << blank;
}
