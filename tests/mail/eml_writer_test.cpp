/*
 * Builds mail items, writes them as Internet messages with WriteEml and parses the text back, so
 * that structure, headers, names and bytes are compared after a round trip. Tests of well-formed
 * output go through Written, which also checks the line ends and lengths of the whole message, or
 * through Parsed, which adds the parsing. Tests of size limits, failing sinks, unreadable files
 * and memory call WriteEml themselves and look at its result. Attachments only refer to their
 * bytes, so the shared byte constants stand at namespace scope. A last test has Python's email
 * package read the same message as a second opinion.
 */
#include "mail/eml_writer.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::string PdfBytes
    = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
// The length is given because the bytes contain NULs: a string made from the literal alone would
// stop after 8 of the 29.
const std::string PngBytes
    = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
// Bare LF line ends, which ExpectLines would reject in the written message: they can only come
// back unchanged if the attachment is encoded.
const std::string NotesText = "first line\nsecond line\n";
const std::string OneByte = "x";
const std::string IcsText = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nEND:VCALENDAR\r\n";

// The bytes stay the caller's: they must outlive the writing.
MailAttachment Attached(const std::string& name, const std::string& bytes, const std::string& mimeType = "",
    const std::string& contentId = "", bool isInline = false)
{
    // The size is narrowed to 32 bits, so the bytes must be shorter than 4 GiB.
    return { name, HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())),
        mimeType, contentId, isInline };
}

// Lines of an Internet message end CRLF and take at most 998 octets.
constexpr std::size_t LineOctets = 998;

