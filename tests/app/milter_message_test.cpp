// The milter's message handling apart from libmilter: the header edits it
// sends, the body's line ends and what it keeps of a message.

#include "app/milter_message.h"
#include "app/milter_options.h"
#include "mail/mime_conversion.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Kind = HeaderEdit::Kind;

// Reads with pread from offset 0, so neither the descriptor's position nor text just written
// through it affects the result, and the position stays where it was. Reading stops at end of file
// or at an error, so a failed read shows up as a shortened text in the caller's comparison.
std::string FileText(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, offset)) > 0; offset += got)
        text.append(buffer, std::size_t(got));
    return text;
}

// The caller owns the returned descriptor and closes it. Its position is left after the written
// text, which does not matter to FileText.
int FileWith(const std::string& text)
{
    int fd = OpenTemporaryMailFile();
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    return fd;
}

// Joins the edits in order, so a comparison checks their sequence as well as their content. The
// space after a colon belongs to the value: " from c" gives "change Received 2: from c;", while a
// deletion with an empty value gives "delete X-Note 3:;".
std::string Describe(const std::vector<HeaderEdit>& edits)
{
    std::string out;
    for (const HeaderEdit& edit : edits) {
        const char* kind = edit.kind == Kind::Change ? "change" : edit.kind == Kind::Add ? "add" : "delete";
        out += std::string(kind) + " " + edit.name + " " + std::to_string(edit.index) + ":" + edit.value
            + ";";
    }
    return out;
}

