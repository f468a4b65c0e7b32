// tobrin-cli's peak memory on streams with large message bodies: what the
// body is never needed for must never be held, and a compressed RTF body
// takes memory for what it decompresses to, not for the size it claims.
#include "tests/app/cli_test_support.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropBody = 0x1000;
constexpr uint16_t PropRtfCompressed = 0x1009;
constexpr long KiB = 1024;
constexpr std::size_t BodySize = 96u * 1024 * 1024;
// Far below the body: a reader that held it once would pass this.
constexpr long PeakLimitKiB = 40 * KiB;

class CliMemoryTest : public CliProcessTest {
protected:
    // Runs tobrin-cli in `dir`, its output dropped; answers its peak
    // resident size in KiB, or -1 when it did not exit with `status`.
    long PeakOf(const std::vector<std::string>& args, int status)
    {
        pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)
                || !freopen("/dev/null", "w", stderr))
                _exit(126);
            std::vector<char*> argv { const_cast<char*>(TOBRIN_CLI) };
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(TOBRIN_CLI, argv.data());
            _exit(127);
        }
        int got = 0;
        struct rusage usage = {};
        if (wait4(child, &got, 0, &usage) != child || !WIFEXITED(got) || WEXITSTATUS(got) != status)
            return -1;
        return usage.ru_maxrss;
    }

    void WriteStreams();
};

// A compressed RTF body that ends after a few bytes but claims 4 GiB, padded
// with `padding` bytes after its end.
std::string RtfClaimingTooMuch(std::size_t padding)
{
    std::string stored = CompressedRtf("{\\rtf1 short}") + std::string(padding, 'Z');
    const uint32_t compressedSize = uint32_t(stored.size() - 4);
    const uint32_t claimedSize = 0xFFFFFFF0;
    for (int i = 0; i < 4; ++i) {
        stored[std::size_t(i)] = char(compressedSize >> (8 * i));
        stored[std::size_t(4 + i)] = char(claimedSize >> (8 * i));
    }
    return stored;
}

} // namespace

void CliMemoryTest::WriteStreams()
{
    const std::string body(BodySize, 'b');
    TnefPropertyBlock bodyFirst;
    bodyFirst.AddString8(PropBody, body).AddString8(PropMessageClass, "IPM.Note");
    Write(
        "note.dat", TnefWriter().MessageHeader(1252, "IPM.Note").MessageText(TnefWriter::Body, body).Bytes());
    Write("props.dat",
        TnefWriter()
            .Attribute(1, TnefWriter::OemCodepage, Le32(1252) + Le32(0))
            .MessageProperties(bodyFirst)
            .File("a.txt", "a")
            .Bytes());
    TnefPropertyBlock rtf;
    rtf.AddString8(PropMessageClass, "IPM.Note")
        .AddBinary(PropRtfCompressed, RtfClaimingTooMuch(BodySize / 4));
    Write("rtf.dat", TnefWriter().MessageHeader().MessageProperties(rtf).Bytes());
}

// The streams are made in a child of their own: a child's peak counts
// what it shared with the parent at the fork, and freed memory need not
// leave the parent (a sanitizer keeps it a while).
TEST_F(CliMemoryTest, LargeBodiesAreNeverHeldWhereTheyAreNotNeeded)
{
    pid_t maker = fork();
    if (maker == 0) {
        WriteStreams();
        _exit(0);
    }
    int made = 0;
    ASSERT_EQ(waitpid(maker, &made, 0), maker);
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        long limitKiB;
    } cases[] = {
        { "list of a note whose class comes first", { "list", "note.dat" }, PeakLimitKiB },
        { "list of a note whose class comes only as a property, after the body", { "list", "props.dat" },
            PeakLimitKiB },
        { "extract of the same", { "extract", "-C", "out", "props.dat" }, PeakLimitKiB },
        // show notes that a body is there; it holds none but the RTF.
        { "show of a note whose body is large", { "show", "note.dat" }, PeakLimitKiB },
        { "show of the same as a property", { "show", "props.dat" }, PeakLimitKiB },
        // show holds the stream (24 MiB; a sanitizer's build keeps copies a
        // while) and the RTF as it decompresses, not the 216 MiB it may claim.
        { "show of an RTF body that claims 4 GiB", { "show", "rtf.dat" },
            4 * long(BodySize / 4 / KiB) + PeakLimitKiB },
    };
    for (const auto& c : cases) {
        const long peak = PeakOf(c.args, 0);
        EXPECT_GT(peak, 0) << c.what;
        EXPECT_LT(peak, c.limitKiB) << c.what;
    }
}

// An mbox is parsed one message at a time with every part's content left in
// the file, each TNEF part decoded to a file of its own: neither the mbox
// nor a part is ever held.
TEST_F(CliMemoryTest, AnMboxIsNeverHeldWhole)
{
    constexpr int Messages = 16;
    constexpr std::size_t AttachmentSize = 4u * 1024 * 1024;
    pid_t maker = fork();
    if (maker == 0) {
        std::ofstream mbox(dir / "inbox", std::ios::binary);
        for (int i = 0; i < Messages; ++i) {
            const std::string stream
                = TnefWriter()
                      .MessageHeader()
                      .File("part" + std::to_string(i) + ".bin", std::string(AttachmentSize, char('a' + i)))
                      .Bytes();
            mbox << Mbox({ OutlookMessage("Large " + std::to_string(i), stream) });
        }
        _exit(mbox ? 0 : 1);
    }
    int made = 0;
    ASSERT_EQ(waitpid(maker, &made, 0), maker);
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
    ASSERT_GT(std::filesystem::file_size(dir / "inbox"), 2 * std::size_t(PeakLimitKiB) * KiB);
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "list", "inbox" }, { "extract", "-C", "out", "inbox" } }) {
        const long peak = PeakOf(args, 0);
        EXPECT_GT(peak, 0) << args[0];
        EXPECT_LT(peak, PeakLimitKiB) << args[0];
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "out" / "16" / "winmail" / "part15.bin"), AttachmentSize);
}