// An ASSERT leaves only this function, so a caller goes on after a failed check while the test is
// still marked as failed. An empty message has no lines and passes.
void ExpectLines(const std::string& message)
{
    for (std::size_t at = 0; at < message.size();) {
        // Searching for either character stops at whichever comes first, so a lone CR or a lone LF
        // is found as well as a proper pair. The comparison below then fails for both, and for a
        // CR that is the last byte.
        std::size_t end = message.find_first_of("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the last line has no line end";
        ASSERT_EQ(message.compare(end, 2, "\r\n"), 0)
            << "a bare line end at " << end << ": " << message.substr(end > 200 ? end - 200 : 0, 300);
        // The CRLF itself is not counted: a line of 998 octets and its line end passes, one of 999
        // fails.
        ASSERT_LE(end - at, LineOctets) << message.substr(at, 80);
        at = end + 2;
    }
}

// Writes the item to a string with no limit of its own and holds the result to its promises:
// success, a size equal to the bytes the sink took, and well-formed lines. The checks do not stop
// the caller, which gets whatever was written.
std::string Written(const MailItem& item)
{
    std::string out;
    EmlResult result = WriteEml(item, StringSink(out));
    EXPECT_TRUE(result.written) << result.error;
    EXPECT_EQ(result.size, out.size());
    ExpectLines(out);
    return out;
}

// Reads the written message back. If parsing fails the test is marked as failed but still gets the
// message, so callers assert the shape or the counts, or use at(), before they rely on a part.
ParsedMessage Parsed(const MailItem& item)
{
    ParsedMessage message;
    EXPECT_TRUE(ParseMessage(Written(item), message));
    return message;
}

// The part tree as text: "multipart/mixed(text/plain,application/pdf)".
std::string Shape(const MimeNode& node)
{
    // A forwarded message/rfc822 part ends here too: its content hangs on the node's message, not
    // on its children, so the shape does not descend into it.
    if (node.children.empty())
        return node.type;
    std::string shape = node.type + "(";
    // The first child is told by its address, which works only because the loop takes references;
    // with copies every child would get a comma.
    for (const MimeNode& child : node.children)
        shape += (&child == &node.children.front() ? "" : ",") + Shape(child);
    return shape + ")";
}

// A forwarded message as Outlook sends one: both bodies, an inline image,
// a native RTF body, a report, a meeting request, and the message it
// forwards, which holds an attachment of its own.
MailItem Forwarded()
{
    // The item is returned with views into PngBytes, PdfBytes and NotesText, which is sound
    // because those live as long as the program.
    MailItem item;
    item.from = { "Jörg Müller", "joerg@example.com" };
    item.to = { { "Ann Lee", "ann@example.com" }, { "Zoë Ångström", "zoe@example.org" } };
    item.cc = { { "", "team@example.net" } };
    item.date = 1767258123;
    item.subject = "WG: Quartalsbericht für Köln";
    item.messageId = "<0123ABCD@mail.example.com>";
    // Bodies end their lines CRLF, as the message does, so that they can be compared byte for byte
    // after reading back.
    item.textBody = "See the report.\r\nGrüße, Jörg\r\n";
    item.htmlBody = "<html><body><p>See the report.<img src=\"cid:image001.png@01DC\"></p></body></html>\r\n";
    item.htmlCharset = "windows-1252";
    item.rtfBody = "{\\rtf1\\ansi See the report.}";
    // The content id is the one the HTML body names after "cid:". Together with the inline flag it
    // puts the image beside the HTML in multipart/related.
    item.attachments.push_back(Attached("image001.png", PngBytes, "image/png", "image001.png@01DC", true));
    item.attachments.push_back(Attached("Bericht für Q3.pdf", PdfBytes, "application/pdf"));
    item.calendars.push_back({ "REQUEST", IcsText, "" });
    MailItem inner;
    inner.name = "Original message.eml";
    inner.from = { "Ann Lee", "ann@example.com" };
    inner.subject = "Quartalsbericht";
    inner.textBody = "The original text.\r\n";
    inner.attachments.push_back(Attached("notes.txt", NotesText, "text/plain"));
    item.items.push_back(inner);
    return item;
}

TEST(EmlWriter, ForwardedMessageKeepsEveryPartInItsPlace)
{
    MailItem item = Forwarded();
    ParsedMessage message = Parsed(item);
    // An assertion rather than an expectation: the fixed child indexes below are valid only for
    // exactly this tree.
    ASSERT_EQ(Shape(message.body),
        "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),"
        "application/rtf,application/pdf,text/calendar,message/rfc822)");
    const MimeNode& alternative = message.body.children[0];
    EXPECT_EQ(alternative.children[0].parameters.at("charset"), "utf-8");
    EXPECT_EQ(alternative.children[0].content, *item.textBody);

    const MimeNode& related = alternative.children[1];
    EXPECT_EQ(related.parameters.at("type"), "text/html");
    EXPECT_EQ(related.children[0].parameters.at("charset"), "windows-1252");
    EXPECT_EQ(related.children[0].content, *item.htmlBody);
    const MimeNode& image = related.children[1];
    EXPECT_EQ(image.contentId, "image001.png@01DC");
    EXPECT_EQ(image.disposition, "inline");
    EXPECT_EQ(image.fileName, "image001.png");
    EXPECT_EQ(image.content, PngBytes);

    // The item gives the RTF body no name, so the file name is the writer's own choice.
    const MimeNode& rtf = message.body.children[1];
    EXPECT_EQ(rtf.fileName, "message.rtf");
    EXPECT_EQ(rtf.disposition, "attachment");
    EXPECT_EQ(rtf.content, *item.rtfBody);

    const MimeNode& pdf = message.body.children[2];
    EXPECT_EQ(pdf.fileName, "Bericht für Q3.pdf");
    EXPECT_EQ(pdf.disposition, "attachment");
    EXPECT_TRUE(pdf.contentId.empty());
    EXPECT_EQ(pdf.content, PdfBytes);

    const MimeNode& calendar = message.body.children[3];
    EXPECT_EQ(calendar.parameters.at("method"), "REQUEST");
    EXPECT_EQ(calendar.parameters.at("charset"), "utf-8");
    EXPECT_EQ(calendar.content, IcsText);

    // The forwarded item's name becomes the part's file name, while its headers and body are read
    // from the nested message.
    const MimeNode& forwarded = message.body.children[4];
    EXPECT_EQ(forwarded.fileName, "Original message.eml");
    ASSERT_EQ(forwarded.message.size(), 1u);
    const ParsedMessage& inner = forwarded.message[0];
    EXPECT_EQ(inner.subject, "Quartalsbericht");
    ASSERT_EQ(inner.from.size(), 1u);
    EXPECT_EQ(inner.from[0].address, "ann@example.com");
    ASSERT_EQ(Shape(inner.body), "multipart/mixed(text/plain,text/plain)");
    EXPECT_EQ(inner.body.children[1].fileName, "notes.txt");
    // Base64 keeps an attachment's own line ends.
    EXPECT_EQ(inner.body.children[1].content, NotesText);
}

TEST(EmlWriter, BodiesTakeTheStructureTheirPartsNeed)
{
    struct Case {
        bool text, html, image, report;
        const char* shape;
    };
    // A multipart level appears only where there are parts to hold together: a lone report is the
    // whole body, and an item with nothing in it still gets one text/plain part.
    const Case cases[] = {
        { true, false, false, false, "text/plain" },
        { false, true, false, false, "text/html" },
        { true, true, false, false, "multipart/alternative(text/plain,text/html)" },
        { false, true, true, false, "multipart/related(text/html,image/png)" },
        // Without an HTML body nothing refers to the image: a plain attachment.
        { true, false, true, false, "multipart/mixed(text/plain,image/png)" },
        { true, true, true, true,
            "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),"
            "application/pdf)" },
        { false, false, false, true, "application/pdf" },
        { false, false, false, false, "text/plain" },
    };
    for (const Case& c : cases) {
        MailItem item;
        if (c.text)
            item.textBody = "text\r\n";
        if (c.html)
            item.htmlBody = "<p>html <img src=\"cid:a@b\"></p>\r\n";
        // No type is stated, so image/png has to come from the name or the bytes. The id is given
        // in angle brackets here, without them in Forwarded; both forms must match the cid in the
        // HTML.
        if (c.image)
            item.attachments.push_back(Attached("a.png", PngBytes, "", "<a@b>", true));
        if (c.report)
            item.attachments.push_back(Attached("r.pdf", PdfBytes));
        EXPECT_EQ(Shape(Parsed(item).body), c.shape) << c.shape;
    }
}

TEST(EmlWriter, HeadersAreAsciiAndReadBackAsWritten)
{
    MailItem item = Forwarded();
    item.subject = "Grüße aus Köln — der Bericht, mit einem langen Betreff, der gefaltet werden muss, 東京";
    ParsedMessage message = Parsed(item);
    // Read as unsigned char, since with a signed char the bytes from 0x80 up would be negative and
    // pass the comparison.
    for (unsigned char c : message.headers)
        ASSERT_LT(c, 0x80) << message.headers;
    EXPECT_EQ(message.subject, item.subject);
    ASSERT_EQ(message.from.size(), 1u);
    EXPECT_EQ(message.from[0].name, "Jörg Müller");
    EXPECT_EQ(message.from[0].address, "joerg@example.com");
    ASSERT_EQ(message.to.size(), 2u);
    EXPECT_EQ(message.to[1].name, "Zoë Ångström");
    EXPECT_EQ(message.to[1].address, "zoe@example.org");
    ASSERT_EQ(message.cc.size(), 1u);
    EXPECT_EQ(message.cc[0].address, "team@example.net");
    EXPECT_EQ(message.date, item.date);
    // The parser gives the id without the angle brackets that Forwarded puts around it.
    EXPECT_EQ(message.messageId, "0123ABCD@mail.example.com");
    EXPECT_NE(message.headers.find("MIME-Version: 1.0"), std::string::npos);
}

TEST(EmlWriter, HeaderTextsCannotEndTheirHeader)
{
    struct Case {
        std::string subject, read;
    };
    // Each control character becomes one space, so CRLF gives two, and each byte that is not valid
    // UTF-8 becomes one question mark. The literal is split after \x01 because the c of "control"
    // would otherwise be read as another hex digit.
    const Case cases[] = {
        { "Offer\r\nBcc: victim@example.com", "Offer  Bcc: victim@example.com" },
        { "Line\nbreak\tand\x01"
          "control",
            "Line break and control" },
        { "Bad \xff\xfe bytes \xc3", "Bad ?? bytes ?" },
    };
    for (const Case& c : cases) {
        MailItem item;
        item.subject = c.subject;
        item.to = { { "To\r\nBcc: x@example.com", "to@example.com" } };
        ParsedMessage message = Parsed(item);
        EXPECT_EQ(message.subject, c.read);
        // The text "Bcc:" may well remain inside the subject; what must not occur is a line that
        // starts with it.
        EXPECT_EQ(message.headers.find("\nBcc:"), std::string::npos) << message.headers;
        ASSERT_EQ(message.to.size(), 1u);
        EXPECT_EQ(message.to[0].address, "to@example.com");
    }
}

TEST(EmlWriter, AttachmentNamesReadBackInEveryForm)
{
    const std::string names[] = {
        "report.pdf",
        "Rapport été.pdf",
        "日本語の資料.docx",
        "semi;colon \"quoted\" = name.txt",
        "Ein sehr langer Dateiname mit Umlauten äöü, der über mehrere Zeilen fortgesetzt werden muss.xlsx",
    };
    for (const std::string& name : names) {
        MailItem item;
        item.textBody = "see attached\r\n";
        item.attachments.push_back(Attached(name, PdfBytes, "application/octet-stream"));
        // The raw message is kept, and so parsed here rather than by Parsed, because the checks
        // below look at how the name was encoded as well as at what it reads back as.
        std::string eml = Written(item);
        ParsedMessage message;
        ASSERT_TRUE(ParseMessage(eml, message));
        const MimeNode& part = message.body.children.at(1);
        EXPECT_EQ(part.fileName, name);
        // The name is written twice, in the disposition and as a parameter of the content type,
        // and both must read back whole.
        EXPECT_EQ(part.parameters.at("name"), name);
        bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x80; });
        if (!ascii) {
            // RFC 2231 in the disposition, encoded words in the type's name.
            EXPECT_NE(eml.find("filename*"), std::string::npos) << eml;
            EXPECT_NE(eml.find("UTF-8''"), std::string::npos) << eml;
            EXPECT_NE(eml.find("=?UTF-8?"), std::string::npos) << eml;
        }
    }
}

