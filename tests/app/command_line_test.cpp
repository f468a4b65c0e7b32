/*
 * Checks how a command line text is cut into an argument vector and how a vector from the system
 * is taken over, both with the running executable's full path as element 0. Split copies each
 * result into strings and frees the vector, so the cases compare plain values. The heap's failure
 * hook drives the out-of-memory runs.
 */
#include "app/command_line.h"
#include "foundation/heap.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Executable()
{
    char path[8192];
    // readlink adds no terminating null, so the string is built from the returned length; a
    // failure gives an empty string.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, n > 0 ? std::size_t(n) : 0);
}

std::vector<std::string> Split(const char* text)
{
    int count = -1;
    char** vector = nullptr;
    EXPECT_TRUE(SplitCommandLine(text, &count, &vector));
    std::vector<std::string> out(vector, vector + count);
    FreeArguments(count, vector);
    return out;
}

} // namespace

TEST(CommandLine, SplittingRule)
{
    using Args = std::vector<std::string>;
    // One blank ends a piece, so "a  b" has an empty piece in the middle and a trailing blank adds
    // an empty last one.
    const struct {
        const char* text;
        Args pieces; // after argv[0]
    } cases[] = {
        { "", {} },
        { "winmail.dat", { "winmail.dat" } },
        { "\"C:\\My Files\\winmail.dat\"", { "C:\\My Files\\winmail.dat" } },
        { "C:\\My Files\\winmail.dat", { "C:\\My", "Files\\winmail.dat" } },
        { "winmail.dat ", { "winmail.dat", "" } },
        { " winmail.dat", { "", "winmail.dat" } },
        { "a  b", { "a", "", "b" } },
        { "\"abc", { "abc" } },
        { "\"ab\"cd ef", { "ab", "cd" } },
        { "a\"b c\"d", { "a\"b" } },
        { "\"a b\" c", { "a b", "c" } },
        { "\"\"", { "" } },
    };
    const std::string self = Executable();
    for (const auto& c : cases) {
        Args got = Split(c.text);
        ASSERT_FALSE(got.empty()) << c.text;
        EXPECT_EQ(got[0], self) << c.text;
        EXPECT_EQ(Args(got.begin() + 1, got.end()), c.pieces) << c.text;
    }
}

TEST(CommandLine, OutOfMemoryFreesEverything)
{
    for (unsigned failing = 1; failing <= 4; ++failing) {
        int count = 7;
        // Neither output starts as zero or null, so the checks below prove that the failed call
        // cleared both.
        char** vector = reinterpret_cast<char**>(&count);
        HeapFailAfter(failing);
        EXPECT_FALSE(SplitCommandLine("one \"two three\" four", &count, &vector)) << failing;
        HeapFailAfter(0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(vector, nullptr);
    }
}

TEST(CommandLine, SystemArgumentsPassThroughWithTheFullExecutablePath)
{
    char arg0[] = "tobrin";
    char arg1[] = "my file.dat";
    char arg2[] = "";
    char* argv[] = { arg0, arg1, arg2 };
    int count = 0;
    char** vector = nullptr;
    ASSERT_TRUE(ArgumentsFromSystem(3, argv, &count, &vector));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(vector[0]), Executable());
    EXPECT_STREQ(vector[1], "my file.dat");
    EXPECT_STREQ(vector[2], "");
    FreeArguments(count, vector);
}
