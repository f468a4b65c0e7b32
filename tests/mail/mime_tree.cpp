/*
 * Parses raw mail bytes with GMime and copies the result into plain structs that own their
 * strings, so they stay usable once the GMime objects are released. ParseMessage builds the GMime
 * tree, ReadMessage copies the header fields and ReadNode walks the body. The last two call each
 * other, which is how a message attached to a message is followed. Leaves and Unix work on the
 * copied values alone.
 */
#include "tests/mail/mime_tree.h"

#include <gmime/gmime.h>

#include <mutex>

namespace {

// Constructing std::string from a null pointer is undefined, so null becomes "". An absent field
// and an empty one therefore look the same in the result.
std::string Text(const char* text) { return text ? text : ""; }

std::string Lowered(std::string text)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

std::vector<ParsedAddress> Addresses(InternetAddressList* list)
{
    std::vector<ParsedAddress> addresses;
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        ParsedAddress parsed;
        parsed.name = Text(internet_address_get_name(address));
        // Only a mailbox has an address. A group is kept as one entry with its name and an empty
        // address, and its members are not listed.
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            parsed.address = Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        addresses.push_back(parsed);
    }
    return addresses;
}

std::string Decoded(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return "";
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The byte array belongs to the memory stream, so the copy has to come before the unref.
    // Passing the length keeps zero bytes inside the content.
    std::string decoded(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(out);
    return decoded;
}

void ReadMessage(GMimeMessage* gmime, ParsedMessage& message);

MimeNode ReadNode(GMimeObject* object)
{
    MimeNode node;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    char* mimeType = g_mime_content_type_get_mime_type(type);
    node.type = Lowered(Text(mimeType));
    g_free(mimeType);
    GMimeParamList* parameters = g_mime_content_type_get_parameters(type);
    for (int i = 0; i < g_mime_param_list_length(parameters); ++i) {
        GMimeParam* parameter = g_mime_param_list_get_parameter_at(parameters, i);
        // Names are lowered so that tests can look them up in one spelling, while values keep
        // their case. If a name occurs twice, the later value wins.
        node.parameters[Lowered(Text(g_mime_param_get_name(parameter)))]
            = Text(g_mime_param_get_value(parameter));
    }
    node.disposition = Lowered(Text(g_mime_object_get_disposition(object)));
    node.contentId = Text(g_mime_object_get_content_id(object));
    node.fileName = Text(g_mime_object_get_content_disposition_parameter(object, "filename"));
    if (node.fileName.empty())
        node.fileName = Text(g_mime_object_get_content_type_parameter(object, "name"));
    if (GMIME_IS_MULTIPART(object)) {
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
            node.children.push_back(ReadNode(g_mime_multipart_get_part(GMIME_MULTIPART(object), i)));
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        // The entry is added before reading, so a message part without a message inside still gets
        // one, left at its defaults.
        node.message.emplace_back();
        ReadMessage(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)), node.message.back());
    } else if (GMIME_IS_PART(object)) {
        node.content = Decoded(GMIME_PART(object));
    }
    return node;
}

void ReadMessage(GMimeMessage* gmime, ParsedMessage& message)
{
    if (!gmime)
        return;
    message.from = Addresses(g_mime_message_get_from(gmime));
    message.to = Addresses(g_mime_message_get_to(gmime));
    message.cc = Addresses(g_mime_message_get_cc(gmime));
    message.subject = Text(g_mime_message_get_subject(gmime));
    // Without a date the optional stays empty, which keeps it distinct from a date at Unix time 0.
    if (GDateTime* date = g_mime_message_get_date(gmime))
        message.date = g_date_time_to_unix(date);
    message.messageId = Text(g_mime_message_get_message_id(gmime));
    if (char* headers = g_mime_object_get_headers(GMIME_OBJECT(gmime), nullptr)) {
        message.headers = headers;
        g_free(headers);
    }
    if (GMimeObject* body = g_mime_message_get_mime_part(gmime))
        message.body = ReadNode(body);
}

} // namespace

bool ParseMessage(const std::string& bytes, ParsedMessage& message)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* gmime = g_mime_parser_construct_message(parser, nullptr);
    bool found = gmime != nullptr;
    ReadMessage(gmime, message);
    if (gmime)
        g_object_unref(gmime);
    g_object_unref(parser);
    g_object_unref(stream);
    return found;
}

std::vector<const MimeNode*> Leaves(const MimeNode& node)
{
    // A multipart without parts also ends here and counts as a leaf. The pointers refer into the
    // caller's tree, which must outlive them and stay unmodified.
    if (node.children.empty())
        return { &node };
    std::vector<const MimeNode*> leaves;
    for (const MimeNode& child : node.children) {
        for (const MimeNode* leaf : Leaves(child))
            leaves.push_back(leaf);
    }
    return leaves;
}

std::string Unix(const std::string& text)
{
    std::string unix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR is dropped only when an LF follows directly: "a\r\r\nb" becomes "a\r\nb", and a CR
        // at the very end stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            unix += text[i];
    }
    return unix;
}