TEST(EmlWriter, MissingTypesAreGuessedFromNameAndBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* stated;
        const char* written;
    };
    // A usable stated type wins and reads back in lower case; an empty, malformed or composite one
    // is replaced by a guess from the name and bytes, down to application/octet-stream for unknown
    // binary data.
    const Case cases[] = {
        { "scan", PdfBytes, "", "application/pdf" }, // the bytes' magic
        { "picture.png", "not the bytes of an image", "", "image/png" }, // the name's extension
        { "", PngBytes, "", "image/png" },
        { "notes.txt", "plain words", "not a type", "text/plain" },
        { "report.pdf", PdfBytes, "Application/X-Custom", "application/x-custom" }, // as stated
        // A composite type would make its bytes parts of the message.
        { "forward.eml", "From: a@example.com\r\n\r\nbody\r\n", "message/rfc822",
            "application/octet-stream" },
        { "parts", "--x\r\n\r\n--x--\r\n", "multipart/mixed", "text/plain" },
        { "", std::string("\x01\x02\x03\x04\xfe\xff", 6), "", "application/octet-stream" },
    };
    for (const Case& c : cases) {
        MailItem item;
        item.attachments.push_back(Attached(c.name, c.bytes, c.stated));
        // The second attachment forces a multipart, so the part under test is always child 0;
        // alone it would be the body itself.
        item.attachments.push_back(Attached("second.bin", OneByte, "application/octet-stream"));
        ParsedMessage message = Parsed(item);
        const MimeNode& part = message.body.children.at(0);
        EXPECT_EQ(part.type, c.written) << c.name;
        EXPECT_EQ(part.content, c.bytes) << c.name;
    }
}

