// The messages of the public sample streams, when they are present.
#include "tests/support/corpus.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Parses real sample streams into TnefMessage values and compares their summary fields, body flags
// and body starts with a table of expectations. ReadSample loads a stream whole into memory and
// parses it; its expectations report a failure but still return the message, so the caller's own
// checks run as well. BodyOf then fetches one body from that message. One test walks the table,
// the other checks plain text that has to be recovered from an RTF body. Both skip themselves when
// the corpus directory is absent, before reading any sample.
TnefMessage ReadSample(const std::string& sample)
{
    std::ifstream in(TnefCorpusDir() / (sample + ".tnef"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that did
    // not open gives an empty vector, which the check on bytes then reports under the sample's
    // name.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TnefMessage message;
    EXPECT_FALSE(bytes.empty()) << sample;
    EXPECT_EQ(ReadTnefMessage(bytes.data(), bytes.size(), message), TnefOk) << sample;
    return message;
}

std::string BodyOf(const TnefMessage& message, MessageBody kind)
{
    // The return value is dropped, so an absent body is not reported here; a test that cares about
    // presence asks HasMessageBody.
    std::string body;
    GetMessageBody(message, kind, body);
    return body;
}

struct Expected {
    const char* sample;
    // nullopt means the field must be absent, which differs from an empty text: the "rtf" sample
    // has a subject that is present but empty.
    std::optional<std::string> subject;
    std::optional<std::string> from;
    std::optional<std::string> sent;
    bool text, html, rtf;
    uint32_t attachments;
    const char* bodyStart; // of the body a mail program shows first
};

const Expected Samples[] = {
    { "rtf", "", std::nullopt, "1999-10-14T12:55:44Z", false, false, true, 0,
        "{\\rtf1\\ansi\\ansicpg1252\\deff0" },
    { "body", "Bill of Rights", "3krelay", "2005-04-25T17:15:35Z", false, true, false, 0,
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">" },
    { "unicode-mapi-attr", "example", "Administrator <Administrator@exchange.local>", "2017-03-07T12:04:24Z",
        false, true, false, 1, "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\"" },
    { "unicode-mapi-attr-name", "RE: [ZGLOSZENIE] THU#29044 Aktualizacja numerów w dodatkowych panelach",
        "Marcin Jabłonkowski <M.Jablonkowski@promedica24.pl>", "2014-06-20T10:27:10Z", false, true, false, 4,
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\"" },
    { "data-before-name", std::nullopt, std::nullopt, std::nullopt, false, false, true, 3,
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 asdf" },
    { "MAPI_OBJECT", "OCTOBER DISCOUNTED PRICE LIST", std::nullopt, "2002-10-08T00:15:35Z", false, false,
        true, 1, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081" },
    { "triples", "Sample Summary", "Martin Rakhmanoff <rakhmanoff@sundance.spb.ru>", "2003-05-23T13:26:17Z",
        true, false, true, 0, "{\\rtf1\\ansi\\ansicpg1251" },
};

} // namespace

TEST(CorpusMessage, SummariesAndBodies)
{
    if (!fs::is_directory(TnefCorpusDir()))
        GTEST_SKIP() << "no sample streams at " << TnefCorpusDir();
    for (const Expected& expected : Samples) {
        SCOPED_TRACE(expected.sample);
        TnefMessage message = ReadSample(expected.sample);
        EXPECT_EQ(message.subject, expected.subject);
        EXPECT_EQ(MessageSender(message), expected.from);
        EXPECT_EQ(message.sent, expected.sent);
        EXPECT_EQ(HasMessageBody(message, MessageBody::Text), expected.text);
        EXPECT_EQ(HasMessageBody(message, MessageBody::Html), expected.html);
        EXPECT_EQ(HasMessageBody(message, MessageBody::Rtf), expected.rtf);
        EXPECT_EQ(message.rtfStatus, CompressedRtfStatus::Ok);
        EXPECT_EQ(message.attachments, expected.attachments);
        EXPECT_TRUE(message.embedded.empty()) << "an OLE document is no embedded message";
        // HTML is taken when the row expects it, otherwise RTF. "triples" has both text and RTF,
        // so its bodyStart is that of the RTF.
        std::string body = BodyOf(message, expected.html ? MessageBody::Html : MessageBody::Rtf);
        // substr clamps to the body's length, so a body shorter than bodyStart fails the
        // comparison instead of being read past its end.
        EXPECT_EQ(body.substr(0, std::string(expected.bodyStart).size()), expected.bodyStart);
        if (expected.rtf) {
            // The count of 5 is needed because the set holds a NUL: taken as a plain C string it
            // would end before the NUL, and padding zeros after the last brace would count as
            // content.
            std::size_t last = body.find_last_not_of("\r\n\t \0", std::string::npos, 5);
            EXPECT_EQ(body.substr(last, 1), "}") << "the RTF decompressed to its end";
        }
    }
}

// An RTF body written from plain text is the message's only text body.
TEST(CorpusMessage, TextRecoveredFromTheRtfBody)
{
    if (!fs::is_directory(TnefCorpusDir()))
        GTEST_SKIP() << "no sample streams at " << TnefCorpusDir();
    TnefMessage message = ReadSample("long-filename");
    // With no stored text body, the text checked below can only come from the RTF.
    EXPECT_FALSE(message.textBody);
    EXPECT_EQ(message.rtfWraps, RtfWrapped::Text);
    std::string text = BodyOf(message, MessageBody::Text);
    const std::string start
        = "I've attached a temp. license for QARun 4.7.  Do you need something more permanent?";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find("license.\r\n\r\nHeather\r\n"), std::string::npos);
    EXPECT_EQ(text.find('\\'), std::string::npos) << "no RTF left in it";
}
