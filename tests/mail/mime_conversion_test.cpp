/*
 * Checks the conversion that replaces the TNEF part of a mail message with ordinary MIME parts and
 * copies the remaining bytes as they are. The helpers assemble an Outlook-like message as text and
 * note the byte offsets of its parts, so a test can tell which range may change. Convert passes
 * the message through a temporary file and collects the output and the result. Tests then look at
 * the output twice: byte by byte around the replaced range, and as a parsed tree for types, names
 * and contents. Messages without TNEF or with a damaged stream must come out unchanged, or not at
 * all if the caller asks for that.
 */
#include "mail/mime_conversion.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string PdfBytes
    = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
// The length 29 is given because the data holds zero bytes; built from the literal alone, the
// string would stop after the first 8.
const std::string PngBytes
    = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
// RTF that carries an HTML body. The htmltag groups hold the tags, and what stands between
// \htmlrtf and \htmlrtf0 is for RTF readers and is dropped, here the bold x. The text left over is
// caf\'e9 and \par, so the HTML comes out as <html>caf, the byte E9, a line break and </html>.
const char* const WrappedHtml = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}"
                                "{\\*\\htmltag19 <html>}\\htmlrtf {\\b x}\\htmlrtf0 caf\\'e9\\par"
                                "{\\*\\htmltag35 </html>}}";
constexpr uint16_t PropRtfCompressed = 0x1009;
constexpr uint16_t PropHtml = 0x1013;
constexpr uint16_t PropInternetCodePage = 0x3FDE;
constexpr uint16_t PropAttachMimeTag = 0x370E;
constexpr uint16_t PropAttachContentId = 0x3712;
constexpr uint16_t PropAttachFlags = 0x3714;
// Marks an attachment that the body itself displays.
constexpr uint32_t AttachRenderedInBody = 0x4;

// The bare boundary value. In the body it stands behind two hyphens, and the closing line has two
// more at its end.
const std::string Boundary = "_000_DB7PR01MB4521EURPRD01PROD_";
// The =0D is an encoded carriage return in front of the line's real end, so the decoded line still
// has a carriage return after its newlines are turned into plain ones. It is an easy detail to
// lose if the part is decoded and written anew instead of copied.
const std::string TextPart = "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                             "Hello Bob,=0D\r\nthe figures are attached.\r\n";

// Gives the whole part, header fields, blank line and base64 content, without boundary lines. The
// newline is a parameter so that a message can use LF throughout.
std::string TnefPart(const std::string& stream, const std::string& newline = "\r\n")
{
    return "Content-Type: application/ms-tnef; name=\"winmail.dat\"" + newline
        + "Content-Transfer-Encoding: base64" + newline
        + "Content-Disposition: attachment; filename=\"winmail.dat\"" + newline + newline
        + Base64Lines(stream, newline);
}

// Ends after the last field without the blank line, so callers can add Content-Type fields before
// the header is closed.
std::string Headers(const std::string& newline = "\r\n")
{
    return "Received: from DB7PR01MB4521.eurprd01.prod.outlook.com by mx.example.com; Mon, 4 Jan 2027 "
           "09:30:02 "
           "+0000"
        + newline + "From: Ann Smith <ann@example.com>" + newline + "To: Bob Jones <bob@example.com>"
        + newline + "Subject: Figures" + newline + "Date: Mon, 4 Jan 2027 09:30:00 +0000" + newline
        + "Message-ID: <DB7PR01MB4521.1@example.com>" + newline + "X-MS-Has-Attach: yes" + newline
        + "X-MS-TNEF-Correlator: <DB7PR01MB4521.1@example.com>" + newline + "MIME-Version: 1.0" + newline;
}

// An Outlook message as Exchange sends it: a plain text, then winmail.dat.
struct OutlookMail {
    std::string bytes;
    std::size_t tnefStart = 0; // where the TNEF part's header begins
    std::size_t tnefEnd = 0; // where its content ends
    // The range of the plain text part, its header fields included. It matters when an HTML body
    // is added, since the text part is then wrapped.
    std::size_t textStart = 0, textEnd = 0;
};

