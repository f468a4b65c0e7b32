/*
 * Exercises arrays of 16-bit and 32-bit numbers in memory, under forced allocation failure, and in
 * their text form of a keyword line followed by numbered lines. Contents are copied into a
 * standard vector so that count, order and values are compared in one step. Text reads go through
 * a helper that first moves the reader onto the keyword line, since the array's own read begins
 * with the line after it. The forced heap failure is global state, so the tests that set it put it
 * back to 0 before they go on.
 */
#include "describe/array.h"
#include "describe/desc_file.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Elements(const CULongArray& array)
{
    std::vector<uint32_t> elements;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        elements.push_back(array.Get(i));
    return elements;
}

std::vector<uint16_t> Elements(const CUShortArray& array)
{
    std::vector<uint16_t> elements;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        elements.push_back(array.Get(i));
    return elements;
}

// `ReadFrom` expects the keyword line to be current and fetches the element lines itself, hence
// the one `NextLine` before it. `pending` receives the keyword the read stopped at, which shows
// that the line ending the block is still there for the caller.
template <typename Array> int ReadArray(Array& array, const char* text, std::string* pending = nullptr)
{
    CDescFile file;
    file.OpenText(text, true);
    file.NextLine(); // the keyword line
    int code = array.ReadFrom(file);
    if (pending)
        *pending = CurrentKeyword(file);
    return code;
}

} // namespace

TEST(CArray, InsertAndSet)
{
    CUShortArray widths;
    // Setting past the end fills the gap with zeros: index 3 on an empty array appends three zeros
    // and then the 7. The later set at index 1 overwrites in place and leaves the count at 4.
    ASSERT_TRUE(widths.SetAt(3, 7));
    EXPECT_EQ(Elements(widths), (std::vector<uint16_t> { 0, 0, 0, 7 }));
    ASSERT_TRUE(widths.SetAt(1, 9));
    EXPECT_EQ(Elements(widths), (std::vector<uint16_t> { 0, 9, 0, 7 }));

    // The starting array is { 1, 2 }. An index at or beyond the count appends, so 2, 9 and
    // `CArray::End` give the same result.
    const struct {
        uint32_t index;
        std::vector<uint32_t> expected;
    } inserts[] = {
        { 0, { 5, 1, 2 } },
        { 1, { 1, 5, 2 } },
        { 2, { 1, 2, 5 } },
        { 9, { 1, 2, 5 } },
        { CArray::End, { 1, 2, 5 } },
    };
    for (const auto& c : inserts) {
        SCOPED_TRACE(c.index);
        CULongArray array;
        array.AppendValue(1);
        array.AppendValue(2);
        ASSERT_TRUE(array.InsertValue(c.index, 5));
        EXPECT_EQ(Elements(array), c.expected);
    }

    CULongArray array;
    EXPECT_EQ(array.GetPtr(0), nullptr);
    array.AppendValue(0xDEADBEEF);
    ASSERT_NE(array.GetPtr(0), nullptr);
    EXPECT_EQ(array.GetPtr(1), nullptr);
    EXPECT_EQ(array.Get(1), 0u); // out of range answers 0 instead of reading past the block
    // `End` means "append" only to an insert. As a position to set it is refused, and the array is
    // not filled with zeros up to it.
    EXPECT_FALSE(array.SetAt(CArray::End, 1));
    array.Clear();
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetPtr(0), nullptr);
}

TEST(CArray, OutOfMemory)
{
    CUShortArray array;
    array.AppendValue(1);
    ReportError(ErrClear);
    // The argument counts allocations from this call: 1 makes the very next one fail, and 0
    // switches the failure off.
    HeapFailAfter(1);
    EXPECT_FALSE(array.InsertValue(0, 2));
    HeapFailAfter(0);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory in CArray::Insert().");
    EXPECT_EQ(Elements(array), (std::vector<uint16_t> { 1 }));

    // SetAt keeps the zero elements it appended before the failure.
    HeapFailAfter(3);
    // From one element, index 5 needs four zeros before the value. The first two are stored and
    // the third allocation fails, which leaves 1, 0, 0.
    EXPECT_FALSE(array.SetAt(5, 9));
    HeapFailAfter(0);
    EXPECT_EQ(Elements(array), (std::vector<uint16_t> { 1, 0, 0 }));
}

