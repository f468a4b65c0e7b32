/*
 * Checks the writing side of CDescFile by comparing the exact bytes of small files and by reading
 * them back through the same class. The fixture gives each test its own path and removes that file
 * afterwards. A writer is opened, takes its lines at the current indentation, and is closed, which
 * fills the line count into the header; the bytes are therefore compared after Close or a
 * reopening. Failures are provoked with /dev/full or a reader, and then judged by the return code
 * and the text kept by ReportError.
 */
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/report_error.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The "NumLines" header must name the number of lines in the file.
void ExpectPatchedHeader(const std::string& bytes)
{
    // The header's own newline is counted too, so three written lines give 4.
    long lines = long(std::count(bytes.begin(), bytes.end(), '\n'));
    char expected[32];
    std::snprintf(expected, sizeof expected, "NumLines %08ld\n", lines);
    // "NumLines " is 9 characters, the count has 8 digits and the newline is one more, 18 in all.
    EXPECT_EQ(bytes.substr(0, 18), expected);
}

class DescWriter : public testing::Test {
protected:
    // Runs after a failed ASSERT as well; when no file was made, the failing remove is ignored.
    void TearDown() override { std::remove(path.c_str()); }

    std::string path = DescTempPath(testing::UnitTest::GetInstance()->current_test_info()->name());
};

} // namespace

TEST_F(DescWriter, ThreeLinesMakeAFourLineFile)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    // Until Close the header holds the placeholder digits.
    std::fflush(nullptr);
    // The path is opened a second time here and shows just what has left the writer's buffer,
    // hence the flush of all streams before it.
    EXPECT_EQ(ReadBytes(path).substr(0, 18), "NumLines 00000000\n");
    EXPECT_EQ(file.WriteUShort("X", 100), DescNextLine);
    EXPECT_EQ(file.WriteUShort("Y", 40), DescNextLine);
    EXPECT_EQ(file.WriteString("Title", "Extract As"), DescNextLine);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "NumLines 00000004\nX 100\nY 40\nTitle Extract As\n");
}