// Notes each offset from the length of the text built so far, which is why the pieces are appended
// in steps. The line break before a boundary line belongs to the boundary and not to the part, so
// textEnd and tnefEnd are taken before it is added.
OutlookMail MakeOutlookMessage(const std::string& stream, const std::string& newline = "\r\n")
{
    std::string text = TextPart;
    // TextPart is written with CRLF and has to follow the message's newline, or an LF message
    // would contain both kinds.
    if (newline != "\r\n")
        text = Unix(text);
    OutlookMail message;
    message.bytes = Headers(newline) + "Content-Type: multipart/mixed;" + newline + "\tboundary=\"" + Boundary
        + "\"" + newline + newline + "--" + Boundary + newline;
    message.textStart = message.bytes.size();
    message.bytes += text;
    message.textEnd = message.bytes.size();
    message.bytes += newline + "--" + Boundary + newline;
    message.tnefStart = message.bytes.size();
    message.bytes += TnefPart(stream, newline);
    message.tnefEnd = message.bytes.size();
    message.bytes += newline + "--" + Boundary + "--" + newline;
    return message;
}

struct Converted {
    MimeConversionResult result;
    std::string out;
};

// Runs one conversion and returns its result together with what was written. keepTnef keeps the
// original part beside the new ones; writeUnchanged decides whether a message that is not
// converted is still written out.
Converted Convert(const std::string& message, bool keepTnef = false, bool writeUnchanged = true)
{
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(std::fwrite(message.data(), 1, message.size(), file), message.size());
    // The conversion reads through the descriptor and not the FILE, so bytes still in the FILE's
    // buffer would be missed. Nothing rewinds the file, so the descriptor is handed over with its
    // offset at the end of the message.
    std::fflush(file);
    Converted converted;
    MimeConversionOptions options;
    options.keepTnef = keepTnef;
    options.writeUnchanged = writeUnchanged;
    converted.result = ConvertMimeMessage(fileno(file), StringSink(converted.out), options);
    std::fclose(file);
    return converted;
}

// The input's bytes before and after the replaced range stand unchanged
// at the output's two ends.
void ExpectKeptAround(const std::string& in, std::size_t start, std::size_t end, const std::string& out)
{
    // Must hold before the comparisons: with a shorter output the two ends would overlap, or the
    // unsigned subtraction below could wrap. For example, with 100 bytes in and the range 40 to 70
    // replaced, the output needs at least 70 bytes: the first 40 and the last 30 are compared.
    ASSERT_GE(out.size(), start + (in.size() - end));
    EXPECT_EQ(out.substr(0, start), in.substr(0, start));
    EXPECT_EQ(out.substr(out.size() - (in.size() - end)), in.substr(end));
}

// The pointers returned lead into parsed, so the caller supplies it and must keep it alive as long
// as it uses them.
std::vector<const MimeNode*> LeavesOf(const std::string& out, ParsedMessage& parsed)
{
    EXPECT_TRUE(ParseMessage(out, parsed));
    return Leaves(parsed.body);
}

