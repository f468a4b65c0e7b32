/*
 * Exercises CString and CStringList on ordinary edits, positions out of range and a heap that
 * refuses. HeapFailAfter(n) lets the n-th allocation from then on fail once, and 0 switches it
 * off, so the number picks the step inside an operation that breaks. After a failure the tests
 * check both what the object still holds and which message ReportError kept.
 */
#include "foundation/cstring.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"

#include <gtest/gtest.h>

TEST(CString, EmptyStatesAndReads)
{
    CString never;
    EXPECT_STREQ(never.GetText(), "");
    EXPECT_EQ(never.GetLength(), 0u);
    // A string that was never set reads like an empty one, terminator included.
    EXPECT_EQ(never.GetChar(0), '\0');

    CString s;
    ASSERT_TRUE(s.Set("key"));
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(s.GetChar(2), 'y');
    EXPECT_EQ(s.GetChar(3), '\0');
    ASSERT_TRUE(s.Set(""));
    EXPECT_STREQ(s.GetText(), "");
}

TEST(CString, SetFromItsOwnText)
{
    CString s;
    ASSERT_TRUE(s.Set("same"));
    // The source lies in the string's own buffer, so Set must copy it before the old block is
    // released.
    ASSERT_TRUE(s.Set(s.GetText()));
    EXPECT_STREQ(s.GetText(), "same");
    // Starting 2 characters into "same" leaves "me".
    ASSERT_TRUE(s.Set(s.GetText() + 2));
    EXPECT_STREQ(s.GetText(), "me");
}

TEST(CString, EditingOperations)
{
    // A position past the end appends: 99 in "abc" gives "abcx", and a string never set takes its
    // first character at any position.
    const struct {
        const char* start; // null: never set
        char insert;
        uint32_t position;
        const char* expected;
    } inserts[] = {
        { nullptr, 'x', 5, "x" },
        { "abc", 'x', 0, "xabc" },
        { "abc", 'x', 2, "abxc" },
        { "abc", 'x', 99, "abcx" },
    };
    for (const auto& c : inserts) {
        CString s;
        if (c.start)
            s.Set(c.start);
        ASSERT_TRUE(s.InsertChar(c.insert, c.position));
        EXPECT_STREQ(s.GetText(), c.expected);
    }

    // A position past the end removes the last character, so 50 turns "abc" into "ab"; on an empty
    // string the call does nothing and still succeeds.
    const struct {
        const char* start;
        uint32_t position;
        const char* expected;
    } deletes[] = {
        { "abc", 0, "bc" },
        { "abc", 1, "ac" },
        { "abc", 2, "ab" },
        { "abc", 50, "ab" },
        { "", 0, "" },
    };
    for (const auto& c : deletes) {
        CString s;
        s.Set(c.start);
        ASSERT_TRUE(s.DeleteChar(c.position));
        EXPECT_STREQ(s.GetText(), c.expected);
    }

    CString s;
    ASSERT_TRUE(s.Append("ab"));
    ASSERT_TRUE(s.Append("cd"));
    EXPECT_STREQ(s.GetText(), "abcd");
}

TEST(CString, AllocationFailures)
{
    CString s;
    s.Set("old");

    HeapFailAfter(1);
    EXPECT_FALSE(s.Set("new"));
    // A failed Set loses the old text, while a failed Append, InsertChar or DeleteChar below keeps
    // it.
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory to set CString.");

    s.Set("old");
    ReportError(ErrClear);
    HeapFailAfter(1);
    EXPECT_FALSE(s.Append("er"));
    EXPECT_STREQ(s.GetText(), "old");
    // Append fails without a message, unlike the other three operations; the ErrClear before it
    // makes this visible.
    EXPECT_EQ(ReportError(ErrGet), nullptr);

    HeapFailAfter(1);
    EXPECT_FALSE(s.InsertChar('x', 1));
    EXPECT_STREQ(s.GetText(), "old");
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory to modify CString.");

    ReportError(ErrClear);
    HeapFailAfter(1);
    // Removing a character allocates as well and can therefore fail.
    EXPECT_FALSE(s.DeleteChar(1));
    EXPECT_STREQ(s.GetText(), "old");
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory to modify CString.");
    HeapFailAfter(0);
}

TEST(CStringList, InsertPositionsAndReads)
{
    CStringList list;
    list.Append("a");
    list.Append("b");
    list.Append("c");
    list.Insert("first", 0);
    list.Insert("mid", 2);
    // The list holds first, a, mid, b, c by now, so position 5 equals the count and appends, just
    // as End does.
    list.Insert("end", 5);
    list.Insert("append", CStringList::End);
    const char* expected[] = { "first", "a", "mid", "b", "c", "end", "append" };
    ASSERT_EQ(list.GetCount(), 7u);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_STREQ(list.GetAt(i), expected[i]);

    EXPECT_STREQ(list.GetAt(7), "");
    EXPECT_STREQ(list.GetAt(static_cast<uint32_t>(-1)), "");
    EXPECT_EQ(list.GetLengthAt(0), 5u);
    EXPECT_EQ(list.GetLengthAt(7), 0u);
    // SetAt replaces existing entries; index 7 equals the count and is refused rather than
    // appended.
    EXPECT_FALSE(list.SetAt(7, "x"));
    EXPECT_TRUE(list.SetAt(1, "A"));
    EXPECT_STREQ(list.GetAt(1), "A");
}

TEST(CStringList, FindIsExactAndFirstWins)
{
    CStringList list;
    list.Append("key");
    list.Append("Key");
    list.Append("key");
    EXPECT_EQ(list.Find("Key"), 1u);
    EXPECT_EQ(list.Find("key"), 0u);
    EXPECT_EQ(list.Find("KEY"), CStringList::End);
    // A prefix is no match, and a search without a match returns End.
    EXPECT_EQ(list.Find("ke"), CStringList::End);
}

TEST(CStringList, AssignCopiesOrEndsEmpty)
{
    CStringList source;
    source.Append("one");
    source.Append("two");
    source.Append("three");

    CStringList target;
    target.Append("old");
    ASSERT_TRUE(target.Assign(source));
    // The old entry is replaced and not kept in front of the copies.
    ASSERT_EQ(target.GetCount(), 3u);
    EXPECT_STREQ(target.GetAt(2), "three");

    CStringList empty;
    ASSERT_TRUE(target.Assign(empty));
    EXPECT_EQ(target.GetCount(), 0u);

    // The second entry's text block fails: the array, the first text, *the second*.
    HeapFailAfter(4);
    EXPECT_FALSE(target.Assign(source));
    HeapFailAfter(0);
    // A copy that breaks off leaves the target empty, not half filled and not with its former
    // entries.
    EXPECT_EQ(target.GetCount(), 0u);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory for a String list entry.");
}

TEST(CStringList, FailedInsertLeavesListUnchanged)
{
    CStringList list;
    list.Append("a");
    HeapFailAfter(1);
    EXPECT_FALSE(list.Insert("b", 0));
    // Insert first allocates room in the list and then the entry's text, so failing allocation 1
    // or 2 yields a different message; the list stays as it was in both cases.
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory for a String list.");
    HeapFailAfter(2);
    EXPECT_FALSE(list.Append("b"));
    HeapFailAfter(0);
    EXPECT_STREQ(ReportError(ErrGet), "Insufficient memory for a String list entry.");
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_STREQ(list.GetAt(0), "a");
}
