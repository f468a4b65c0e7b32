/*
 * Checks how a block of bytes is written as numbered rows, each a 16-character text column
 * followed by hex digits, and how such rows are read back. One helper writes a block to a file and
 * returns the file's bytes; another reads a block from text and returns the outcome as plain
 * values. The tests fix the exact row layout, send blocks of many sizes through a file, and
 * separate three outcomes: bytes, no bytes, and a failed block. A block that yields no bytes comes
 * back as a null pointer with size 0.
 */
#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `isNull` is recorded apart from `bytes` because the block itself is released before the result
// is returned.
struct HexResult {
    int code;
    std::vector<uint8_t> bytes;
    bool isNull;
};

// Reads the hex block that follows the first line of text.
HexResult ReadHex(const std::string& text)
{
    CDescFile file;
    file.OpenText(text.c_str(), true);
    file.NextLine();
    uint8_t* data = reinterpret_cast<uint8_t*>(&file); // must be replaced
    // An arbitrary nonzero size, so that a read which returns null without setting the size is
    // caught by the check for 0 below.
    uint32_t size = 12345;
    HexResult result;
    result.code = file.ReadHexBlock(data, size);
    result.isNull = data == nullptr;
    if (data) {
        result.bytes.assign(data, data + size);
    } else {
        EXPECT_EQ(size, 0u);
    }
    // The block read belongs to the caller and must be given back to the heap it came from. This
    // is also reached with a null pointer.
    HeapRelease(data);
    return result;
}

// Builds one row as it stands in the text. The digits begin 17 characters into the value, after
// the 16 of the column and one space, so a row with one byte has a value of 19 characters.
std::string Row(int index, const std::string& column, const std::string& digits)
{
    return std::to_string(index) + " " + column + " " + digits + "\n";
}

// Only the width of this text matters to a read; its characters are not compared with the digits.
const std::string Column(16, '.');

// Returns the whole file, header included, or an empty string when it could not be opened. The
// `After` line gives a later read something to stop at. Even a block of no bytes is expected to
// answer `DescNextLine`.
std::string WriteHexFile(const std::string& path, const std::vector<uint8_t>& bytes, int indent)
{
    CDescFile file;
    if (!file.OpenFile(path.c_str(), false))
        return "";
    for (int i = 0; i < indent; ++i)
        file.Indent();
    EXPECT_EQ(file.WriteHexBlock("IPCdata", bytes.data(), uint32_t(bytes.size())), DescNextLine);
    file.Outdent();
    file.WriteKeyword("After");
    EXPECT_TRUE(file.Close());
    return ReadBytes(path);
}

} // namespace

TEST(DescHex, RowFormat)
{
    std::string path = DescTempPath("hexrow");
    // A, two full stops for 0x00 and 0x7F, 13 spaces for missing positions.
    std::string bytes = WriteHexFile(path, { 0x41, 0x00, 0x7F }, 1);
    EXPECT_EQ(bytes, "NumLines 00000004\n IPCdata\n 0 A.." + std::string(13, ' ') + " 41007F\nAfter\n");

    // The values run from 0x20 in steps of 7, which takes the column from a space through
    // printable characters to 0x82 and 0x89, shown as full stops. The seventeenth byte, 0x20 + 16
    // * 7 = 0x90, starts the second row.
    std::vector<uint8_t> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.push_back(uint8_t(0x20 + i * 7));
    bytes = WriteHexFile(path, seventeen, 0);
    EXPECT_NE(bytes.find("\n0  '.5<CJQX_fmt{.. 20272E353C434A51585F666D747B8289\n1 "), std::string::npos);
    // The second row holds one byte: 16 + 1 + 2 characters.
    std::size_t second = bytes.find("\n1 ") + 3;
    EXPECT_EQ(bytes.substr(second, bytes.find('\n', second) - second),
        std::string(".") + std::string(15, ' ') + " 90");
    std::remove(path.c_str());
}

TEST(DescHex, EverySizeRoundTrips)
{
    std::string path = DescTempPath("hexround");
    // The sizes lie on and around multiples of the 16 bytes in a row, where a last row is full,
    // short by one or just begun.
    for (uint32_t size : { 0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 255u, 256u, 1000u }) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        // 37 is odd, so 256 consecutive indexes give 256 different bytes; the sizes from 256 up
        // thus carry each byte value at least once.
        for (uint32_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 37 + 11);
        WriteHexFile(path, data, 2);

        CDescFile file;
        ASSERT_TRUE(file.OpenFile(path.c_str(), true));
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(file.KeywordIs("IPCdata"));
        uint8_t* read = nullptr;
        uint32_t readSize = 99;
        EXPECT_EQ(file.ReadHexBlock(read, readSize), DescDone);
        EXPECT_TRUE(file.KeywordIs("After"));
        ASSERT_EQ(readSize, size);
        // Size 0 gives a null pointer but no failure: the code is still `DescDone`, and 99 has
        // been replaced by 0.
        EXPECT_EQ(read == nullptr, size == 0);
        if (size) {
            EXPECT_EQ(std::vector<uint8_t>(read, read + size), data);
        }
        HeapRelease(read);
    }
    std::remove(path.c_str());
}