TEST(MimeConversion, OutlookAttachmentsBecomePartsAndTheRestStaysByteForByte)
{
    // The third name is split into two literals because the e of "e.txt" is a hex digit and would
    // otherwise be read as part of \xDF. The name is stored in code page 1252 and expected in
    // UTF-8 further down.
    const std::string stream = TnefWriter()
                                   .MessageHeader()
                                   .File("report.pdf", PdfBytes)
                                   .File("chart.png", PngBytes)
                                   .File("Gr\xFC\xDF"
                                         "e.txt",
                                       "Liebe Grüße\n") // the title in code page 1252
                                   .Bytes();
    // Both line endings are tried, since the parts put in have to use the one the message already
    // has.
    for (const std::string newline : { "\r\n", "\n" }) {
        SCOPED_TRACE(newline.size() == 2 ? "CRLF" : "LF");
        const OutlookMail message = MakeOutlookMessage(stream, newline);
        const Converted converted = Convert(message.bytes);
        EXPECT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
        // Counts the TNEF parts converted, not the three files that came out of this one.
        EXPECT_EQ(converted.result.tnefParts, 1u);
        EXPECT_EQ(converted.result.bytesWritten, converted.out.size());
        ExpectKeptAround(message.bytes, message.tnefStart, message.tnefEnd, converted.out);
        // With LF input a single carriage return in the output would have to come from the new
        // parts' headers or base64 lines.
        if (newline == "\n") {
            EXPECT_EQ(converted.out.find('\r'), std::string::npos) << "the message's own newlines are kept";
        }

        ParsedMessage parsed;
        const std::vector<const MimeNode*> leaves = LeavesOf(converted.out, parsed);
        // The plain text and the three files from the stream.
        ASSERT_EQ(leaves.size(), 4u);
        EXPECT_EQ(parsed.subject, "Figures");
        EXPECT_EQ(leaves[0]->type, "text/plain");
        const struct {
            const char* type;
            const char* name;
            std::string bytes;
        } expected[] = {
            { "application/pdf", "report.pdf", PdfBytes },
            { "image/png", "chart.png", PngBytes },
            { "text/plain", "Grüße.txt", "Liebe Grüße\n" },
        };
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            // Leaf 0 is the message's own text, so the files start at 1 and keep the stream's
            // order.
            const MimeNode& part = *leaves[i + 1];
            EXPECT_EQ(part.type, expected[i].type);
            EXPECT_EQ(part.fileName, expected[i].name);
            EXPECT_EQ(part.disposition, "attachment");
            EXPECT_EQ(part.content, expected[i].bytes);
        }
    }
}