TEST(CArray, ReadNumberedLines)
{
    CUShortArray widths;
    std::string pending;
    // Line numbers are not used; the order decides the index.
    EXPECT_EQ(ReadArray(widths, "StatWidths\n5 320\n2 70\nStatFields\n", &pending), DescDone);
    EXPECT_EQ(Elements(widths), (std::vector<uint16_t> { 320, 70 }));
    EXPECT_EQ(pending, "StatFields");

    // Reading does not clear: elements beyond the lines keep their values.
    CULongArray four;
    // Two lines are read into four elements: the first two are overwritten by position and 3 and 4
    // stay.
    for (uint32_t v : { 1u, 2u, 3u, 4u })
        four.AppendValue(v);
    EXPECT_EQ(ReadArray(four, "L\n0 10\n1 20\n"), DescEnd);
    EXPECT_EQ(Elements(four), (std::vector<uint32_t> { 10, 20, 3, 4 }));

    CUShortArray cut;
    // Values are cut to the element's 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Parsing
    // stops at the first character that is no digit, so "12px" gives 12 and "none" gives 0.
    EXPECT_EQ(ReadArray(cut, "W\n0 70000\n1 -1\n2 12px\n3 none\n"), DescEnd);
    EXPECT_EQ(Elements(cut), (std::vector<uint16_t> { 4464, 65535, 12, 0 }));

    CULongArray wide;
    EXPECT_EQ(ReadArray(wide, "W\n0 4294967295\n1 -1\n2 4294967296\n"), DescEnd);
    EXPECT_EQ(Elements(wide), (std::vector<uint32_t> { 0xFFFFFFFF, 0xFFFFFFFF, 0 }));

    CULongArray empty;
    // A keyword that is no number right after the keyword line means an empty array, not an error.
    EXPECT_EQ(ReadArray(empty, "W\nNext 1\n", &pending), DescDone);
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(pending, "Next");

    // An element that cannot be stored fails the read (after the two list entries).
    CULongArray failing;
    HeapFailAfter(5);
    EXPECT_EQ(ReadArray(failing, "W\n0 1\n1 2\n"), DescFailed);
    HeapFailAfter(0);
}

TEST(CArray, WriteAndReadBack)
{
    std::string path = DescTempPath("array");
    CUShortArray widths;
    widths.AppendValue(320);
    widths.AppendValue(70);
    CULongArray big;
    big.AppendValue(0xFFFFFFFF);
    big.AppendValue(0);
    CUShortArray none;

    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    // Two levels put `StatWidths` behind two spaces, and the `Outdent` further down leaves one for
    // the rest. Element lines share the indentation of their keyword. The header's 8 counts the
    // header line itself.
    file.Indent();
    file.Indent();
    EXPECT_EQ(widths.WriteTo("StatWidths", file), DescNextLine);
    file.Outdent();
    EXPECT_EQ(big.WriteTo("Big", file), DescNextLine);
    // An empty array still writes its keyword line but answers `DescDone`, where one with elements
    // answers `DescNextLine`.
    EXPECT_EQ(none.WriteTo("None", file), DescDone);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path),
        "NumLines 00000008\n  StatWidths\n  0 320\n  1 70\n Big\n 0 4294967295\n 1 0\n None\n");

    CUShortArray widthsBack;
    CULongArray bigBack;
    CUShortArray noneBack;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    // One `NextLine` serves all three arrays, because each read leaves the keyword of the next
    // block current. The last read meets the end of the file and so answers `DescEnd`.
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(widthsBack.ReadFrom(file), DescDone);
    ASSERT_TRUE(file.KeywordIs("Big"));
    EXPECT_EQ(bigBack.ReadFrom(file), DescDone);
    ASSERT_TRUE(file.KeywordIs("None"));
    EXPECT_EQ(noneBack.ReadFrom(file), DescEnd);
    EXPECT_EQ(Elements(widthsBack), Elements(widths));
    EXPECT_EQ(Elements(bigBack), Elements(big));
    EXPECT_EQ(noneBack.GetCount(), 0u);
    std::remove(path.c_str());

    // A failed line fails the write.
    ASSERT_TRUE(file.OpenText("", false));
    // Text in memory cannot be written. The empty array fails as well, since its keyword line is
    // already refused.
    EXPECT_EQ(widths.WriteTo("StatWidths", file), DescFailed);
    EXPECT_EQ(none.WriteTo("None", file), DescFailed);
}
