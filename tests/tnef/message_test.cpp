// The message of a stream: its summary, bodies and embedded messages.
#include "tests/support/tnef_writer.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Checks the result twice, as the return value and as the copy kept in the message, and hands the
// message back even when reading failed, so that the tests of damaged streams can look at what was
// kept. EXPECT is used because gtest's ASSERT macros need a function returning void.
TnefMessage Read(const std::string& stream, int expected = TnefOk)
{
    TnefMessage message;
    EXPECT_EQ(
        ReadTnefMessage(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), message), expected);
    EXPECT_EQ(message.result, expected);
    return message;
}

// Every call also checks that GetMessageBody and HasMessageBody agree on whether the body is
// there. For an absent body the caller gets whatever was left in the initially empty string, which
// AbsentFieldsStayAbsent expects to be empty still.
std::string Body(const TnefMessage& message, MessageBody kind)
{
    std::string out;
    EXPECT_EQ(GetMessageBody(message, kind, out), HasMessageBody(message, kind));
    return out;
}

// HTML wrapped in RTF: the htmltag groups carry the markup, what stands between \htmlrtf and
// \htmlrtf0 is for RTF readers and is dropped, and \'e9 is one byte of code page 1252. What comes
// out is <html>caf, the byte E9 and </html>.
const char* const WrappedHtml = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}"
                                "{\\*\\htmltag19 <html>}\\htmlrtf {\\b hidden}\\htmlrtf0 caf\\'e9"
                                "{\\*\\htmltag35 </html>}}";

} // namespace

TEST(Message, SummaryFromTheAttributes)
{
    // Windows-1251 texts, the code page named after them.
    std::string stream = TnefWriter()
                             .MessageText(TnefWriter::Subject, "\xcf\xf0\xe8\xe2\xe5\xf2")
                             .MessageText(TnefWriter::MessageClass, "IPM.Note")
                             .Sender("\xc8\xe2\xe0\xed", "SMTP:ivan@example.ru")
                             .Date(TnefWriter::DateSent, 2003, 5, 23, 13, 26, 17)
                             .Date(TnefWriter::DateReceived, 2003, 5, 24, 0, 0, 9)
                             .Attribute(1, TnefWriter::OemCodepage, Le32(1251) + Le32(0))
                             .MessageText(TnefWriter::Body, "\xc4\xe0\r\n")
                             .File("a.txt", "abc")
                             .Bytes();
    // Subject and sender precede the code page in the stream, so their bytes cannot be converted
    // for good as they arrive. The byte CF turns into П only once 1251 is known.
    TnefMessage message = Read(stream);
    EXPECT_EQ(message.messageClass, "IPM.Note");
    EXPECT_EQ(message.subject, "Привет");
    EXPECT_EQ(MessageSender(message), "Иван <ivan@example.ru>");
    EXPECT_EQ(message.sent, "2003-05-23T13:26:17Z");
    EXPECT_EQ(message.received, "2003-05-24T00:00:09Z");
    EXPECT_EQ(message.codePage, 1251u);
    // The OEM code page attribute does not stand in for the internet code page, which the other
    // tests set through property 0x3FDE.
    EXPECT_EQ(message.internetCodePage, std::nullopt);
    EXPECT_EQ(Body(message, MessageBody::Text), "Да\r\n");
    EXPECT_FALSE(HasMessageBody(message, MessageBody::Html));
    EXPECT_FALSE(HasMessageBody(message, MessageBody::Rtf));
    EXPECT_EQ(message.attachments, 1u);
    EXPECT_TRUE(message.embedded.empty());
}