// A message with only a plain text gets the stream's HTML beside it (the
// text part's own bytes unchanged inside the alternative); a native RTF
// body becomes message.rtf instead.
TEST(MimeConversion, HtmlBodyJoinsThePlainTextAsAlternative)
{
    // The first case states code page 1252 and expects the matching charset name with the E9 byte
    // untouched. The second gets its HTML out of the compressed RTF; its charset is nullptr, which
    // leaves the charset parameter unchecked.
    const struct {
        const char* what;
        TnefPropertyBlock properties;
        const char* html; // expected, in the charset named
        const char* charset;
    } cases[] = {
        { "stored HTML",
            TnefPropertyBlock().AddBinary(PropHtml, "<p>Caf\xE9</p>").AddLong(PropInternetCodePage, 1252),
            "<p>Caf\xE9</p>", "windows-1252" },
        { "HTML in the RTF", TnefPropertyBlock().AddBinary(PropRtfCompressed, CompressedRtf(WrappedHtml)),
            "<html>caf\xE9\r\n</html>", nullptr },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const std::string stream = TnefWriter()
                                       .MessageHeader()
                                       .MessageProperties(each.properties)
                                       .File("report.pdf", PdfBytes)
                                       .Bytes();
        const OutlookMail message = MakeOutlookMessage(stream);
        const Converted converted = Convert(message.bytes);
        ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
        // The text part's bytes are copied, not written again.
        EXPECT_NE(
            converted.out.find(message.bytes.substr(message.textStart, message.textEnd - message.textStart)),
            std::string::npos);
        // The range runs from the text part to the end of the TNEF part, wider than in the test
        // above: the text is moved into the new alternative, so the bytes around it change too.
        ExpectKeptAround(message.bytes, message.textStart, message.tnefEnd, converted.out);

        ParsedMessage parsed;
        ASSERT_TRUE(ParseMessage(converted.out, parsed));
        ASSERT_EQ(parsed.body.children.size(), 2u);
        const MimeNode& alternative = parsed.body.children[0];
        EXPECT_EQ(alternative.type, "multipart/alternative");
        ASSERT_EQ(alternative.children.size(), 2u);
        EXPECT_EQ(alternative.children[0].type, "text/plain");
        // The carriage return left here is the =0D of the text part. It shows that the encoded
        // text survived the move into the alternative.
        EXPECT_EQ(Unix(alternative.children[0].content), "Hello Bob,\r\nthe figures are attached.\n");
        EXPECT_EQ(alternative.children[1].type, "text/html");
        // Newlines are evened out on both sides, since the HTML from the RTF contains a CRLF and
        // the parser may give back either form.
        EXPECT_EQ(Unix(alternative.children[1].content), Unix(each.html));
        if (each.charset) {
            EXPECT_EQ(alternative.children[1].parameters.at("charset"), each.charset);
        }
        EXPECT_EQ(parsed.body.children[1].fileName, "report.pdf");
    }

    // A stream that gives nothing besides the HTML goes with its boundary line.
    const std::string htmlOnly = TnefWriter()
                                     .MessageHeader()
                                     .MessageProperties(TnefPropertyBlock().AddBinary(PropHtml, "<p>Hi</p>"))
                                     .Bytes();
    const OutlookMail withHtmlOnly = MakeOutlookMessage(htmlOnly);
    const std::string out = Convert(withHtmlOnly.bytes).out;
    ParsedMessage onlyBody;
    ASSERT_TRUE(ParseMessage(out, onlyBody));
    // The HTML has gone into the alternative and the stream holds no file, so nothing may be left
    // where the TNEF part stood, not even an empty part.
    ASSERT_EQ(onlyBody.body.children.size(), 1u);
    EXPECT_EQ(onlyBody.body.children[0].type, "multipart/alternative");
    // The alternative's closing line must be followed directly by the outer closing line, with no
    // further boundary line between them.
    EXPECT_TRUE(out.ends_with("--\r\n--" + Boundary + "--\r\n")) << out;

    // Without \fromhtml1 this RTF has no HTML to take out, so it is passed on as a file.
    const std::string rtf = "{\\rtf1\\ansi Native}";
    const std::string stream
        = TnefWriter()
              .MessageHeader()
              .MessageProperties(TnefPropertyBlock().AddBinary(PropRtfCompressed, CompressedRtf(rtf)))
              .Bytes();
    ParsedMessage parsed;
    const std::vector<const MimeNode*> leaves
        = LeavesOf(Convert(MakeOutlookMessage(stream).bytes).out, parsed);
    // The plain text stays as it was and the RTF is added as an attachment of its own.
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0]->type, "text/plain");
    EXPECT_EQ(leaves[1]->fileName, "message.rtf");
    EXPECT_EQ(leaves[1]->content, rtf);
}

// The stream's MIME types and content ids reach the parts; the images the
// HTML shows by cid: stand beside it in a multipart/related.
TEST(MimeConversion, MimeTagsAndContentIdsKeepInlineImagesShowing)
{
    // The logo has a content id that the HTML names and the rendered bit, so it belongs beside the
    // HTML. The sheet has only a type and stays an ordinary attachment. The id is given without
    // angle brackets here and is expected back in the same form.
    TnefPropertyBlock logo;
    logo.AddString8(PropAttachMimeTag, "image/png")
        .AddString8(PropAttachContentId, "logo@01DB0A")
        .AddLong(PropAttachFlags, AttachRenderedInBody);
    TnefPropertyBlock sheet;
    sheet.AddString8(PropAttachMimeTag, "application/vnd.ms-excel");
    const std::string stream
        = TnefWriter()
              .MessageHeader()
              .MessageProperties(TnefPropertyBlock().AddBinary(PropHtml, "<img src=\"cid:logo@01DB0A\">"))
              .File("image001.png", PngBytes, &logo)
              .File("figures.bin", "1,2,3", &sheet)
              .Bytes();
    const Converted converted = Convert(MakeOutlookMessage(stream).bytes);
    ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(converted.out, parsed));
    // The expected tree is mixed(alternative(text, related(html, logo)), sheet). The logo must not
    // appear a second time among the attachments, which this count would show.
    ASSERT_EQ(parsed.body.children.size(), 2u);
    const MimeNode& alternative = parsed.body.children[0];
    ASSERT_EQ(alternative.children.size(), 2u);
    const MimeNode& related = alternative.children[1];
    EXPECT_EQ(related.type, "multipart/related");
    ASSERT_EQ(related.children.size(), 2u);
    EXPECT_EQ(related.children[0].type, "text/html");
    EXPECT_EQ(related.children[1].contentId, "logo@01DB0A");
    EXPECT_EQ(related.children[1].disposition, "inline");
    EXPECT_EQ(related.children[1].content, PngBytes);
    // The type comes from the stream: the name figures.bin does not point to a spreadsheet.
    EXPECT_EQ(parsed.body.children[1].type, "application/vnd.ms-excel");
    EXPECT_EQ(parsed.body.children[1].fileName, "figures.bin");
}

