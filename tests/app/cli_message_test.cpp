// tobrin-cli show and body run as a process.
#include "tests/app/cli_test_support.h"
#include "tests/support/corpus.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds TNEF streams, runs the tool's show and body commands on them, and compares exit status,
// standard output and standard error with literal text. A test puts its stream in the test folder
// with Write, or hands it over as standard input, and Run gives back all three results.
// FullMessage is the shared rich stream for the summary, body and damage tests, so a change to its
// fields changes the literals there. Status 0 covers success with or without a warning, 1 a file
// that cannot be read whole or lacks the body asked for, 2 a wrong command line.
class CliMessageTest : public CliProcessTest { };

// Unwrapping keeps the contents of the htmltag groups and the plain text between them. What stands
// from \htmlrtf to \htmlrtf0 belongs to the RTF alone, so the bold x drops out. The body tests
// therefore expect caf, the byte E9 and CR LF between the two html tags.
const char* const WrappedHtml = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}"
                                "{\\*\\htmltag19 <html>}\\htmlrtf {\\b x}\\htmlrtf0 caf\\'e9\\par"
                                "{\\*\\htmltag35 </html>}}";

// A message with every summary field, an RTF body wrapping HTML, a plain
// body, and an attachment that is a message of its own.
std::string FullMessage()
{
    // The tags are raw numbers; the expected summary shows what they feed: 0x0037 the subject,
    // 0x0C1A and 0x5D01 the two halves of From, 0x0039 Sent, 0x0E06 Received, 0x3FDE the HTML code
    // page.
    TnefPropertyBlock properties;
    properties.AddUnicode(0x0037, u"Quarterly \"figures\"")
        .AddUnicode(0x0C1A, u"Anna Ström")
        .AddString8(0x5D01, "anna@example.org")
        .AddSystime(0x0039, FileTimeOf(2026, 12, 1, 8, 30, 0))
        .AddSystime(0x0E06, FileTimeOf(2026, 12, 1, 8, 31, 5))
        .AddLong(0x3FDE, 28591)
        .AddBinary(0x1009, CompressedRtf(WrappedHtml));
    // This subject must not replace the outer one in the summary. The stream counts twice there:
    // as one of the 2 attachments and as the 1 embedded message.
    std::string inner = TnefWriter().MessageHeader().MessageText(TnefWriter::Subject, "inner").Bytes();
    // The body's byte E9 is é in code page 1252, and body --text has to give it back as UTF-8. The
    // attachments come last, so a cut at the end of the stream still leaves the subject and the
    // RTF readable.
    return TnefWriter()
        .MessageHeader()
        .MessageText(TnefWriter::Body, "plain caf\xe9\r\n")
        .MessageProperties(properties)
        .File("report.pdf", "%PDF")
        .File("forwarded.dat", inner)
        .Bytes();
}

} // namespace

TEST_F(CliMessageTest, ShowPlainAndJson)
{
    Write("mail.dat", FullMessage());
    Result plain = Run({ "show", "mail.dat" });
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    // The bodies include html although no HTML property is stored: it is found inside the RTF.
    EXPECT_EQ(plain.out,
        "Class: IPM.Microsoft Mail.Note\n"
        "Subject: Quarterly \"figures\"\n"
        "From: Anna Ström <anna@example.org>\n"
        "Sent: 2026-12-01T08:30:00Z\n"
        "Received: 2026-12-01T08:31:05Z\n"
        "Code page: 1252\n"
        "HTML code page: 28591\n"
        "Bodies: text, html, rtf\n"
        "Attachments: 2\n"
        "Embedded messages: 1\n");

    Result json = Run({ "show", "--json", "-" }, FullMessage());
    EXPECT_EQ(json.status, 0);
    // The same stream through standard input gives the same facts, but the JSON has no entry for
    // the HTML code page, and the quotes in the subject are escaped.
    EXPECT_EQ(json.out,
        "{\n"
        "  \"class\": \"IPM.Microsoft Mail.Note\",\n"
        "  \"subject\": \"Quarterly \\\"figures\\\"\",\n"
        "  \"from\": \"Anna Ström <anna@example.org>\",\n"
        "  \"sent\": \"2026-12-01T08:30:00Z\",\n"
        "  \"received\": \"2026-12-01T08:31:05Z\",\n"
        "  \"codepage\": 1252,\n"
        "  \"bodies\": [\"text\", \"html\", \"rtf\"],\n"
        "  \"attachments\": 2,\n"
        "  \"embedded\": 1\n"
        "}\n");
}