// Gives each test a fresh directory of its own and removes it with its contents afterwards, also
// when an assertion ended the test early.
class EmlFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array, not a pointer to a literal, because mkdtemp replaces the X characters in
        // place. The path copies the result before the array goes out of scope.
        char pattern[] = "/tmp/tobrin-mail-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(EmlFileTest, AttachmentBytesAreReadFromTheirFileWhereTheyLie)
{
    const std::string before = "staged bytes of another file";
    // The attachment lies between other bytes, so a wrong offset or size would bring in text from
    // either side.
    WriteWholeFile(dir / "staged", before + PdfBytes + "trailing");
    int fd = open((dir / "staged").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Moves the descriptor to an odd place, so that the check below can tell whether the writer
    // reads at explicit positions or disturbs the offset it shares with the caller.
    ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
    MailItem item;
    item.textBody = "text\r\n";
    FileBytes bytes;
    bytes.fd = fd;
    bytes.offset = before.size();
    bytes.size = uint32_t(PdfBytes.size());
    // With no type and a bare name, application/pdf can only be found by looking at the bytes in
    // the file.
    item.attachments.push_back({ "scan", bytes, "", "", false });
    ParsedMessage message = Parsed(item);
    const MimeNode& part = message.body.children.at(1);
    EXPECT_EQ(part.type, "application/pdf");
    EXPECT_EQ(part.content, PdfBytes);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3) << "the descriptor's offset moved";

    // A file that ends before its attachment does fails the writing.
    item.attachments[0].bytes.size = uint32_t(PdfBytes.size() + 100);
    // Only the 8 bytes of "trailing" follow the PDF, so of the 100 extra bytes asked for 92 are
    // missing. The error must be told apart from running into the limit.
    std::string out;
    EmlResult result = WriteEml(item, StringSink(out));
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.overLimit);
    EXPECT_NE(result.error.find("could not be read"), std::string::npos) << result.error;
    close(fd);

    // The file sink writes the same bytes the string sink gets.
    item.attachments[0].bytes.size = uint32_t(PdfBytes.size());
    // The first descriptor is closed by now, so the attachment has to be given the new one before
    // writing again.
    fd = open((dir / "staged").c_str(), O_RDONLY);
    item.attachments[0].bytes.fd = fd;
    int outFd = open((dir / "out.eml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(outFd, 0);
    ASSERT_TRUE(WriteEml(item, FdSink(outFd)).written);
    close(outFd);
    close(fd);
    ParsedMessage fromFile;
    ASSERT_TRUE(ParseMessage(ReadWholeFile(dir / "out.eml"), fromFile));
    EXPECT_EQ(fromFile.body.children.at(1).content, PdfBytes);
}

// Inputs at the worst for their encodings, long enough that the encodings
// and not the headers around them make the size: texts of "=" with no line
// break (quoted-printable at its most), of line breaks alone, of lone
// carriage returns; header texts and names of bytes that are not UTF-8, of
// quotes, of four-byte characters; items nested.
MailItem Expansive(unsigned depth)
{
    // Static because the attachments view these bytes after the function has returned; they are
    // also the upper bound for the attachment sizes below.
    static const std::string eightBit(4000, '\xe9');
    static const std::string quotes(4000, '"');
    std::string wide;
    for (int i = 0; i < 1000; ++i)
        wide += "\xf0\x9f\x98\x80 ";
    MailItem item;
    item.from = { eightBit, wide };
    item.to = { { quotes, "x@example.com" } };
    item.subject = eightBit;
    item.messageId = std::string(4000, '=');
    item.textBody = std::string(4000, '=');
    item.htmlBody = std::string(3000, '\n');
    item.htmlCharset = std::string(60, 'c');
    item.rtfBody = std::string(1000, '\0');
    // Sizes around a base64 line: 56 and 57 bytes both take 76 characters, a full line, while 58
    // take 80 and spill into a second. Zero is the empty attachment. Odd sizes get the name of
    // quotes and are not inline, even ones the 8-bit name and inline.
    for (uint32_t size : { 0u, 1u, 56u, 57u, 58u, 4000u })
        item.attachments.push_back({ size % 2 ? quotes : eightBit,
            HeldBytes(reinterpret_cast<const uint8_t*>(eightBit.data()), size), "", quotes, size % 2 == 0 });
    item.calendars.push_back({ std::string(40, 'M'), std::string(4000, '='), quotes });
    item.calendars.push_back({ "REPLY", std::string(300, '\r') + "x\r\ry\n\rz", "" });
    if (depth > 0) {
        item.items.push_back(Expansive(depth - 1));
        // The name is set on the copy held by the parent, as it is the parent that writes it for
        // the nested part.
        item.items.back().name = eightBit;
    }
    return item;
}

TEST(EmlWriter, MessagesStayWithinTheirBound)
{
    // A depth of 3 makes four items, one inside the other, so the bound must also add up over
    // nesting.
    MailItem item = Expansive(3);
    EXPECT_LE(Written(item).size(), EmlLimit(item));

    // Each input at its worst, so long that its own growth decides.
    static const std::string quotes(40000, '"');
    static const std::string equals(40000, '=');
    std::vector<MailItem> single(5);
    single[0].subject = quotes;
    single[1].to = { { quotes, "" } };
    single[2].attachments.push_back(Attached(quotes, OneByte));
    single[3].textBody = equals;
    single[4].calendars.push_back({ "REQUEST", equals, quotes });
    for (const MailItem& one : single)
        EXPECT_LE(Written(one).size(), EmlLimit(one));

    // The bound is the inputs' encoded size, not a multiple of it: a large
    // attachment takes base64's 4/3 and its line breaks, and little more.
    std::string large(1 << 20, 'z');
    MailItem report;
    report.attachments.push_back(Attached("large.bin", large, "application/octet-stream"));
    uint64_t written = Written(report).size();
    // With lines of 76 characters, 57 bytes become 76 plus CRLF, and 78 / 57 is about 1.368. The
    // two ratios enclose that figure closely: at 1 MiB, 1.38 leaves about 12,000 bytes for headers
    // and slack.
    EXPECT_LE(double(EmlLimit(report)) / double(large.size()), 1.38);
    EXPECT_GE(double(written) / double(large.size()), 1.36);

    // Below what the message takes, the writing stops at the limit.
    std::string cut;
    // Half of what was really written, so the limit is sure to be met in the middle of the
    // attachment.
    uint64_t limit = written / 2;
    EmlResult result = WriteEml(report, StringSink(cut), limit);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.overLimit);
    EXPECT_LE(cut.size(), limit);
    // Even when writing stops early, the size counts the bytes the sink was given.
    EXPECT_EQ(result.size, cut.size());
}

