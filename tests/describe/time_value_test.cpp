/*
 * Checks that a new CTimeVal holds the current time and that its description block survives
 * writing, reading and failure. A block is a keyword line followed by indented Seconds, uSeconds
 * and Sign lines. For reading, the file must first stand on the keyword line; the value then takes
 * lines until a foreign keyword, reported as DescDone, or the end of the text, reported as
 * DescEnd.
 */
#include "describe/desc_file.h"
#include "describe/time_value.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

TEST(CTimeVal, StartsAtTheCurrentTime)
{
    std::time_t before = std::time(nullptr);
    CTimeVal now;
    std::time_t after = std::time(nullptr);
    // time() may read a coarser clock, so allow it to lag by a second.
    EXPECT_GE(now.Seconds, uint32_t(before));
    // The clock is read before and after the construction, so a slow run cannot fail the test.
    EXPECT_LE(now.Seconds, uint32_t(after) + 1);
    EXPECT_LT(now.uSeconds, 1000000u);
    EXPECT_EQ(now.uSeconds % 1000, 0u); // a milliseconds clock
    EXPECT_EQ(now.Sign, 0);
}

TEST(CTimeVal, WriteAndReadBack)
{
    std::string path = DescTempPath("timeval");
    CTimeVal written;
    // The largest 32-bit value would turn into -1 if it were written as signed.
    written.Seconds = 0xFFFFFFFF;
    written.uSeconds = 999000;
    written.Sign = 1;

    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), false));
    EXPECT_EQ(written.WriteTo("Time", file), DescDone);
    // After stands in the first column, so WriteTo has undone its own indentation.
    file.WriteKeyword("After");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(
        ReadBytes(path), "NumLines 00000006\nTime\n Seconds 4294967295\n uSeconds 999000\n Sign 1\nAfter\n");

    CTimeVal read;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(file.KeywordIs("Time"));
    EXPECT_EQ(read.ReadFrom(file), DescDone);
    // The line that ended the block stays current for the caller, with no further NextLine.
    EXPECT_TRUE(file.KeywordIs("After"));
    EXPECT_EQ(read.Seconds, written.Seconds);
    EXPECT_EQ(read.uSeconds, written.uSeconds);
    EXPECT_EQ(read.Sign, written.Sign);
    file.Close();
    std::remove(path.c_str());
}

TEST(CTimeVal, ReadingStopsAtOtherKeywordsOrTheEnd)
{
    CDescFile file;
    CTimeVal value;
    // Preset so that a block without a Sign line can be seen to leave the field alone.
    value.Sign = 3;
    // The Sign line is optional; the order of the lines is free.
    file.OpenText("Time\n uSeconds 7\n Seconds 5\n", true);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(value.Describe(DescRead, file), DescEnd);
    EXPECT_EQ(value.Seconds, 5u);
    EXPECT_EQ(value.uSeconds, 7u);
    EXPECT_EQ(value.Sign, 3);

    file.OpenText("Time\nSign 257\nseconds 9\n", true);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(value.ReadFrom(file), DescDone);
    EXPECT_EQ(value.Sign, 1); // low 8 bits
    EXPECT_EQ(value.Seconds, 5u);
    // Keywords are case-sensitive: "seconds" ends the block, and Seconds keeps its 5.
    EXPECT_TRUE(file.KeywordIs("seconds"));
}

TEST(CTimeVal, FailedWritesAreReported)
{
    CTimeVal value;
    CDescFile file;
    file.OpenText("", false);
    EXPECT_EQ(value.Describe(DescWrite, file), DescFailed);
    EXPECT_EQ(value.WriteTo("Time", file), DescFailed);
    EXPECT_EQ(file.GetIndentation(), 0u);

    // A line that fails after the keyword line also fails the value.
    ASSERT_TRUE(file.OpenFile("/dev/full", false));
    int code = DescDone;
    for (int i = 0; i < 10000 && code != DescFailed; ++i)
        code = value.WriteTo("Time", file);
    EXPECT_EQ(code, DescFailed);
    // The indentation is also restored when a line inside the block fails.
    EXPECT_EQ(file.GetIndentation(), 0u);
    file.Close();
}