TEST(Message, PropertiesWinOverAttributes)
{
    // The named and multi-valued properties come first on purpose: a walk that misjudged the
    // length of their names or value lists would be out of step before it reached the subject. The
    // sender's address type is EX, so 0x0C1F holds a directory path, and the address expected
    // below is the one from 0x5D01.
    TnefPropertyBlock properties;
    properties.AddNamedLong(0x8001, 0x8503, 1)
        .AddNamedString8(0x8002, u"x-custom", "named")
        .AddMultiLong(0x1234, { 1, 2, 3 })
        .AddUnicode(0x0037, u"Grüße €")
        .AddString8(0x001A, "IPM.Note.Custom")
        .AddUnicode(0x0C1A, u"Anna")
        .AddString8(0x0C1E, "EX")
        .AddString8(0x0C1F, "/O=ORG/OU=SITE/CN=ANNA")
        .AddUnicode(0x5D01, u"anna@example.org")
        .AddSystime(0x0039, FileTimeOf(2014, 6, 20, 10, 27, 10))
        .AddSystime(0x0E06, FileTimeOf(1969, 12, 31, 23, 59, 59))
        .AddLong(0x3FDE, 65001)
        .AddUnicode(0x1000, u"Grüße\r\n");
    // The body literal is split before the "e" because a hex escape takes every hex digit that
    // follows it: \xdfe would be read as one escape, not as ß and a letter.
    std::string stream = TnefWriter()
                             .MessageHeader()
                             .MessageText(TnefWriter::Subject, "old subject")
                             .Sender("Old", "SMTP:old@example.org")
                             .MessageText(TnefWriter::Body,
                                 "Gr\xfc\xdf"
                                 "e, 8-bit\r\n")
                             .MessageProperties(properties)
                             .Bytes();
    TnefMessage message = Read(stream);
    EXPECT_EQ(message.messageClass, "IPM.Note.Custom");
    EXPECT_EQ(message.subject, "Grüße €");
    EXPECT_EQ(MessageSender(message), "Anna <anna@example.org>");
    EXPECT_EQ(message.sent, "2014-06-20T10:27:10Z");
    // One second before 1970, so a conversion through Unix time has to cope with a negative count.
    EXPECT_EQ(message.received, "1969-12-31T23:59:59Z");
    EXPECT_EQ(message.codePage, 1252u);
    EXPECT_EQ(message.internetCodePage, 65001u);
    EXPECT_EQ(Body(message, MessageBody::Text), "Grüße\r\n") << "the Unicode body beats the 8-bit one";
}

TEST(Message, AbsentFieldsStayAbsent)
{
    // A stream without a single attribute is still read with TnefOk.
    TnefMessage message = Read(TnefWriter().Bytes());
    // The fields are optionals, so this tells a missing field from one that is present but empty.
    EXPECT_FALSE(message.messageClass || message.subject || message.senderName || message.senderAddress
        || message.sent || message.received || message.codePage || message.internetCodePage);
    for (MessageBody kind : { MessageBody::Text, MessageBody::Html, MessageBody::Rtf }) {
        EXPECT_FALSE(HasMessageBody(message, kind));
        EXPECT_EQ(Body(message, kind), "");
    }
    EXPECT_EQ(message.attachments, 0u);
}