// Writes the extreme values and awkward texts at depths 0, 1 and 2, checks the layout in the raw
// bytes, then reads the values back in the order they were written.
TEST_F(DescWriter, EveryWriterRoundTrips)
{
    CStringList entries;
    entries.Append("TNEF Attachment Extractor");
    entries.Append("");
    entries.Append("  lead and trail  ");
    CString empty;
    CString spaced;
    spaced.Set(" a  b ");

    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    ASSERT_EQ(file.WriteLong("LongMin", INT32_MIN), DescNextLine);
    ASSERT_EQ(file.WriteLong("LongMax", INT32_MAX), DescNextLine);
    file.Indent();
    ASSERT_EQ(file.WriteULong("ULongMax", UINT32_MAX), DescNextLine);
    ASSERT_EQ(file.WriteShort("ShortMin", INT16_MIN), DescNextLine);
    file.Indent();
    ASSERT_EQ(file.WriteUShort("UShortMax", UINT16_MAX), DescNextLine);
    ASSERT_EQ(file.WriteUShort("Byte", uint8_t(200)), DescNextLine);
    ASSERT_EQ(file.WriteString("Text", spaced), DescNextLine);
    ASSERT_EQ(file.WriteString("Empty", empty), DescNextLine);
    // A null text is stored like an empty one and comes back as "".
    ASSERT_EQ(file.WriteString("Null", static_cast<const char*>(nullptr)), DescNextLine);
    ASSERT_EQ(file.WriteKeyword("Alone"), DescNextLine);
    ASSERT_EQ(file.WriteNumberedLines("Lines", entries), DescNextLine);
    file.Outdent();
    file.Outdent();
    // One Outdent more than there were Indents: the depth stays at 0 and Last starts in the first
    // column.
    file.Outdent();
    ASSERT_EQ(file.WriteULong("Last", 0), DescNextLine);
    EXPECT_TRUE(file.Close());

    std::string bytes = ReadBytes(path);
    ExpectPatchedHeader(bytes);
    // The newline in front of the pattern pins the indentation to exactly one space.
    EXPECT_NE(bytes.find("\n ULongMax 4294967295\n"), std::string::npos);
    // An empty value keeps the space behind its keyword, while a line made of a keyword alone,
    // such as Lines, ends right after it.
    EXPECT_NE(bytes.find("\n  Empty \n"), std::string::npos);
    // Entries stand at the depth of their block keyword as index, one space and text, so the two
    // leading spaces of entry 2 show up as three. No end line follows the block.
    EXPECT_NE(bytes.find("\n  Lines\n  0 TNEF Attachment Extractor\n  1 \n  2   lead and trail  \nLast 0\n"),
        std::string::npos);

    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    int32_t longMin = 0, longMax = 0;
    uint32_t uLongMax = 0, last = 1;
    int16_t shortMin = 0;
    uint16_t uShortMax = 0;
    uint8_t byte = 0;
    CString text, emptyText, nullText;
    CStringList lines;
    // A failed ASSERT leaves just the lambda, so the test goes on with its next read.
    auto next = [&](const char* keyword) {
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(file.KeywordIs(keyword)) << CurrentKeyword(file);
    };
    next("LongMin");
    // ReadULong fills signed and unsigned 32-bit variables alike; INT32_MIN has to come back with
    // its sign.
    file.ReadULong(longMin);
    next("LongMax");
    file.ReadULong(longMax);
    next("ULongMax");
    file.ReadULong(uLongMax);
    next("ShortMin");
    file.ReadUShort(shortMin);
    next("UShortMax");
    file.ReadUShort(uShortMax);
    next("Byte");
    file.ReadByte(byte);
    next("Text");
    file.ReadString(text);
    next("Empty");
    file.ReadString(emptyText);
    next("Null");
    file.ReadString(nullText);
    next("Alone");
    EXPECT_STREQ(file.GetValue(), "");
    next("Lines");
    // The block ends at the first line that is not part of it. That line, Last, is then already
    // current, so calling NextLine before the check would skip it.
    EXPECT_EQ(file.ReadNumberedLines(lines), DescDone);
    ASSERT_TRUE(file.KeywordIs("Last"));
    file.ReadULong(last);
    EXPECT_FALSE(file.NextLine());

    EXPECT_EQ(longMin, INT32_MIN);
    EXPECT_EQ(longMax, INT32_MAX);
    EXPECT_EQ(uLongMax, UINT32_MAX);
    EXPECT_EQ(shortMin, INT16_MIN);
    EXPECT_EQ(uShortMax, UINT16_MAX);
    EXPECT_EQ(byte, 200);
    EXPECT_STREQ(text.GetText(), " a  b ");
    EXPECT_STREQ(emptyText.GetText(), "");
    EXPECT_STREQ(nullText.GetText(), "");
    ASSERT_EQ(lines.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(lines.GetAt(i), entries.GetAt(i));
    EXPECT_EQ(last, 0u);
}

TEST_F(DescWriter, IndentationIsOneSpacePerLevel)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    file.Outdent(); // never below 0
    file.WriteKeyword("DlgObjects");
    file.Indent();
    file.WriteString("CObject", "Button");
    file.Indent();
    file.WriteShort("X", -10);
    // From depth 2 this leads back to 1, so EndObjectList lines up with CObject and not with
    // DlgObjects.
    file.Outdent();
    file.WriteKeyword("EndObjectList");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "NumLines 00000005\nDlgObjects\n CObject Button\n  X -10\n EndObjectList\n");
}

TEST_F(DescWriter, LargeFileHeaderCount)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    // The lines come to about 229 KB, more than a usual stream buffer, so the header is long
    // written when its count is filled in.
    for (uint32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(file.WriteULong("Value", i), DescNextLine);
    ASSERT_TRUE(file.Close());
    std::string bytes = ReadBytes(path);
    ExpectPatchedHeader(bytes);
    EXPECT_EQ(bytes.substr(0, 18), "NumLines 00020001\n");
}

// /dev/full takes the stream but fails every write that reaches it.
TEST_F(DescWriter, WriteErrorNamesLineAndKeyword)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile("/dev/full", false));
    int code = DescNextLine;
    uint32_t written = 0;
    // Writes succeed as long as the stream can buffer them, so the loop runs until the buffer is
    // first flushed. The limit ends it should no write ever fail.
    while (written < 100000 && (code = file.WriteString("Key", "some value of a line")) == DescNextLine)
        ++written;
    ASSERT_EQ(code, DescFailed);
    // The header is line 1, the failed line counts too.
    EXPECT_EQ(file.GetPosition(), written + 2);
    std::string expected = "Write error on line " + std::to_string(written + 2) + "; command `Key'.";
    // Building a std::string from a null pointer is undefined, so the message has to exist before
    // it is compared.
    ASSERT_NE(ReportError(ErrGet), nullptr);
    EXPECT_EQ(std::string(ReportError(ErrGet)), expected);
    // Close does not hide the first failure behind its own.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(std::string(ReportError(ErrGet)), expected);
}

// A buffered line that cannot be stored is reported when the file is closed.
TEST_F(DescWriter, CloseReportsALostTail)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile("/dev/full", false));
    // The short line fits into the buffer, so the full device goes unnoticed until Close.
    ASSERT_EQ(file.WriteKeyword("Short"), DescNextLine);
    ReportError(ErrClear);
    EXPECT_FALSE(file.Close());
    ASSERT_NE(ReportError(ErrGet), nullptr);
    EXPECT_STREQ(ReportError(ErrGet), "Write error on line 2; command `NumLines'.");
}