// The message's own item and attached items, in the forms mail programs
// take them in.
TEST(MimeConversion, ItemsBecomeCalendarCardAndMessageParts)
{
    // A complete stream of its own, placed below as an item inside another stream.
    const std::string forwarded
        = TnefWriter().MessageHeader(1252, "IPM.Note").MessageText(TnefWriter::Subject, "Old plans").Bytes();
    // The meeting request is the odd one: it has no disposition and no file name, but carries a
    // method parameter that repeats the METHOD line of its content. The other items are named
    // attachments, and the attached message takes its name from the item's title with .eml added.
    const struct {
        const char* what;
        std::string stream;
        const char* type;
        const char* disposition;
        const char* name;
        const char* method;
        const char* holds; // in the part's content
    } cases[] = {
        { "meeting request", MeetingRequestStream({}), "text/calendar", "", "", "REQUEST", "METHOD:REQUEST" },
        { "task", TaskMessageStream(), "text/calendar", "attachment", "task.ics", "", "BEGIN:VTODO" },
        { "contact", ContactMessageStream(), "text/vcard", "attachment", "contact.vcf", "",
            "FN:Ann Smith-Jones" },
        { "attached message", TnefWriter().MessageHeader().Item("Old plans", forwarded).Bytes(),
            "message/rfc822", "attachment", "Old plans.eml", "", "" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const OutlookMail message = MakeOutlookMessage(each.stream);
        const Converted converted = Convert(message.bytes);
        ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
        ExpectKeptAround(message.bytes, message.tnefStart, message.tnefEnd, converted.out);
        ParsedMessage parsed;
        const std::vector<const MimeNode*> leaves = LeavesOf(converted.out, parsed);
        const MimeNode* found = nullptr;
        for (const MimeNode* leaf : leaves) {
            // Looks for the type instead of a fixed position. The message's own text is
            // text/plain, which none of the cases uses, so it cannot be picked by mistake.
            if (leaf->type == each.type)
                found = leaf;
        }
        ASSERT_NE(found, nullptr) << converted.out;
        EXPECT_EQ(found->disposition, each.disposition);
        EXPECT_EQ(found->fileName, each.name);
        const auto method = found->parameters.find("method");
        // A missing parameter is compared as "", so cases with an empty method also fail if a
        // method with a value turns up.
        EXPECT_EQ(method == found->parameters.end() ? "" : method->second, each.method);
        EXPECT_NE(found->content.find(each.holds), std::string::npos);
        // An attached message counts as one leaf of the outer tree; its own header and body are
        // reached through message.
        if (found->type == "message/rfc822") {
            ASSERT_EQ(found->message.size(), 1u);
            EXPECT_EQ(found->message[0].subject, "Old plans");
        }
    }
}

TEST(MimeConversion, MessagesWithoutTnefAreWrittenUnchanged)
{
    const std::string plain = Headers() + "Content-Type: text/plain\r\n\r\nNo TNEF here.\r\n";
    // Relabels the part as a PDF while its name stays winmail.dat, so the name alone must not make
    // it a TNEF part. 19 is the length of "application/ms-tnef".
    std::string fakeTnef = MakeOutlookMessage("x").bytes;
    fakeTnef.replace(fakeTnef.find("application/ms-tnef"), 19, "application/pdf");
    // Besides plain mail, the cases cover empty input, bytes that are no message, and an
    // octet-stream part called winmail.dat that holds a PDF, where the content decides.
    const std::string cases[] = {
        plain,
        Unix(plain),
        fakeTnef,
        "",
        "not a message at all\n\x01\x02",
        Headers()
            + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: "
              "application/octet-stream; "
              "name=winmail.dat\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + Base64Lines(PdfBytes) + "--b--\r\n",
    };
    for (const std::string& message : cases) {
        const Converted converted = Convert(message);
        EXPECT_EQ(converted.result.outcome, MimeConversionOutcome::NoTnef) << message;
        // Compared as whole strings: a changed newline or a tidied header line would already fail.
        EXPECT_EQ(converted.out, message);
        // A caller that keeps the original is sent nothing.
        const Converted kept = Convert(message, false, false);
        EXPECT_EQ(kept.result.outcome, MimeConversionOutcome::NoTnef);
        EXPECT_EQ(kept.out, "");
    }
}

TEST(MimeConversion, DamagedTnefLeavesTheMessageUnchanged)
{
    const std::string stream = TnefWriter().MessageHeader().File("report.pdf", PdfBytes).Bytes();
    // All three parts are labelled application/ms-tnef, so content that cannot be read counts as
    // Damaged and not as NoTnef, even when it is empty.
    const std::string cases[] = {
        stream.substr(0, stream.size() - 10), // cut short inside the attachment
        "not TNEF at all, though labelled so",
        "", // no content at all
    };
    for (const std::string& bad : cases) {
        const OutlookMail message = MakeOutlookMessage(bad);
        const Converted converted = Convert(message.bytes);
        EXPECT_EQ(converted.result.outcome, MimeConversionOutcome::Damaged);
        EXPECT_EQ(converted.out, message.bytes);
        // The reason names the part at fault and must stay on one line.
        EXPECT_NE(converted.result.reason.find("winmail.dat"), std::string::npos) << converted.result.reason;
        EXPECT_EQ(converted.result.reason.find('\n'), std::string::npos);
        // writeUnchanged works for damaged mail as it does for mail without TNEF: when it is off,
        // nothing is written and the caller falls back on its own copy.
        EXPECT_EQ(Convert(message.bytes, false, false).out, "");
    }
}

TEST(MimeConversion, KeepTnefKeepsTheOriginalPartAfterTheNewOnes)
{
    const std::string stream = TnefWriter().MessageHeader().File("report.pdf", PdfBytes).Bytes();
    const OutlookMail message = MakeOutlookMessage(stream);
    const Converted converted = Convert(message.bytes, true);
    ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted);
    // Includes the part's header fields, so the original has to be copied whole and not encoded
    // again.
    const std::string original = message.bytes.substr(message.tnefStart, message.tnefEnd - message.tnefStart);
    EXPECT_NE(converted.out.find(original), std::string::npos);
    ParsedMessage parsed;
    const std::vector<const MimeNode*> leaves = LeavesOf(converted.out, parsed);
    // The order is text, new part, original part. The last one must still decode to the full
    // stream.
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[1]->fileName, "report.pdf");
    EXPECT_EQ(leaves[2]->type, "application/ms-tnef");
    EXPECT_EQ(leaves[2]->content, stream);
}