TEST_F(CliMessageTest, ShowAbsentFieldsAsNull)
{
    // Without MessageHeader the stream carries neither a class nor a code page, so both must come
    // out as null. The escape character in the subject checks that no raw control byte reaches the
    // output.
    Write("bare.dat", TnefWriter().MessageText(TnefWriter::Subject, "line\x1b[2Jone").Bytes());
    EXPECT_EQ(Run({ "show", "--json", "bare.dat" }).out,
        "{\n"
        "  \"class\": null,\n"
        "  \"subject\": \"line\\u001b[2Jone\",\n"
        "  \"from\": null,\n"
        "  \"sent\": null,\n"
        "  \"received\": null,\n"
        "  \"codepage\": null,\n"
        "  \"bodies\": [],\n"
        "  \"attachments\": 0,\n"
        "  \"embedded\": 0\n"
        "}\n");
    // The plain form leaves absent fields out instead of printing null, and shows the escape
    // character as a question mark where JSON keeps its code.
    EXPECT_EQ(Run({ "show", "bare.dat" }).out,
        "Subject: line?[2Jone\nBodies: none\nAttachments: 0\nEmbedded messages: 0\n");
}

// Code page 65001 makes the subject's bytes UTF-8: E2 80 AE is U+202E, E2 81 A7 is U+2067 and C2
// 9B is U+009B. The literal is split after some escapes because a hex escape takes in all hex
// digits that follow, so the f of fdp would join AE.
TEST_F(CliMessageTest, ShowEscapesWhatWouldActOnTheTerminal)
{
    // A right-to-left override, an isolate and a CSI in the subject; a date
    // no calendar has.
    Write("evil.dat",
        TnefWriter()
            .MessageHeader(65001)
            .MessageText(TnefWriter::Subject,
                "invoice\xe2\x80\xae"
                "fdp.exe \xe2\x81\xa7x\xc2\x9b"
                "2J")
            .Date(TnefWriter::DateSent, 2026, 2, 31, 8, 0, 0)
            .Bytes());
    Result plain = Run({ "show", "evil.dat" });
    EXPECT_EQ(plain.status, 0);
    // Comparing up to the code page line also proves that the impossible date, 31 February, prints
    // no Sent line: one would stand in this stretch.
    EXPECT_EQ(plain.out.substr(0, plain.out.find("Code page")),
        "Class: IPM.Microsoft Mail.Note\n"
        "Subject: invoice\\u{202e}fdp.exe \\u{2067}x\\u{9b}2J\n");
    Result json = Run({ "show", "--json", "evil.dat" });
    EXPECT_NE(
        json.out.find("  \"subject\": \"invoice\\u202efdp.exe \\u2067x\\u009b2J\",\n"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("  \"sent\": null,\n"), std::string::npos) << json.out;
}

TEST_F(CliMessageTest, BodyInEachForm)
{
    Write("mail.dat", FullMessage());
    // HTML and RTF come out as raw bytes, while text is converted to UTF-8. With no option the
    // result has to equal --html, and a lone -- ends the options.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        { { "body", "mail.dat" }, "<html>caf\xe9\r\n</html>" }, // bytes in the HTML's own code page
        { { "body", "--html", "mail.dat" }, "<html>caf\xe9\r\n</html>" },
        { { "body", "--rtf", "mail.dat" }, WrappedHtml },
        { { "body", "--text", "mail.dat" }, "plain café\r\n" },
        { { "body", "--text", "--", "mail.dat" }, "plain café\r\n" },
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, "") << c.args[1];
    }

    // Stored HTML is written as it is stored, whatever its bytes.
    TnefPropertyBlock html;
    // Both properties are present, so the default has to choose the stored HTML. The RTF is in the
    // uncompressed form, which --rtf must unpack as well.
    html.AddBinary(0x1013, "<p>\xe9\xff\x01</p>").AddBinary(0x1009, UncompressedRtf("{\\rtf1 plain}"));
    Write("html.dat", TnefWriter().MessageProperties(html).Bytes());
    EXPECT_EQ(Run({ "body", "html.dat" }).out, "<p>\xe9\xff\x01</p>");
    EXPECT_EQ(Run({ "body", "--rtf", "html.dat" }).out, "{\\rtf1 plain}");

    // Without HTML the RTF comes first, then the text.
    TnefPropertyBlock rtf;
    // This RTF wraps no HTML, so the default falls back to the RTF itself, ahead of the text body
    // stored beside it.
    rtf.AddBinary(0x1009, CompressedRtf("{\\rtf1 only rtf}"));
    Write("rtf.dat", TnefWriter().MessageText(TnefWriter::Body, "text").MessageProperties(rtf).Bytes());
    EXPECT_EQ(Run({ "body", "rtf.dat" }).out, "{\\rtf1 only rtf}");
    Write("text.dat", TnefWriter().MessageText(TnefWriter::Body, "just text").Bytes());
    EXPECT_EQ(Run({ "body", "text.dat" }).out, "just text");
}