TEST(Message, DatesThatNoCalendarHasAreLeftOut)
{
    constexpr uint16_t PropClientSubmitTime = 0x0039;
    constexpr uint64_t LastFileTime = 0x7FFFFFFFFFFFFFFF; // in the year 30828
    // A usable property wins over the attribute, and an unusable one falls back to it. With
    // LastFileTime the year has five digits, so 2024-02-29 from the attribute is taken, while
    // 2026-02-31 leaves nothing. The last row is the latest second a four-digit year can hold.
    const struct {
        uint16_t year, month, day; // of the date attribute
        std::optional<uint64_t> property; // the sent time as a property
        std::optional<std::string> sent;
    } cases[] = {
        { 2026, 2, 31, std::nullopt, std::nullopt },
        { 2025, 2, 29, std::nullopt, std::nullopt },
        { 2024, 2, 29, std::nullopt, "2024-02-29T12:00:00Z" },
        { 2026, 4, 31, std::nullopt, std::nullopt },
        { 10000, 1, 1, std::nullopt, std::nullopt },
        { 2026, 2, 31, LastFileTime, std::nullopt },
        { 2024, 2, 29, LastFileTime, "2024-02-29T12:00:00Z" }, // the attribute stands in
        { 2026, 2, 31, FileTimeOf(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z" },
    };
    for (const auto& c : cases) {
        TnefWriter writer;
        writer.Date(TnefWriter::DateSent, c.year, c.month, c.day, 12, 0, 0);
        if (c.property) {
            TnefPropertyBlock properties;
            properties.AddSystime(PropClientSubmitTime, *c.property);
            writer.MessageProperties(properties);
        }
        // Read expects TnefOk in every row: an impossible date costs the field, not the stream.
        EXPECT_EQ(Read(writer.Bytes()).sent, c.sent) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(Message, HtmlBodyIsKeptAsStored)
{
    TnefPropertyBlock properties;
    properties.AddBinary(0x1013, "<p>caf\xe9</p>\0tail").AddLong(0x3FDE, 28591);
    TnefMessage message = Read(TnefWriter().MessageHeader().MessageProperties(properties).Bytes());
    // The byte E9 comes back unconverted although 0x3FDE names code page 28591; text bodies, by
    // contrast, are handed out as UTF-8.
    EXPECT_EQ(Body(message, MessageBody::Html), "<p>caf\xe9</p>");
    EXPECT_EQ(message.internetCodePage, 28591u);
}

TEST(Message, BodiesRecoveredFromTheRtfBody)
{
    // Recovered HTML keeps the bytes of the RTF's code page, so é stays the single byte E9.
    // Recovered text is UTF-8, so the same \'e9 becomes two bytes, and \par becomes CRLF.
    const struct {
        std::string rtf;
        bool compressed;
        MessageBody recovered;
        std::string body;
    } cases[] = {
        { WrappedHtml, true, MessageBody::Html, "<html>caf\xe9</html>" },
        { WrappedHtml, false, MessageBody::Html, "<html>caf\xe9</html>" },
        { "{\\rtf1\\ansi\\fromtext caf\\'e9\\par}", true, MessageBody::Text, "café\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        TnefPropertyBlock properties;
        properties.AddBinary(0x1009, c.compressed ? CompressedRtf(c.rtf) : UncompressedRtf(c.rtf));
        TnefMessage message = Read(TnefWriter().MessageHeader().MessageProperties(properties).Bytes());
        // Both containers must give back the same RTF, byte for byte.
        EXPECT_EQ(Body(message, MessageBody::Rtf), c.rtf);
        EXPECT_EQ(Body(message, c.recovered), c.body);
        // The RTF says which one kind it was made from, by \fromhtml1 or \fromtext, and the other
        // kind must not be offered.
        MessageBody other = c.recovered == MessageBody::Html ? MessageBody::Text : MessageBody::Html;
        EXPECT_FALSE(HasMessageBody(message, other));
        EXPECT_FALSE(MessageBodyFromDamagedRtf(message, c.recovered));
    }
}

TEST(Message, DamagedRtfBodyIsToldApart)
{
    std::string compressed = CompressedRtf(WrappedHtml);
    // Byte 12 is the first of the checksum in the 16-byte header of compressed RTF. Flipping one
    // bit there leaves sizes and contents intact, so the RTF still unpacks in full and just the
    // checksum disagrees.
    compressed[12] = char(compressed[12] ^ 1);
    TnefPropertyBlock properties;
    properties.AddBinary(0x1009, compressed).AddString8(0x1000, "plain");
    TnefMessage message = Read(TnefWriter().MessageHeader().MessageProperties(properties).Bytes());
    EXPECT_EQ(message.rtfStatus, CompressedRtfStatus::CrcMismatch);
    EXPECT_EQ(Body(message, MessageBody::Rtf), WrappedHtml);
    EXPECT_TRUE(MessageBodyFromDamagedRtf(message, MessageBody::Rtf));
    // The damage mark passes on to the HTML, since that is recovered from the damaged RTF.
    EXPECT_TRUE(MessageBodyFromDamagedRtf(message, MessageBody::Html));
    EXPECT_FALSE(MessageBodyFromDamagedRtf(message, MessageBody::Text))
        << "the text is stored, not recovered";

    // Bytes that are no compressed RTF at all give no RTF body.
    TnefPropertyBlock foreign;
    // Long enough for a header, but bytes 8 to 11 read "ress", which is neither of the marks for
    // compressed and uncompressed RTF. The stream itself still reads as TnefOk.
    foreign.AddBinary(0x1009, "not compressed rtf");
    EXPECT_FALSE(HasMessageBody(Read(TnefWriter().MessageProperties(foreign).Bytes()), MessageBody::Rtf));
}

TEST(Message, EmbeddedMessagesTwoLevelsDeep)
{
    // Built from the inside out, as each stream has to be complete before the next one can carry
    // it.
    std::string innermost = TnefWriter()
                                .MessageHeader()
                                .MessageText(TnefWriter::Subject, "level 2")
                                .File("deep.txt", "deep")
                                .Bytes();
    std::string middle = TnefWriter()
                             .MessageHeader()
                             .MessageText(TnefWriter::Subject, "level 1")
                             .File("note.txt", "note")
                             .File("forwarded.dat", innermost)
                             .Bytes();
    // The outer message holds the middle one as a MAPI object, after its
    // interface identifier, as Outlook attaches a message.
    TnefPropertyBlock object;
    object.AddObject(0x3701, middle);
    std::string outer = TnefWriter()
                            .MessageHeader()
                            .MessageText(TnefWriter::Subject, "top")
                            .File("a.txt", "a")
                            .BeginAttachment()
                            .Title("Forwarded")
                            .Properties(object)
                            .File("TNEF.txt", std::string("\x78\x9f\x3e", 3)) // too short to be a stream
                            .Bytes();
    TnefMessage message = Read(outer);
    // Each attachment is counted, message or not, but just the one that reads as a stream goes
    // into embedded.
    EXPECT_EQ(message.attachments, 3u);
    ASSERT_EQ(message.embedded.size(), 1u);
    const TnefMessage& level1 = message.embedded[0];
    EXPECT_EQ(level1.subject, "level 1");
    // An embedded message is named after its attachment: here by the title, one level down by the
    // file name.
    EXPECT_EQ(level1.name, "Forwarded");
    EXPECT_EQ(level1.attachments, 2u);
    ASSERT_EQ(level1.embedded.size(), 1u);
    const TnefMessage& level2 = level1.embedded[0];
    EXPECT_EQ(level2.subject, "level 2");
    EXPECT_EQ(level2.name, "forwarded.dat");
    EXPECT_EQ(level2.attachments, 1u);
    EXPECT_TRUE(level2.embedded.empty());
    EXPECT_FALSE(message.embeddedCut);
}

TEST(Message, EmbeddingStopsAtItsDepth)
{
    std::string stream = TnefWriter().MessageText(TnefWriter::Subject, "bottom").Bytes();
    // Two wrappers more than the limit. Were the limit 3, there would be five: the outermost is
    // the message itself at depth 0, the second from the inside sits at depth 3, and the innermost
    // wrapper and "bottom" stay unread.
    for (unsigned level = 0; level < MaxEmbeddedDepth + 2; ++level)
        stream = TnefWriter().File("inner.dat", stream).Bytes();
    TnefMessage message = Read(stream);
    const TnefMessage* at = &message;
    unsigned depth = 0;
    while (!at->embedded.empty()) {
        at = &at->embedded[0];
        ++depth;
    }
    EXPECT_EQ(depth, MaxEmbeddedDepth);
    // The message at the limit is marked as cut and still counts the attachment that was not
    // opened.
    EXPECT_TRUE(at->embeddedCut);
    EXPECT_EQ(at->attachments, 1u);
}

TEST(Message, DamagedStreamKeepsWhatCameBefore)
{
    std::string stream = TnefWriter()
                             .MessageHeader()
                             .MessageText(TnefWriter::Subject, "kept")
                             .File("a.txt", "a")
                             .MessageText(TnefWriter::Body, "lost")
                             .Bytes();
    // The three bytes removed are the two of the last attribute's checksum and one of its data, so
    // the body is incomplete and is dropped whole, while everything before it stays.
    TnefMessage message = Read(stream.substr(0, stream.size() - 3), TnefTruncated);
    EXPECT_EQ(message.subject, "kept");
    EXPECT_EQ(message.attachments, 1u);
    EXPECT_FALSE(HasMessageBody(message, MessageBody::Text));

    // Foreign bytes and an empty input are told apart by their result codes.
    TnefMessage foreign = Read("not a stream at all", TnefBadSignature);
    EXPECT_FALSE(foreign.subject);
    Read("", TnefNoSignature);
}

// Read from a pipe, whose end is found only by reading, a stream cut inside
// its property list gives what the same bytes give from memory: nothing of
// that list, though its first properties streamed past whole.
TEST(Message, ACutPropertyListCountsForNothingFromAPipeAsFromMemory)
{
    // The subject here would win over the attribute's if the list counted. The 300 bytes of HTML
    // after it make sure that the cut of 100 bytes falls inside that value, with the subject
    // already complete.
    TnefPropertyBlock props;
    props.AddString8(0x0037, "from the properties").AddBinary(0x1013, std::string(300, 'h'));
    const std::string whole = TnefWriter()
                                  .MessageHeader()
                                  .MessageText(TnefWriter::Subject, "from the attribute")
                                  .MessageProperties(props)
                                  .Bytes();
    const std::string cut = whole.substr(0, whole.size() - 100);
    TnefMessage fromMemory = Read(cut, TnefTruncated);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Nobody reads yet, so the whole stream must fit into the pipe's buffer; a few hundred bytes
    // do.
    ASSERT_EQ(write(ends[1], cut.data(), cut.size()), ssize_t(cut.size()));
    // The reader sees the end of the stream only once the write end is closed; left open, it would
    // wait for more bytes forever.
    close(ends[1]);
    // The FILE takes over the read end, so fclose below closes the descriptor too. From here on
    // the name pipe means this variable, not the system call.
    std::FILE* pipe = fdopen(ends[0], "rb");
    TnefReader reader;
    TnefMessage fromPipe;
    EXPECT_EQ(ReadTnefMessage(reader, pipe, fromPipe, MessageBodies {}), TnefTruncated);
    std::fclose(pipe);
    for (const TnefMessage* message : { &fromMemory, &fromPipe }) {
        EXPECT_EQ(message->subject, "from the attribute");
        EXPECT_FALSE(HasMessageBody(*message, MessageBody::Html));
    }
}
