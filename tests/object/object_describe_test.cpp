// Reading and writing the base object's description lines, the reading loop
// and the free functions that create and write objects by type name.

#include "object/object.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "tests/object/object_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The list is compared as a whole, so the order of the lines counts as much as their text. An
// empty Description or Key still gets its line: the keyword and the space after it.
TEST(ObjectDescribe, DefaultObjectWritesNineLines)
{
    CObject object;
    int result = -1;
    const Lines lines
        = WrittenLines("default", [&](CDescFile& file) { result = object.DescribeAll(DescWrite, file); });
    EXPECT_EQ(result, DescDone);
    // The default background is the face colour of the current bevel, so this expected line is
    // built at run time. The read cases below write it out as 9 and therefore depend on which
    // bevel is current.
    const std::string face = std::to_string(CurrentBevel->Face());
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key " }));
    EXPECT_STREQ(object.GetTypeName(), "Unknown");
}

// Each row: the lines read, then the lines the object writes back.
struct ReadCase {
    // Shown by SCOPED_TRACE, so a failure tells which row it belongs to.
    const char* name;
    const char* text;
    Lines written;
};

TEST(ObjectDescribe, ReadsEachKeywordIntoItsField)
{
    // Worked numbers: 70000 - 65536 = 4464, 65535 read as a signed 16-bit number is -1, 300 - 256
    // = 44, and colour 20 becomes 20 - 16 = 4. Text without leading digits reads as 0, while
    // "12px" gives the 12 before the letters.
    const ReadCase cases[] = {
        { "every key",
            "X 5\nY -7\nWidth 120\nHeight 30\nOutline 6\nEnabled 0\nDescription Saves the file\nBgColor 15\n"
            "Key Save\n",
            { "X 5", "Y -7", "Width 120", "Height 30", "Outline 6", "Enabled 0", "Description Saves the file",
                "BgColor 15", "Key Save" } },
        // 16-bit fields keep the low 16 bits, Outline the low 8.
        { "wrapping numbers", "X 70000\nWidth 65535\nOutline 300\n",
            { "X 4464", "Y 0", "Width -1", "Height 0", "Outline 44", "Enabled 1", "Description ", "BgColor 9",
                "Key " } },
        // A colour number names one of the sixteen colours.
        { "colour number above 15", "BgColor 20\n",
            { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ", "BgColor 4",
                "Key " } },
        { "text that is not a number", "X twelve\nHeight 12px\n",
            { "X 0", "Y 0", "Width 0", "Height 12", "Outline 1", "Enabled 1", "Description ", "BgColor 9",
                "Key " } },
        // A value keeps its inner and leading spaces.
        { "texts with spaces", "Description  two  spaces\nKey A B\n",
            { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description  two  spaces",
                "BgColor 9", "Key A B" } },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so keywords missing from the text must show up as defaults in
        // the written lines.
        CObject object;
        CDescFile file;
        file.OpenText(c.text, true);
        // DescEnd means the text ran out with every line taken. A line the object does not know
        // would give DescDone instead.
        EXPECT_EQ(object.DescribeAll(DescRead, file), DescEnd);
        EXPECT_EQ(WrittenLines("read", [&](CDescFile& out) { object.Describe(DescWrite, out); }), c.written);
    }
}

TEST(ObjectDescribe, ReadingStopsAtTheFirstUnknownKeyword)
{
    // The unknown line is handed over to the caller, still current.
    CObject object;
    CDescFile file;
    file.OpenText("X 5\nColTitle Name\nY 9\n", true);
    EXPECT_EQ(object.DescribeAll(DescRead, file), DescDone);
    EXPECT_EQ(object.GetX(), 5);
    // Y 9 stands after the unknown line, so it is not reached and Y keeps its default.
    EXPECT_EQ(object.GetY(), 0);
    EXPECT_EQ(CurrentKeyword(file), "ColTitle");
    EXPECT_STREQ(file.GetValue(), "Name");
}

TEST(ObjectDescribe, KeywordsAreComparedExactly)
{
    // One wrong case, then words that merely begin with a real keyword. A comparison that ignored
    // case or looked only at the first letters would set a field here.
    const char* const lines[] = { "x 5\n", "Widths 5\n", "XX 5\n", "Keys A\n" };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        CObject object;
        CDescFile file;
        file.OpenText(text, true);
        EXPECT_EQ(object.DescribeAll(DescRead, file), DescDone);
        EXPECT_EQ(object.GetX(), 0);
        EXPECT_EQ(object.GetWidth(), 0);
        EXPECT_STREQ(object.GetKey(), "");
    }
}

TEST(ObjectDescribe, ModesWithoutAValue)
{
    CObject object;
    // The key equals the keyword of the line, so the DescNotMine below cannot come from a name
    // that does not match.
    ASSERT_TRUE(object.SetKey("Size"));
    CDescFile file;
    file.OpenText("Size 5\n", true);
    // Describe works on the current line, so one has to be fetched first; DescribeAll in the
    // reading tests is called without this step.
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(object.Describe(DescReadValue, file), DescNotMine); // the base object has no value
    EXPECT_EQ(object.Describe(DescWriteValue, file), DescDone); // writes nothing, and cannot fail
    EXPECT_EQ(object.Describe(99, file), DescDone);
    // For the two value modes DescribeAll answers DescNextLine, although Describe alone gave
    // DescNotMine and DescDone for them.
    EXPECT_EQ(object.DescribeAll(DescReadValue, file), DescNextLine);
    EXPECT_EQ(object.DescribeAll(DescWriteValue, file), DescNextLine);
}

