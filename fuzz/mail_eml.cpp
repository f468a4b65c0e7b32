// Any byte string as an item (names, headers, bodies, attachments, calendar
// parts and nested items, in every shape), written as an Internet message
// and read back by GMime: the message stays within its bound, its lines end
// CRLF within 998 octets, it parses, and it holds every attachment's bytes,
// every calendar part and every nested item; with no sanitizer report.
#include "mail/eml_writer.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes the input a piece at a time; past its end every piece is empty.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : at(data)
        , end(data + size)
    {
    }

    unsigned Byte() { return at < end ? *at++ : 0; }
    bool Flag() { return Byte() & 1; }

    // A span of the input, no copy: up to `most` bytes, as many as the
    // next byte (or two, past 255) says.
    FileBytes Bytes(unsigned most)
    {
        unsigned wanted = most > 255 ? Byte() | Byte() << 8 : Byte();
        std::size_t size = std::min<std::size_t>(wanted % (most + 1), std::size_t(end - at));
        FileBytes bytes = HeldBytes(at, uint32_t(size));
        at += size;
        return bytes;
    }

    std::string Text(unsigned most)
    {
        FileBytes bytes = Bytes(most);
        return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
    }

    std::string OneOf(const std::vector<std::string>& choices) { return choices[Byte() % choices.size()]; }

private:
    const uint8_t* at;
    const uint8_t* end;
};

constexpr unsigned DeepestItem = 3;
const std::vector<std::string> Methods = { "REQUEST", "REPLY", "CANCEL", "PUBLISH" };

MailAddress Address(FuzzInput& in) { return { in.Text(300), in.Text(300) }; }

MailItem Item(FuzzInput& in, unsigned depth)
{
    MailItem item;
    item.name = in.Text(400);
    item.from = Address(in);
    for (unsigned i = in.Byte() % 3; i > 0; --i)
        item.to.push_back(Address(in));
    for (unsigned i = in.Byte() % 3; i > 0; --i)
        item.cc.push_back(Address(in));
    if (in.Flag())
        item.date = int64_t(in.Byte() | in.Byte() << 8 | in.Byte() << 16) << (in.Byte() % 24);
    item.subject = in.Text(2000);
    item.messageId = in.Text(1000);
    if (in.Flag())
        item.textBody = in.Text(3000);
    if (in.Flag()) {
        item.htmlBody = in.Text(3000);
        item.htmlCharset = in.OneOf({ "", "utf-8", "windows-1252", "bad charset", in.Text(20) });
    }
    if (in.Flag())
        item.rtfBody = in.Text(200);
    for (unsigned i = in.Byte() % 5; i > 0; --i) {
        MailAttachment attachment;
        attachment.name = in.Text(600);
        attachment.bytes = in.Bytes(3000);
        attachment.mimeType = in.OneOf({ "", "application/pdf", "image/png", in.Text(30) });
        attachment.contentId = in.Text(1000);
        attachment.isInline = in.Flag();
        item.attachments.push_back(attachment);
    }
    // A calendar part is known on reading by its method.
    for (unsigned i = in.Byte() % 3; i > 0; --i)
        item.calendars.push_back({ in.OneOf(Methods), in.Text(2000), in.Text(300) });
    if (depth < DeepestItem) {
        for (unsigned i = in.Byte() % 3; i > 0; --i)
            item.items.push_back(Item(in, depth + 1));
    }
    return item;
}

std::string Decoded(GMimePart* part)
{
    std::string decoded;
    if (GMimeDataWrapper* content = g_mime_part_get_content(part)) {
        GMimeStream* out = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, out);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        decoded.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
        g_object_unref(out);
    }
    return decoded;
}

struct Found {
    std::vector<std::string> attachments; // bytes of the parts with a disposition
    unsigned calendars = 0;
    std::vector<GMimeMessage*> items;
};

void Collect(GMimeObject* object, Found& found)
{
    if (GMIME_IS_MULTIPART(object)) {
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
            Collect(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), found);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        found.items.push_back(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)));
    } else if (GMIME_IS_PART(object)) {
        if (g_mime_object_get_content_type_parameter(object, "method"))
            ++found.calendars;
        else if (g_mime_object_get_disposition(object))
            found.attachments.push_back(Decoded(GMIME_PART(object)));
    }
}

// Lines of an Internet message end CRLF and take at most 998 octets.
void CheckLines(const std::string& message)
{
    constexpr std::size_t LineOctets = 998;
    for (std::size_t at = 0; at < message.size();) {
        std::size_t end = message.find_first_of("\r\n", at);
        if (end == std::string::npos || message.compare(end, 2, "\r\n") != 0 || end - at > LineOctets)
            std::abort();
        at = end + 2;
    }
}

void Check(const MailItem& item, GMimeMessage* message)
{
    if (!message || !g_mime_message_get_mime_part(message))
        std::abort();
    Found found;
    Collect(g_mime_message_get_mime_part(message), found);
    std::vector<std::string> expected;
    for (const MailAttachment& attachment : item.attachments)
        expected.emplace_back(reinterpret_cast<const char*>(attachment.bytes.data), attachment.bytes.size);
    if (item.rtfBody)
        expected.push_back(*item.rtfBody);
    std::sort(expected.begin(), expected.end());
    std::sort(found.attachments.begin(), found.attachments.end());
    if (found.attachments != expected || found.calendars != item.calendars.size()
        || found.items.size() != item.items.size())
        std::abort();
    for (std::size_t i = 0; i < item.items.size(); ++i)
        Check(item.items[i], found.items[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    MailItem item = Item(in, 0);
    std::string eml;
    EmlResult result = WriteEml(item, StringSink(eml));
    if (!result.written || result.size != eml.size() || eml.size() > EmlLimit(item))
        std::abort();
    CheckLines(eml);

    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(eml.data(), eml.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    Check(item, message);
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}