TEST_F(CliMessageTest, MissingBodiesAndDamage)
{
    Write("text.dat", TnefWriter().MessageText(TnefWriter::Body, "just text").Bytes());
    Write("empty.dat", TnefWriter().Bytes());
    Write("junk.dat", "not tnef");
    std::string full = FullMessage();
    // Five bytes off the end break the last attribute, which belongs to an attachment; the
    // message's own fields stand before it.
    Write("cut.dat", full.substr(0, full.size() - 5));
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        { { "body", "--html", "text.dat" }, "tobrin-cli: text.dat: the message has no HTML body\n" },
        { { "body", "--rtf", "text.dat" }, "tobrin-cli: text.dat: the message has no RTF body\n" },
        { { "body", "--text", "empty.dat" }, "tobrin-cli: empty.dat: the message has no text body\n" },
        { { "body", "empty.dat" }, "tobrin-cli: empty.dat: the message has no body\n" },
        { { "body", "junk.dat" }, "tobrin-cli: junk.dat: not a TNEF stream\n" },
        { { "show", "junk.dat" }, "tobrin-cli: junk.dat: not a TNEF stream\n" },
        { { "show", "missing.dat" }, "tobrin-cli: missing.dat: No such file or directory\n" },
    };
    // In these cases nothing may reach standard output, so a caller that redirects it never takes
    // an error text for a body.
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }

    // As list does: what was read before the damage, then the reason.
    Result show = Run({ "show", "cut.dat" });
    EXPECT_EQ(show.status, 1);
    EXPECT_NE(show.out.find("Subject: Quarterly \"figures\"\n"), std::string::npos);
    EXPECT_EQ(show.err, "tobrin-cli: cut.dat: the file ends inside an attribute\n");
    // The RTF was complete before the damage, so it is written whole, yet the status is still 1.
    Result body = Run({ "body", "--rtf", "cut.dat" });
    EXPECT_EQ(body.status, 1);
    EXPECT_EQ(body.out, WrappedHtml);
    EXPECT_EQ(body.err, "tobrin-cli: cut.dat: the file ends inside an attribute\n");
}

TEST_F(CliMessageTest, ChecksumMismatchWarnsAndStillWrites)
{
    std::string compressed = CompressedRtf(WrappedHtml);
    // Byte 13 lies in the checksum field, bytes 12 to 15 of the 16-byte compressed RTF header.
    // Flipping a bit there leaves the compressed data alone, so the output is intact and just the
    // comparison fails.
    compressed[13] = char(compressed[13] ^ 0x10);
    TnefPropertyBlock properties;
    properties.AddBinary(0x1009, compressed);
    Write("crc.dat", TnefWriter().MessageProperties(properties).Bytes());
    // The HTML is taken out of the same RTF, so both options must give the warning.
    for (const char* option : { "--rtf", "--html" }) {
        Result r = Run({ "body", option, "crc.dat" });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out,
            std::string(option) == "--rtf" ? std::string(WrappedHtml)
                                           : std::string("<html>caf\xe9\r\n</html>"));
        EXPECT_EQ(r.err,
            "tobrin-cli: crc.dat: warning: the RTF body's checksum does not match; written as it "
            "decompressed\n");
    }
}

TEST_F(CliMessageTest, UsageErrors)
{
    // None of the files named here is created: the command line has to be refused before a file is
    // opened, or the status would be 1 instead of 2.
    const struct {
        std::vector<std::string> args;
        std::string errorPart;
    } cases[] = {
        { { "show" }, "no FILE given" },
        { { "body", "--html", "--rtf", "x" }, "give one of --text, --html and --rtf" },
        { { "show", "--rtf", "x" }, "unknown option --rtf" },
        { { "body", "--json", "x" }, "unknown option --json" },
        { { "show", "a", "b" }, "show takes one FILE" },
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.errorPart;
        // Searching backwards from position 0 can match at the start alone, so this tests a
        // prefix; the usage text follows it.
        EXPECT_EQ(r.err.rfind("tobrin-cli: " + c.errorPart + "\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("tobrin-cli body [--text | --html | --rtf] FILE"), std::string::npos);
    }
    Result help = Run({ "--help" });
    EXPECT_NE(help.out.find("tobrin-cli show [-r] [--json] FILE"), std::string::npos);
}

TEST_F(CliMessageTest, CorpusBodies)
{
    if (!fs::is_directory(TnefCorpusDir()))
        GTEST_SKIP() << "no sample streams at " << TnefCorpusDir();
    std::string sample = (TnefCorpusDir() / "body.tnef").string();
    Result best = Run({ "body", sample });
    EXPECT_EQ(best.status, 0);
    // The sample's best body must be its HTML, so the default and --html have to agree.
    EXPECT_EQ(best.out, Run({ "body", "--html", sample }).out);
    EXPECT_NE(best.out.find("charset=us-ascii"), std::string::npos);
    Result rtf = Run({ "body", (TnefCorpusDir() / "rtf.tnef").string() });
    EXPECT_EQ(rtf.status, 0);
    EXPECT_EQ(rtf.out.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    // This sample's RTF wraps no HTML, so asking for HTML fails although the default call
    // succeeds.
    EXPECT_EQ(Run({ "body", "--html", (TnefCorpusDir() / "rtf.tnef").string() }).status, 1);
}