// The peak resident size of the process, which Linux reports in KiB. It never falls, so the
// difference of two readings shows growth beyond the earlier peak only.
long PeakKiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(EmlWriter, LargeAttachmentsAreStreamedNotCopied)
{
    constexpr std::size_t AttachmentSize = 64u << 20;
    constexpr long GrowthLimitKiB = 16 << 10; // a copy of the attachment would take 64 MiB
    std::string large(AttachmentSize, 'q');
    MailItem item;
    item.textBody = "the report\r\n";
    item.attachments.push_back(Attached("large.bin", large, "application/octet-stream"));
    // Read after the large string has been filled, so that its own 64 MiB are already part of the
    // peak and only the writer's memory counts.
    long before = PeakKiB();
    EmlResult result = WriteEml(item, CountingSink());
    EXPECT_TRUE(result.written);
    EXPECT_GT(result.size, AttachmentSize * 4 / 3);
    EXPECT_LT(PeakKiB() - before, GrowthLimitKiB);
}

TEST(EmlWriter, ASinkThatFailsStopsTheWriting)
{
    MailItem item = Forwarded();
    std::size_t calls = 0;
    // Accepts the first two calls and refuses the third. The count is captured by reference, so it
    // stays readable here even if the sink is copied.
    EmlResult result = WriteEml(item, [&calls](const char*, std::size_t) { return ++calls < 3; });
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.overLimit);
    EXPECT_EQ(calls, 3u) << "writing went on after the sink failed";
    EXPECT_NE(result.error.find("could not be written"), std::string::npos) << result.error;
}

