/*
 * Checks how mail input is told apart by its first bytes as a raw TNEF stream, one message, an
 * mbox or something else, and how the TNEF parts inside mail are found and decoded. Test input is
 * built in memory, written into a directory made for the test and opened by path. From there a
 * MailInput is opened once and asked for parts until it has no more, and the test closes each
 * part's file. Raw streams skip that loop and are read through Stream(), while failures to open
 * are read from Error().
 */
#include "mail/mail_input.h"

#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Stream(const std::string& file, const std::string& bytes)
{
    return TnefWriter().MessageHeader().File(file, bytes).Bytes();
}

// Reads from the file's current position to its end and neither rewinds nor closes it, so a file
// handed over anywhere but at its start shows up as missing bytes.
std::string Contents(std::FILE* file)
{
    std::string bytes;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    return bytes;
}

// Keeps a copy of the bytes, since the part's file is closed before the test compares them.
struct FoundPart {
    std::string label;
    // Counted from 1; a message without TNEF parts still takes a number.
    unsigned message;
    std::size_t partsInMessage;
    std::string bytes;
};

class MailInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tobrin-mail-input-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every TNEF part the input written as a file holds, decoded.
    std::vector<FoundPart> Parts(const std::string& input, InputKind expected)
    {
        WriteWholeFile(dir / "input", input);
        MailInput mail;
        EXPECT_TRUE(mail.Open((dir / "input").string()));
        EXPECT_EQ(mail.Kind(), expected);
        std::vector<FoundPart> found;
        TnefPartFile part;
        while (mail.NextPart(part)) {
            found.push_back({ part.label, part.message, part.partsInMessage, Contents(part.file) });
            // The file belongs to the caller once NextPart has returned it, and must be closed
            // before part is filled again or its handle is lost.
            std::fclose(part.file);
        }
        // The loop ends on any false from NextPart; the error must be 0 to show that the input ran
        // out and did not fail.
        EXPECT_EQ(mail.Error(), 0);
        return found;
    }

    fs::path dir;
};

TEST(InputKind, ToldByTheFirstBytes)
{
    // "From " with a blank starts an mbox, while "From:" is a header field. A blank before the
    // colon is accepted, as in "Subject :", but a colon with no name before it is not. The last
    // case has just four bytes and counts as Other, as does empty input.
    const struct {
        std::string head;
        InputKind kind;
    } cases[] = {
        { Stream("a.txt", "a"), InputKind::Tnef },
        { "From ann@example.com Thu Mar  5 09:15:00 2026\nFrom: a@b\n", InputKind::Mbox },
        { "Return-Path: <ann@example.com>\r\nReceived: by mx\r\n", InputKind::Message },
        { "Subject : older mail put blanks here\r\n", InputKind::Message },
        { "X-Very-Long-Field-Name-Of-Some-Gateway: 1\n", InputKind::Message },
        { "From: Ann <ann@example.com>\r\n", InputKind::Message },
        { "hello, not tnef", InputKind::Other },
        { "\x89PNG\r\n\x1a\n", InputKind::Other },
        { ": no name\r\n", InputKind::Other },
        { "", InputKind::Other },
        { "x\x9f>\"", InputKind::Other },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputKindOf(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.kind)
            << c.head;
}

TEST_F(MailInputTest, FindsTnefPartsAtAnyDepthInEveryEncoding)
{
    const std::string stream = Stream("report.pdf", std::string(3000, 'r') + "\r\n\x00\xff=end");
    const MailEntity tnef = TnefPart(stream);
    const std::string outlook = OutlookMessage("Report", stream);
    // The Outlook message sits inside three forwards, built from the inside out. The boundaries
    // f1, f2 and f3 differ, so an inner closing line cannot end an outer multipart.
    const std::string forwarded3 = MailMessage("Fwd: Fwd: Fwd: Report",
        Multipart("mixed", "f3",
            { TextPart("third"),
                MessagePart(MailMessage("Fwd: Fwd: Report",
                    Multipart("mixed", "f2",
                        { TextPart("second"),
                            MessagePart(MailMessage("Fwd: Report",
                                Multipart(
                                    "mixed", "f1", { TextPart("first"), MessagePart(outlook) }))) }))) }));
    // Labels come from the part's name: a missing name gives winmail.dat, a path keeps its last
    // piece, and repeats are numbered before the extension, as in "winmail (2).dat". An
    // octet-stream part counts when its content is TNEF; the last case has the right name but 200
    // letters x as content, and nothing is found.
    const struct {
        const char* what;
        std::string message;
        std::vector<std::string> labels;
    } cases[] = {
        { "Outlook's multipart/mixed", outlook, { "winmail.dat" } },
        { "inside multipart/alternative",
            MailMessage("Alt",
                Multipart("mixed", "m",
                    { Multipart("alternative", "a", { TextPart("text"), TextPart("also text") }), tnef })),
            { "winmail.dat" } },
        { "relabelled octet-stream by a gateway",
            MailMessage("Gw",
                Multipart("mixed", "g",
                    { TextPart("x"), TnefPart(stream, "winmail.dat", "application/octet-stream") })),
            { "winmail.dat" } },
        { "forwarded three levels deep", forwarded3, { "winmail.dat" } },
        { "quoted-printable",
            MailMessage("Qp",
                Multipart("mixed", "q",
                    { TnefPart(stream, "win.dat", "application/ms-tnef", MailEncoding::QuotedPrintable) })),
            { "win.dat" } },
        { "uuencoded",
            MailMessage("Uu",
                Multipart("mixed", "u",
                    { TnefPart(
                        stream, "ATT00001.dat", "application/octet-stream", MailEncoding::Uuencode) })),
            { "ATT00001.dat" } },
        { "binary, no name, the vendor type",
            MailMessage("Bin",
                Multipart(
                    "mixed", "b", { TnefPart(stream, "", "application/vnd.ms-tnef", MailEncoding::Binary) })),
            { "winmail.dat" } },
        { "the message itself is the TNEF part", MailMessage("Whole", tnef), { "winmail.dat" } },
        { "two parts of one name, and a path in a name",
            MailMessage(
                "Two", Multipart("mixed", "t", { tnef, tnef, TnefPart(stream, "mail/old/winmail.dat") })),
            { "winmail.dat", "winmail (2).dat", "winmail (3).dat" } },
        { "no TNEF part",
            MailMessage("Plain",
                Multipart("mixed", "p",
                    { TextPart("hello"),
                        TnefPart(std::string(200, 'x'), "winmail.dat", "application/octet-stream") })),
            {} },
    };
    for (const auto& c : cases) {
        const std::vector<FoundPart> found = Parts(c.message, InputKind::Message);
        ASSERT_EQ(found.size(), c.labels.size()) << c.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].label, c.labels[i]) << c.what;
            EXPECT_EQ(found[i].message, 1u) << c.what;
            // Checked on the first part too, so the message's total must be known before any of
            // its parts is handed out.
            EXPECT_EQ(found[i].partsInMessage, c.labels.size()) << c.what;
            EXPECT_EQ(found[i].bytes, stream) << c.what;
        }
    }
}