TEST(MilterMessageTest, HeaderEditsChangeOnlyWhatDiffers)
{
    // Values keep the space after the colon and fold with a bare LF. An index counts fields of one
    // name from 1, so " from b" is Received 2 although it stands third in the list; an added field
    // has index 0.
    const std::vector<HeaderField> before = {
        { "Received", " from a" },
        { "Subject", " Report" },
        { "Received", " from b" },
        { "Content-Type", " application/ms-tnef;\n\tname=\"winmail.dat\"" },
        { "X-Note", " one" },
        { "X-Note", " two" },
        { "X-Note", " three" },
    };
    // In the last case one X-Note remains of three, and the surplus goes as 3, then 2. Deleting
    // from the end keeps the lower indices valid even if a deletion renumbers the fields after it.
    struct Case {
        const char* what;
        std::vector<HeaderField> after;
        std::string edits;
    } cases[] = {
        { "unchanged", before, "" },
        { "a folded value replaced, names compared without case",
            { { "received", " from a" }, { "Subject", " Report" }, { "Received", " from b" },
                { "Content-Type", " multipart/mixed;\n\tboundary=\"b1\"" }, { "X-Note", " one" },
                { "X-Note", " two" }, { "x-note", " three" } },
            "change Content-Type 1: multipart/mixed;\n\tboundary=\"b1\";" },
        { "the second of a repeated name, by its index",
            { { "Received", " from a" }, { "Subject", " Report" }, { "Received", " from c" },
                { "Content-Type", " application/ms-tnef;\n\tname=\"winmail.dat\"" }, { "X-Note", " one" },
                { "X-Note", " two" }, { "X-Note", " three" } },
            "change Received 2: from c;" },
        { "fields added and the surplus deleted from the last",
            { { "Received", " from a" }, { "Subject", " Report" }, { "Received", " from b" },
                { "Content-Type", " application/ms-tnef;\n\tname=\"winmail.dat\"" }, { "X-Note", " one" },
                { "MIME-Version", " 1.0" } },
            "add MIME-Version 0: 1.0;delete X-Note 3:;delete X-Note 2:;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(HeaderEdits(before, c.after)), c.edits) << c.what;
}

TEST(MilterMessageTest, ReadsTheConvertedHeaderInEitherLineEnd)
{
    for (const char* end : { "\r\n", "\n" }) {
        std::string e = end;
        int fd = FileWith("Subject: Report" + e + "Content-Type: multipart/mixed;" + e + "\tboundary=\"b\""
            + e + e + "body" + e);
        std::vector<HeaderField> fields;
        uint64_t bodyOffset = 0;
        ASSERT_TRUE(ReadHeaderBlock(fd, fields, bodyOffset));
        // Stops the test here on a wrong count, since fields[1] is read next.
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[1].name, "Content-Type");
        // The fold comes back as LF for both line ends, the form HeaderEdits compares; the body
        // checked below keeps its own line end.
        EXPECT_EQ(fields[1].value, " multipart/mixed;\n\tboundary=\"b\"");
        EXPECT_EQ(FileText(fd).substr(bodyOffset), "body" + e);
        close(fd);
    }
    // The first line has no colon, so the whole block is refused.
    int broken = FileWith("not a field\r\n\r\nbody\r\n");
    std::vector<HeaderField> fields;
    uint64_t bodyOffset = 0;
    EXPECT_FALSE(ReadHeaderBlock(broken, fields, bodyOffset));
    close(broken);
}

TEST(MilterMessageTest, BodyChunksEndEveryLineWithCrLf)
{
    // Lines from the original (CR LF) and from new parts (LF) mixed, long
    // enough that chunk edges fall between a CR and its LF.
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += i % 2 ? "original line\r\n" : "new line\n";
    // The final piece has no line end, and the expected text shows that none is added.
    body += "last, without an end";
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += i % 2 ? "original line\r\n" : "new line\r\n";
    expected += "last, without an end";
    // The header and its blank line take 12 bytes (10 for "Subject: x" and two LFs), which is the
    // body offset passed to ForEachBodyChunk below.
    int fd = FileWith("Subject: x\n\n" + body);
    // The converted body is 37520 bytes: 1500 pairs of 10 and 15 bytes, then 20. The two small
    // sizes therefore need many calls, while 64 KiB has room for everything at once.
    for (std::size_t chunk : { std::size_t(64), std::size_t(1001), std::size_t(64 * 1024) }) {
        std::string sent;
        bool ok = ForEachBodyChunk(fd, 12, chunk, [&](const unsigned char* bytes, std::size_t size) {
            // The limit applies to the converted bytes, so a CR put in before an LF must fit
            // within it too.
            EXPECT_LE(size, chunk);
            sent.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(sent, expected) << "chunks of " << chunk;
    }
    // The callback returns true twice and false on its third call. Much of the body is still
    // unsent then, so a count of exactly 3 shows that the refusal stops the walk and is passed on
    // as false.
    int calls = 0;
    EXPECT_FALSE(
        ForEachBodyChunk(fd, 12, 64, [&](const unsigned char*, std::size_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    close(fd);
}

TEST(MilterMessageTest, KeepsTheMessageAsReceivedUntilItIsTooLarge)
{
    // The flag tells AddHeader whether the value still carries the space after the colon. With
    // false the space is supplied, so both rounds must give the same file and the same Headers()
    // value.
    for (bool leadingSpace : { true, false }) {
        MilterMessage message(1000);
        message.AddHeader("Subject", leadingSpace ? " Two\r\n\tlines" : "Two\n\tlines", leadingSpace);
        message.AddHeader(
            "Message-ID", leadingSpace ? " <id@example.org> " : "<id@example.org> ", leadingSpace);
        message.AddBody(reinterpret_cast<const unsigned char*>("Text\r\n"), 6);
        message.Finish();
        ASSERT_FALSE(message.HasFailed());
        // The file has CR LF even where a fold came with a bare LF, and keeps the space after the
        // message id. Headers() instead folds with LF, and MessageId() drops the surrounding
        // spaces.
        EXPECT_EQ(FileText(message.File()),
            "Subject: Two\r\n\tlines\r\nMessage-ID: <id@example.org> \r\n\r\nText\r\n");
        EXPECT_EQ(message.Headers()[0].value, " Two\n\tlines");
        EXPECT_EQ(message.MessageId(), "<id@example.org>");
    }
    // Without any body the blank line that ends the header must still be written.
    MilterMessage headerOnly(1000);
    headerOnly.AddHeader("Subject", " none", true);
    headerOnly.Finish();
    EXPECT_EQ(FileText(headerOnly.File()), "Subject: none\r\n\r\n");

    // One chunk makes 76 bytes with the header (14) and blank line (2), within 100; the second
    // makes 136. Counting the body alone, 60 and 120 fall on the same sides of the limit.
    MilterMessage large(100);
    large.AddHeader("Subject", " big", true);
    std::string chunk(60, 'x');
    large.AddBody(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
    EXPECT_FALSE(large.IsOverSize());
    large.AddBody(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
    EXPECT_TRUE(large.IsOverSize());
    EXPECT_EQ(large.File(), -1) << "nothing more is kept of a message past the limit";
}

TEST(MilterMessageTest, OptionsAndTheirErrors)
{
    // Values may follow as a separate argument or after "=". A size must be a plain number: "12k"
    // is refused as a whole, and "-1" is refused instead of wrapping to a huge unsigned value.
    struct Case {
        std::vector<const char*> args;
        const char* error; // nullptr: accepted
    } cases[] = {
        { { "--socket", "unix:/run/tobrin/milter.sock" }, nullptr },
        { { "--socket=inet:10027@127.0.0.1", "--max-size", "1000", "--on-damage=tempfail", "--keep-tnef",
              "--foreground", "--user", "postfix" },
            nullptr },
        { {}, "--socket is required" },
        { { "--socket" }, "--socket needs a value" },
        { { "--socket", "x", "--on-damage", "reject" }, "bad value for --on-damage: 'reject'" },
        { { "--socket", "x", "--max-size", "12k" }, "bad value for --max-size: '12k'" },
        { { "--socket", "x", "--max-size", "-1" }, "bad value for --max-size: '-1'" },
        { { "--socket", "x", "--foreground=yes" }, "--foreground takes no value" },
        { { "--socket", "x", "--verbose" }, "unknown argument '--verbose'" },
    };
    for (const Case& c : cases) {
        // The first entry stands for the program name, as in main. No null pointer ends this
        // array, so the parser has to stop by the count.
        std::vector<char*> argv = { const_cast<char*>("tobrin-milter") };
        for (const char* arg : c.args)
            argv.push_back(const_cast<char*>(arg));
        std::string error;
        auto options = ParseMilterOptions(int(argv.size()), argv.data(), error);
        EXPECT_EQ(options.has_value(), c.error == nullptr) << error;
        // An accepted command line must leave the error text empty.
        EXPECT_EQ(error, c.error ? c.error : "");
    }
    std::vector<char*> argv = { const_cast<char*>("tobrin-milter"), const_cast<char*>("--socket=inet:1@h"),
        const_cast<char*>("--max-size=4096"), const_cast<char*>("--on-damage=tempfail"),
        const_cast<char*>("--user=mail") };
    std::string error;
    auto options = ParseMilterOptions(int(argv.size()), argv.data(), error);
    // The options are dereferenced below, so the test must stop here if parsing failed.
    ASSERT_TRUE(options);
    EXPECT_EQ(options->socket, "inet:1@h");
    EXPECT_EQ(options->maxSize, 4096u);
    EXPECT_EQ(options->onDamage, DamageAction::TempFail);
    EXPECT_EQ(options->user, "mail");
    // Not given on this command line, so this checks the default.
    EXPECT_FALSE(options->keepTnef);
}

} // namespace