TEST(EmlWriter, ItemsNestedTooDeepAreNotWritten)
{
    MailItem item;
    MailItem* innermost = &item;
    // Runs MaxMailDepth + 1 times, one level more than is allowed. The pointer stays valid because
    // each list gets a single element and is not touched again.
    for (unsigned depth = 0; depth <= MaxMailDepth; ++depth) {
        innermost->items.emplace_back();
        innermost = &innermost->items.back();
    }
    std::size_t taken = 0;
    EmlResult result = WriteEml(item, [&taken](const char*, std::size_t size) {
        taken += size;
        return true;
    });
    EXPECT_FALSE(result.written);
    // The depth has to be checked before the first byte goes out, so a refused item leaves no
    // partial message in the sink.
    EXPECT_EQ(taken, 0u);
    EXPECT_NE(result.error.find("nested"), std::string::npos);

    item.items.clear();
    // Clearing the items destroyed the chain that the pointer led into, so it must start again
    // from the outer item.
    innermost = &item;
    for (unsigned depth = 0; depth < MaxMailDepth; ++depth) {
        innermost->items.emplace_back();
        innermost = &innermost->items.back();
    }
    innermost->subject = "deepest";
    const ParsedMessage* parsed = nullptr;
    ParsedMessage message = Parsed(item);
    parsed = &message;
    for (unsigned depth = 0; depth < MaxMailDepth; ++depth) {
        // An item that holds nothing but one other item has that message as its whole body, with
        // no multipart around it, so each step down goes through body.message.
        ASSERT_EQ(parsed->body.message.size(), 1u) << depth;
        parsed = &parsed->body.message[0];
    }
    EXPECT_EQ(parsed->subject, "deepest");
}