// A message whose whole body is the TNEF part becomes a multipart/mixed:
// only its Content-Type and Content-Transfer-Encoding change.
TEST(MimeConversion, TnefBodyBecomesMultipartMixed)
{
    const std::string stream = TnefWriter()
                                   .MessageHeader()
                                   .MessageText(TnefWriter::Body, "The text.")
                                   .File("report.pdf", PdfBytes)
                                   .Bytes();
    // The field is folded over two lines, so taking it out of the header has to remove the
    // continuation line as well.
    const std::string type = "Content-Type: application/ms-tnef;\r\n\tname=\"winmail.dat\"\r\n";
    const std::string encoding = "Content-Transfer-Encoding: base64\r\n";
    // X-Kept stands between the two fields that are replaced, which shows that they are removed
    // one by one and not as a block.
    const std::string message
        = Headers() + type + "X-Kept: between\r\n" + encoding + "\r\n" + Base64Lines(stream);
    for (const bool keep : { false, true }) {
        SCOPED_TRACE(keep ? "kept" : "replaced");
        const Converted converted = Convert(message, keep);
        ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
        EXPECT_EQ(converted.out.substr(0, Headers().size()), Headers());
        // The part's own fields go from the message's header (into the kept part).
        const std::size_t bodyStart = converted.out.find("\r\n\r\n");
        const std::size_t typeAt = converted.out.find(type);
        if (keep) {
            EXPECT_TRUE(typeAt != std::string::npos && typeAt > bodyStart);
        } else {
            EXPECT_EQ(typeAt, std::string::npos);
        }
        ParsedMessage parsed;
        ASSERT_TRUE(ParseMessage(converted.out, parsed));
        // The 2 takes in the line break of the last header field, so X-Kept is also found if it
        // ends the header.
        EXPECT_NE(converted.out.substr(0, bodyStart + 2).find("X-Kept: between\r\n"), std::string::npos);
        EXPECT_EQ(parsed.body.type, "multipart/mixed");
        const std::vector<const MimeNode*> leaves = Leaves(parsed.body);
        // The text from the stream's body and the PDF, plus the original part when it is kept. The
        // message had no text part of its own, so the text can come from the stream alone.
        ASSERT_EQ(leaves.size(), keep ? 3u : 2u);
        EXPECT_EQ(leaves[0]->type, "text/plain");
        EXPECT_EQ(Unix(leaves[0]->content), "The text.");
        EXPECT_EQ(leaves[1]->content, PdfBytes);
        if (keep) {
            EXPECT_EQ(leaves[2]->content, stream);
        }
    }
}