TEST_F(MailInputTest, AnMboxIsWalkedMessageByMessage)
{
    const std::string first = Stream("one.txt", "1");
    const std::string third = Stream("three.txt", "3");
    const std::string quoted = MailMessage("Quoted",
        Multipart("mixed", "q", { TextPart("From the desk of Ann:\r\n>From last week"), TnefPart(third) }));
    const std::string mbox = Mbox({ OutlookMessage("One", first), MailMessage("Plain", TextPart("none")),
        quoted, OutlookMessage("Four", first) });
    // These two checks are on the test's own input: the writer has put one more > before both
    // lines. If such a line were taken for the start of a message, the last label would no longer
    // begin with 4.
    ASSERT_NE(mbox.find("\n>From the desk"), std::string::npos);
    ASSERT_NE(mbox.find("\n>>From last week"), std::string::npos);
    const std::vector<FoundPart> found = Parts(mbox, InputKind::Mbox);
    ASSERT_EQ(found.size(), 3u);
    // In an mbox the label starts with the message's number, which keeps equal names in different
    // messages apart. Message 2 has no TNEF part, so the numbers go from 1 to 3.
    EXPECT_EQ(found[0].label, "1/winmail.dat");
    EXPECT_EQ(found[0].bytes, first);
    EXPECT_EQ(found[1].label, "3/winmail.dat");
    EXPECT_EQ(found[1].message, 3u);
    EXPECT_EQ(found[1].bytes, third);
    EXPECT_EQ(found[2].label, "4/winmail.dat");
    EXPECT_EQ(found[2].bytes, first);
}

TEST_F(MailInputTest, PartsLeftAreCountedWithoutDecoding)
{
    const std::string stream = Stream("a.txt", "a");
    WriteWholeFile(dir / "mbox",
        Mbox({ OutlookMessage("1", stream), OutlookMessage("2", stream),
            MailMessage("3", Multipart("mixed", "b", { TnefPart(stream), TnefPart(stream) })) }));
    MailInput mail;
    ASSERT_TRUE(mail.Open((dir / "mbox").string()));
    TnefPartFile part;
    ASSERT_TRUE(mail.NextPart(part));
    std::fclose(part.file);
    // The mbox holds 1 + 1 + 2 = 4 parts; one has been taken, so 3 are left.
    EXPECT_EQ(mail.CountRest(), 3u);
}

TEST_F(MailInputTest, AStreamIsHandedBackAtItsStartAndFailuresSayWhy)
{
    const std::string stream = Stream("a.txt", "alpha");
    WriteWholeFile(dir / "winmail.dat", stream);
    MailInput tnef;
    ASSERT_TRUE(tnef.Open((dir / "winmail.dat").string()));
    EXPECT_EQ(tnef.Kind(), InputKind::Tnef);
    // Telling the kind needs the first bytes, so getting the whole stream here shows that they
    // were not used up.
    EXPECT_EQ(Contents(tnef.Stream()), stream);

    MailInput missing;
    EXPECT_FALSE(missing.Open((dir / "missing").string()));
    EXPECT_EQ(missing.Error(), ENOENT);
    MailInput folder;
    // Linux lets a directory be opened for reading and fails on the read, so this case differs
    // from the missing file above.
    EXPECT_FALSE(folder.Open(dir.string()));
    EXPECT_EQ(folder.Error(), EISDIR);
}

TEST_F(MailInputTest, TemporaryFilesHaveNoName)
{
    // Copied into a string because setenv may invalidate the pointer getenv returned. An unset and
    // an empty TMPDIR both become "" and are both restored as unset.
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir.c_str(), 1);
    const int fd = NewUnnamedTemporaryFile();
    // Restored before the first ASSERT, which would leave the test early and let later tests run
    // with a TMPDIR that is about to be removed.
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "x", 1), 1);
    // Looked at while the descriptor is still open: the file exists and takes a write, yet the
    // directory shows no entry for it.
    EXPECT_TRUE(fs::is_empty(dir));
    close(fd);
}

} // namespace