TEST_F(DescWriter, NumberedBlockFailureNamesTheBlock)
{
    CStringList entries;
    // With over 60 KB of entries the buffer has to be flushed inside the block, not first at
    // Close.
    for (int i = 0; i < 2000; ++i)
        entries.Append("an entry of the numbered block");
    CDescFile file;
    ASSERT_TRUE(file.OpenFile("/dev/full", false));
    ReportError(ErrClear);
    EXPECT_EQ(file.WriteNumberedLines("TextLines", entries), DescFailed);
    ASSERT_NE(ReportError(ErrGet), nullptr);
    // The line number depends on the buffer size and is left out of the comparison; the command is
    // the block's keyword, not an entry's index.
    EXPECT_NE(std::string(ReportError(ErrGet)).find("; command `TextLines'."), std::string::npos);
    file.Close();
}

// Memory text and files opened for reading take no lines; the read position stays.
TEST_F(DescWriter, OnlyFilesOpenedForWritingTakeLines)
{
    CDescFile file;
    file.OpenText("X 1\nY 2\n", true);
    ASSERT_TRUE(file.NextLine());
    ReportError(ErrClear);
    EXPECT_EQ(file.WriteULong("Z", 3), DescFailed);
    ASSERT_NE(ReportError(ErrGet), nullptr);
    EXPECT_NE(std::string(ReportError(ErrGet)).find("; command `Z'."), std::string::npos);
    ASSERT_TRUE(file.NextLine());
    EXPECT_TRUE(file.KeywordIs("Y"));

    // Memory text opened with false, as for writing, refuses lines just the same.
    file.OpenText("X 1", false);
    EXPECT_EQ(file.WriteKeyword("X"), DescFailed);
    EXPECT_EQ(file.WriteHexBlock("Data", reinterpret_cast<const uint8_t*>("ab"), 2), DescFailed);

    WriteBytes(path, "A 1\nB 2\n");
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(file.WriteULong("Z", 3), DescFailed);
    ASSERT_TRUE(file.NextLine());
    EXPECT_TRUE(file.KeywordIs("B"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "A 1\nB 2\n");

    CDescFile closed;
    EXPECT_EQ(closed.WriteKeyword("X"), DescFailed);
    // Nothing was opened, so no header line has been counted and the refused line is number 1.
    EXPECT_STREQ(ReportError(ErrGet), "Write error on line 1; command `X'.");
}

TEST_F(DescWriter, ReopeningClosesTheWrittenFile)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    file.Indent();
    file.WriteKeyword("A");
    // Opening another source finishes the file as Close would: the count becomes 2, and the
    // indentation goes back to 0.
    ASSERT_TRUE(file.OpenText("B 1", true));
    EXPECT_EQ(file.GetIndentation(), 0u);
    EXPECT_EQ(ReadBytes(path), "NumLines 00000002\n A\n");
}

// A new file is written like any other, with mode 0600; a name that exists
// as anything is refused and left as it was, a symbolic link not followed.
TEST_F(DescWriter, NewFilesAreMadeWithModeSixHundredAndNeverOverAnExistingName)
{
    // With an empty umask the 0600 found below must come from the open call itself and not from
    // the process's mask.
    const mode_t previous = umask(0);
    CDescFile file;
    ASSERT_TRUE(file.OpenNewFile(path.c_str()));
    umask(previous);
    EXPECT_EQ(file.WriteUShort("X", 1), DescNextLine);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "NumLines 00000002\nX 1\n");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const std::string target = path + "-target";
    const std::string toFile = path + "-link";
    const std::string dangling = path + "-dangling";
    const std::string folder = path + "-folder";
    WriteBytes(target, "kept\n");
    ASSERT_EQ(symlink(target.c_str(), toFile.c_str()), 0);
    // Following this link would create its missing target, which the lstat at the end would then
    // find.
    ASSERT_EQ(symlink((path + "-nowhere").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The first name is the file written above, so a regular file is among the refused names.
    for (const std::string& name : { path, toFile, dangling, folder }) {
        SCOPED_TRACE(name);
        // Reset for each name, so that EEXIST cannot be left over from the round before.
        errno = 0;
        EXPECT_FALSE(file.OpenNewFile(name.c_str()));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadBytes(target), "kept\n");
    EXPECT_EQ(ReadBytes(path), "NumLines 00000002\nX 1\n");
    EXPECT_NE(lstat((path + "-nowhere").c_str(), &status), 0);
    for (const std::string& name : { target, toFile, dangling })
        std::remove(name.c_str());
    rmdir(folder.c_str());
}
