/*
 * Checks which mail parts are recognised as TNEF, by content type, file name and leading bytes.
 * Each table row is wrapped into a complete two-part message, parsed by GMime from memory, and its
 * second part is handed to IsTnefPart, so the transfer encodings are met as they would be in
 * received mail. The name check is also tested by itself.
 */
#include "mail/tnef_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first bytes of a TNEF stream (signature, key), in the transfer
// encodings mail carries it in.
const std::string TnefHeadBase64 = "eJ8+"
                                   "IgEAAQaQCAAEAAAAAAABAAEAAQeQBgAIAAAA5AQAAAAAAADoAAEIgAcAGAAAAElQTS5NaWNyb"
                                   "3NvZnQgTWFpbC5Ob3RlADEIAQ2ABAACAAAAAgACAAEEgAEADAAAAA==";
const std::string PdfHeadBase64
    = "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFIvRmlsdGVyIC9GbGF0ZURlY29kZT4+";

// Every line in partHeaders must bring its own CRLF, because the one added after it forms the
// blank line that ends the part's headers. The CRLF after the body belongs to the closing
// boundary.
std::string Message(const std::string& partHeaders, const std::string& body)
{
    return "From: a@example.com\r\nTo: b@example.com\r\nSubject: t\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
           "--b1\r\n"
        + partHeaders + "\r\n" + body + "\r\n--b1--\r\n";
}

// The second part of the parsed message, whether it is TNEF.
bool SecondPartIsTnef(const std::string& text)
{
    EnsureGMime();
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    EXPECT_TRUE(message);
    // EXPECT_TRUE records the failure but does not stop the function, so this return keeps a null
    // message from being used below.
    if (!message)
        return false;
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    EXPECT_TRUE(GMIME_IS_MULTIPART(body));
    // Index 0 is the fixed "hello" text part, index 1 the part under test. The part is borrowed
    // from the message, which lives until the function returns.
    return IsTnefPart(g_mime_multipart_get_part(GMIME_MULTIPART(body), 1));
}

struct PartCase {
    const char* what;
    std::string headers;
    std::string body;
    bool tnef;
};

TEST(TnefPart, FoundByTypeOrByNameAndSignature)
{
    const std::string qpHead = "x=9F>\"=01=00=01=06=90=08=00=04=00=00=00=00=00";
    // A uuencoded body carries its own "begin" line with mode and file name, which comes before
    // the data.
    const std::string uuHead
        = "begin 644 "
          "winmail.dat\r\nM>)\\^(@$``0:0\"``$``````````$``0`!!Y`&``@```#D!```````Z``!\"(`'\r\n`\r\nend";
    // The rows separate the conditions. The vendor type is enough even with PDF bytes, whereas the
    // name winmail.dat with PDF bytes is not. The signature counts under application/octet-stream
    // without a name, but not under image/png with an unrelated name.
    const PartCase cases[] = {
        { "Outlook's own type",
            "Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\nContent-Transfer-Encoding: "
            "base64\r\n",
            TnefHeadBase64, true },
        { "the vendor type", "Content-Type: application/vnd.ms-tnef\r\nContent-Transfer-Encoding: base64\r\n",
            PdfHeadBase64, true },
        { "relabelled octet-stream",
            "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n", TnefHeadBase64,
            true },
        { "ATT name, other type",
            "Content-Type: application/x-unknown\r\nContent-Disposition: attachment; "
            "filename=\"ATT00001.DAT\"\r\nContent-Transfer-Encoding: base64\r\n",
            TnefHeadBase64, true },
        { "quoted-printable",
            "Content-Type: application/octet-stream; name=\"win.dat\"\r\nContent-Transfer-Encoding: "
            "quoted-printable\r\n",
            qpHead, true },
        { "uuencoded",
            "Content-Type: application/octet-stream; name=\"winmail.dat\"\r\nContent-Transfer-Encoding: "
            "x-uuencode\r\n",
            uuHead, true },
        { "a PDF named winmail.dat",
            "Content-Type: application/octet-stream; name=\"winmail.dat\"\r\nContent-Transfer-Encoding: "
            "base64\r\n",
            PdfHeadBase64, false },
        { "TNEF bytes under a text type and another name",
            "Content-Type: image/png; name=\"x.png\"\r\nContent-Transfer-Encoding: base64\r\n",
            TnefHeadBase64, false },
        { "an empty octet-stream", "Content-Type: application/octet-stream\r\n", "", false },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(SecondPartIsTnef(Message(c.headers, c.body)), c.tnef) << c.what;
}

// Case is ignored and the whole name has to fit: "attack.data" shares only its beginning with the
// ATT form, and "mywinmail.dat" only ends like the known name. Null, as for a part without a name,
// gives false.
TEST(TnefPart, NamesTnefTravelsUnder)
{
    EXPECT_TRUE(HasTnefPartName("WINMAIL.DAT"));
    EXPECT_TRUE(HasTnefPartName("att00002.dat"));
    EXPECT_FALSE(HasTnefPartName("attack.data"));
    EXPECT_FALSE(HasTnefPartName("mywinmail.dat"));
    EXPECT_FALSE(HasTnefPartName(nullptr));
}

} // namespace