TEST(DescHex, ReadingRules)
{
    const std::string full = "000102030405060708090A0B0C0D0E0F";
    // The code tells only how the block ended: `DescEnd` at the end of input, `DescDone` when
    // another keyword follows. The digits are taken in pairs, so "41424" gives two bytes, and a
    // row stops at 16 bytes, so the extra "ABCD" is dropped.
    const struct {
        const char* what;
        std::string block; // lines after the keyword line
        int code;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "end of input ends the block", Row(0, Column, "4142"), DescEnd, { 0x41, 0x42 } },
        { "lower case digits", Row(0, Column, "abcdef") + "End\n", DescDone, { 0xAB, 0xCD, 0xEF } },
        { "an odd digit is ignored", Row(0, Column, "41424") + "End\n", DescDone, { 0x41, 0x42 } },
        { "row numbers are not used", Row(9, Column, full) + Row(3, Column, "FF"), DescEnd,
            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF } },
        { "a long last row gives 16 bytes", Row(0, Column, full + "ABCD"), DescEnd,
            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
        { "the column is not read", Row(0, "0123456789ABCDEF", "7E"), DescEnd, { 0x7E } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexResult result = ReadHex("IPCdata\n" + c.block);
        EXPECT_EQ(result.code, c.code);
        EXPECT_FALSE(result.isNull);
        EXPECT_EQ(result.bytes, c.bytes);
    }
}

TEST(DescHex, NoBytes)
{
    // A first row too short for one byte ends the block without an error. "4" after the column
    // makes 16 + 1 + 1 = 18 characters, one less than needed. In the last case the good second row
    // yields nothing either, although the read runs on to the end of input.
    const struct {
        const char* what;
        std::string block;
        int code;
    } cases[] = {
        { "no rows", "End\n", DescDone },
        { "no rows at the end of input", "", DescEnd },
        { "first row shorter than 19", Row(0, Column, "4") + "End\n", DescDone },
        { "first row without digits", "0 abc\n1 " + Column + " 4142\n", DescEnd },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexResult result = ReadHex("IPCdata\n" + c.block);
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(result.isNull);
    }
}

// Rows that cannot hold their bytes fail the block instead of being read past.
TEST(DescHex, MalformedBlocksFail)
{
    const std::string full = "000102030405060708090A0B0C0D0E0F";
    // Unlike a short first row, a short later row is an error. A row that another one follows must
    // hold all 16 bytes, so 31 digits fail there, and a last row must hold at least one byte.
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        { "non-hex digit", Row(0, Column, "41G2") },
        { "space among the digits", Row(0, Column, "41 2") },
        { "sign among the digits", Row(0, Column, "-1") },
        { "short middle row", Row(0, Column, "4142") + Row(1, Column, "43") },
        { "middle row one digit short", Row(0, Column, full.substr(1)) + Row(1, Column, "43") },
        { "short last row", Row(0, Column, full) + Row(1, "ab", "") },
        { "last row of 17 characters", Row(0, Column, full) + Row(1, Column, "") },
        { "bad digit in a later row", Row(0, Column, full) + Row(1, Column, "4x") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the message found below belongs to this block and not to
        // an earlier one.
        ReportError(ErrClear);
        HexResult result = ReadHex("IPCdata\n" + c.block + "End\n");
        EXPECT_EQ(result.code, DescFailed);
        EXPECT_TRUE(result.isNull);
        EXPECT_NE(ReportError(ErrGet), nullptr);
    }
}

TEST(DescHex, OutOfMemory)
{
    std::string text = "IPCdata\n" + Row(0, Column, "4142");
    // First the row entry's allocations, then the block.
    for (unsigned failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        HeapFailAfter(failing);
        HexResult result = ReadHex(text);
        HeapFailAfter(0);
        // The failing allocation moves one further in each round. Once it lies beyond those the
        // read needs, the block arrives whole and further rounds would show nothing new.
        if (result.code != DescFailed) {
            EXPECT_EQ(result.bytes, (std::vector<uint8_t> { 0x41, 0x42 }));
            break;
        }
        EXPECT_TRUE(result.isNull);
    }
}