// Two lower-case digits for each byte, as Python's hex() prints them: 0xe9 gives "e9". Taking the
// bytes as unsigned keeps the shifted value within the table.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Python's email package lists the leaves of the message (and of the one it
// forwards) as GMime does: type, file name, content id and bytes.
const char* PythonLeaves = R"(
import email, email.policy, sys
def leaves(part):
    if part.get_content_type() == 'message/rfc822':
        yield part
        yield from leaves(part.get_payload(0))
    elif part.is_multipart():
        for child in part.iter_parts():
            yield from leaves(child)
    else:
        yield part
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(message['subject'])
print(message['from'].addresses[0].display_name)
for part in leaves(message):
    payload = b'' if part.get_content_type() == 'message/rfc822' else part.get_payload(decode=True)
    cid = (part['content-id'] or '').strip('<>')
    print(part.get_content_type(), part.get_filename() or '', cid, payload.replace(b'\r\n', b'\n').hex(), sep='|')
    if part.defects:
        print('defects', part.defects)
if message.defects:
    print('defects', message.defects)
)";

// Builds the same lines as the Python script, in the same order: a forwarded message first gets a
// line of its own, then the leaves inside it follow. Line ends are brought to LF on both sides
// before the bytes are compared.
void ListLeaves(const MimeNode& node, std::string& lines)
{
    for (const MimeNode* leaf : Leaves(node)) {
        lines += leaf->type + "|" + leaf->fileName + "|" + leaf->contentId + "|" + Hex(Unix(leaf->content))
            + "\n";
        if (!leaf->message.empty())
            ListLeaves(leaf->message[0].body, lines);
    }
}

TEST_F(EmlFileTest, PythonFindsThePartsGMimeFinds)
{
    MailItem item = Forwarded();
    std::string eml = Written(item);
    WriteWholeFile(dir / "forwarded.eml", eml);
    WriteWholeFile(dir / "leaves.py", PythonLeaves);
    // Standard error is joined to the output, so that a Python traceback shows up in the message
    // of the failed assertion.
    std::string command = std::string(PYTHON3_PROGRAM) + " " + (dir / "leaves.py").string() + " "
        + (dir / "forwarded.eml").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string python;
    char buffer[4096];
    // Reads until the pipe ends before closing it, so the script can finish its output and its
    // exit status tells whether it ran through.
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        python.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0) << python;

    ParsedMessage message;
    ASSERT_TRUE(ParseMessage(eml, message));
    // The script prints the subject and the sender's display name before the leaves.
    std::string expected = item.subject + "\n" + item.from.name + "\n";
    ListLeaves(message.body, expected);
    // The whole output is compared, so a "defects" line printed by the script fails the test as
    // well.
    EXPECT_EQ(python, expected);
}

} // namespace