// A forwarded message's TNEF part is converted where it stands.
TEST(MimeConversion, TnefInsideAnAttachedMessageIsConverted)
{
    // The Outlook message is placed whole inside an outer multipart whose boundary, outer, differs
    // from its own.
    const std::string stream = TnefWriter().MessageHeader().File("report.pdf", PdfBytes).Bytes();
    const OutlookMail inner = MakeOutlookMessage(stream);
    const std::string head = Headers()
        + "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
        + "Content-Type: text/plain\r\n\r\nForwarded.\r\n--outer\r\nContent-Type: message/rfc822\r\n\r\n";
    const std::string message = head + inner.bytes + "\r\n--outer--\r\n";
    const Converted converted = Convert(message);
    ASSERT_EQ(converted.result.outcome, MimeConversionOutcome::Converted) << converted.result.reason;
    // inner's offsets count from its own start, so the length of everything in front of it is
    // added. The outer message's bytes on both sides must stay as they were, its closing line
    // included.
    ExpectKeptAround(message, head.size() + inner.tnefStart, head.size() + inner.tnefEnd, converted.out);
    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(converted.out, parsed));
    ASSERT_EQ(parsed.body.children.size(), 2u);
    ASSERT_EQ(parsed.body.children[1].message.size(), 1u);
    // The leaves are taken from the attached message's body, where the PDF must have replaced the
    // TNEF part behind the text.
    const std::vector<const MimeNode*> leaves = Leaves(parsed.body.children[1].message[0].body);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1]->content, PdfBytes);
}

} // namespace
