/*
 * Checks the single error text that ReportError keeps between calls, with an operation code
 * choosing whether it is set, extended, cleared or read. Because the text outlives each call,
 * every test begins by clearing or setting it. ErrGet answers null when nothing is stored, so the
 * tests read it as a string only after storing something.
 */
#include "foundation/report_error.h"

#include <gtest/gtest.h>

#include <string>

TEST(ReportError, StoresCutsAppendsAndClears)
{
    ReportError(ErrClear);
    EXPECT_EQ(ReportError(ErrGet), nullptr);

    std::string longText(300, 'x');
    ReportError(ErrSet, longText.c_str());
    EXPECT_EQ(std::string(ReportError(ErrGet)), std::string(199, 'x'));

    ReportError(ErrSet, std::string(190, 'a').c_str());
    // The text holds at most 199 characters, so after 190 only 9 of these 16 fit.
    ReportError(ErrAppend, "0123456789ABCDEF");
    EXPECT_EQ(std::string(ReportError(ErrGet)), std::string(190, 'a') + "012345678");

    ReportError(ErrClear);
    EXPECT_EQ(ReportError(ErrGet), nullptr);
    ReportError(ErrAppend, "after clear");
    EXPECT_STREQ(ReportError(ErrGet), "after clear");
}

TEST(ReportError, FixedOutOfMemoryTexts)
{
    const struct {
        int op;
        const char* text;
    } cases[] = {
        { ErrNoChipMemory, "Insufficient chip memory." },
        { ErrNoPublicMemory, "Insufficient public memory." },
        { ErrNoFastMemory, "Insufficient fast memory." },
    };
    for (const auto& c : cases) {
        ReportError(ErrSet, "something else");
        EXPECT_EQ(ReportError(c.op, "ignored"), nullptr);
        EXPECT_STREQ(ReportError(ErrGet), c.text);
    }
    ReportError(ErrSet, "kept");
    ReportError(99, "unknown operation");
    EXPECT_STREQ(ReportError(ErrGet), "kept");
}

TEST(ReportError, OwnTextCanBeSetAndAppended)
{
    ReportError(ErrSet, "abcdef");
    // The argument is what ErrGet returned, so the source may overlap the stored text being
    // overwritten.
    ReportError(ErrSet, ReportError(ErrGet) + 2);
    EXPECT_STREQ(ReportError(ErrGet), "cdef");
    ReportError(ErrAppend, ReportError(ErrGet));
    EXPECT_STREQ(ReportError(ErrGet), "cdefcdef");
}