TEST(ObjectDescribe, WriteFailureGivesFailedWithTheLineNamed)
{
    // Memory text cannot be written: the first line fails and ends the write.
    CObject object;
    CDescFile file;
    file.OpenText("", false);
    // Clears any earlier message, so the one fetched below comes from this write.
    ReportError(ErrClear);
    EXPECT_EQ(object.DescribeAll(DescWrite, file), DescFailed);
    const char* message = ReportError(ErrGet);
    // Must stop the test here: building a std::string from a null pointer is undefined.
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message).find("`X'"), std::string::npos) << message;
}

TEST(ObjectDescribe, WrittenObjectReadsBackTheSame)
{
    CDescFile in;
    // Each value differs from the default of its field.
    in.OpenText(
        "X -3\nY 4\nWidth 50\nHeight 20\nOutline 21\nEnabled 0\nDescription Tip\nBgColor 2\nKey K\n", true);
    CObject first;
    ASSERT_EQ(first.DescribeAll(DescRead, in), DescEnd);
    const Lines once = WrittenLines("once", [&](CDescFile& out) { first.Describe(DescWrite, out); });
    std::string text;
    // The collected lines come without line ends, so they are put back to make readable text.
    for (const std::string& line : once)
        text += line + "\n";
    CDescFile again;
    again.OpenText(text.c_str(), true);
    CObject second;
    ASSERT_EQ(second.DescribeAll(DescRead, again), DescEnd);
    // Compares the second write with the first, not with the input text. That the input values
    // reach their fields is checked by ReadsEachKeywordIntoItsField.
    EXPECT_EQ(WrittenLines("twice", [&](CDescFile& out) { second.Describe(DescWrite, out); }), once);
}

TEST(ObjectDescribe, ResetKeepsTextsAndRestoresTheRest)
{
    CProbe probe;
    CDescFile file;
    file.OpenText("X 5\nOutline 3\nEnabled 0\nDescription Tip\nKey K\n", true);
    ASSERT_EQ(probe.DescribeAll(DescRead, file), DescEnd);
    probe.Reset();
    EXPECT_EQ(probe.GetX(), 0);
    EXPECT_EQ(probe.GetOutline(), 1);
    EXPECT_TRUE(probe.IsEnabled());
    EXPECT_STREQ(probe.GetDescription(), "Tip");
    EXPECT_STREQ(probe.GetKey(), "K");
    EXPECT_STREQ(probe.GetTypeName(), "Probe"); // still writes itself under its own type
}

TEST(ObjectDescribe, CreateFromLineRefusesUnknownTypes)
{
    // Type names are not class names, and they are case-sensitive.
    const char* const texts[]
        = { "CObject Nonsense\nX 1\n", "CObject button\n", "CObject \n", "CObject CButton\n" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CDescFile file;
        file.OpenText(text, true);
        ASSERT_TRUE(file.NextLine());
        // Gives the pointer a non-null start, so the null check below proves that CreateFromLine
        // sets it even when it fails.
        CObject sentinel;
        CObject* object = &sentinel; // must be overwritten
        EXPECT_EQ(CreateFromLine(file, object), DescFailed);
        EXPECT_EQ(object, nullptr);
    }
}

TEST(ObjectDescribe, CreateFromLineReadsTheNewObject)
{
    TestFactoryScope factory;
    CDescFile file;
    // The keyword before the type name is CellObject here and CObject in the refused lines above.
    // The object's own lines are indented, and reading ends at NumRows, which stays current for
    // the caller.
    file.OpenText("CellObject Probe\n X 3\n Key Cell\nNumRows 2\n", true);
    ASSERT_TRUE(file.NextLine());
    CObject* object = nullptr;
    EXPECT_EQ(CreateFromLine(file, object), DescDone);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsType("Probe"));
    EXPECT_EQ(object->GetX(), 3);
    EXPECT_STREQ(object->GetKey(), "Cell");
    EXPECT_EQ(CurrentKeyword(file), "NumRows");
    EXPECT_NE(ObjectAs<CProbe>(object), nullptr);
    EXPECT_EQ(ObjectAs<CGauge>(object), nullptr); // used as another class, it is refused
    // The created object belongs to the caller, who has to delete it.
    delete object;
}

TEST(ObjectDescribe, WriteObjectNestsTheObjectsLines)
{
    CProbe probe;
    ASSERT_TRUE(probe.SetKey("P"));
    int result = -1;
    const Lines lines = WrittenLines("nested", [&](CDescFile& file) {
        // One level is set before the call, which gives the first line its single space.
        // WriteObject adds another level for the object's own lines, hence their two spaces.
        file.Indent();
        result = WriteObject(file, "CellObject", &probe);
    });
    EXPECT_EQ(result, DescDone);
    EXPECT_EQ(lines,
        (Lines { " CellObject Probe", "  X 0", "  Y 0", "  Width 0", "  Height 0", "  Outline 1",
            "  Enabled 1", "  Description ", "  BgColor 9", "  Key P" }));
}

} // namespace
