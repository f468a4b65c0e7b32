// Any byte string as a message through the whole conversion (GMime's
// parser, finding the TNEF parts, reading them, writing the new parts in
// their place), or as a TNEF stream inside an Outlook-style message: a
// message without TNEF or with a damaged part comes out byte for byte, a
// converted one parses again and holds every attachment the stream held;
// with no sanitizer report.
#include "mail/mime_conversion.h"
#include "tnef/tnef_reader.h"

#include <gmime/gmime.h>

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// An input whose first byte is this value has the rest taken as a TNEF stream and wrapped; with
// any other first byte the whole input, that byte included, is the message.
constexpr uint8_t WrapInMessage = 1;
// The underscores and leading dashes of a delimiter line are outside the Base64 alphabet, so no
// stream, whatever its bytes, can end its part early.
constexpr const char* Boundary = "_000_fuzz_";

// GLib encodes without line breaks, so the text is cut here into lines of 76 characters, the MIME
// limit: 60 bytes give 80 characters, one line of 76 and one of 4. An empty stream gives no lines.
std::string Base64(const uint8_t* data, size_t size)
{
    gchar* encoded = g_base64_encode(data, size);
    std::string flat = encoded;
    g_free(encoded);
    std::string lines;
    for (std::size_t at = 0; at < flat.size(); at += 76)
        lines += flat.substr(at, 76) + "\r\n";
    return lines;
}

std::string OutlookMessage(const uint8_t* stream, size_t size)
{
    return std::string("From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"")
        + Boundary + "\"\r\n\r\n--" + Boundary + "\r\nContent-Type: text/plain\r\n\r\nHello.\r\n\r\n--"
        + Boundary
        + "\r\nContent-Type: application/ms-tnef; name=\"winmail.dat\"\r\nContent-Transfer-Encoding: "
          "base64\r\n\r\n"
        + Base64(stream, size) + "\r\n--" + Boundary + "--\r\n";
}

// Every leaf's decoded content, depth first, attached messages included.
void Contents(GMimeObject* object, std::vector<std::string>& out, unsigned depth = 0)
{
    // Bounds the recursion; whatever lies deeper than 80 levels is left out of the list.
    if (!object || depth > 80)
        return;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (message)
            Contents(g_mime_message_get_mime_part(message), out, depth + 1);
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
            Contents(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), out, depth + 1);
        return;
    }
    GMimeDataWrapper* content = GMIME_IS_PART(object) ? g_mime_part_get_content(GMIME_PART(object)) : nullptr;
    if (!content)
        return;
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, memory);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    // The byte array belongs to the memory stream, so its bytes are copied before the stream is
    // released.
    out.emplace_back(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(memory);
}

// The attachments a stream holds as files: complete, not items.
std::vector<std::string> StreamFiles(const uint8_t* stream, size_t size)
{
    std::vector<std::string> files;
    TnefReader reader;
    TnefAttachmentList list;
    // Any result but TnefOk expects no files, even if the list already holds some.
    if (reader.ReadMemory(nullptr, stream, size, list) != TnefOk)
        return files;
    for (const TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        if (a->IsComplete() && !a->IsItem() && a->Data())
            files.emplace_back(reinterpret_cast<const char*>(a->Data()), a->Size());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The choice below reads the first byte, so there must be one. A lone wrapping byte is still
    // tried, as an empty stream.
    if (size == 0)
        return 0;
    const bool wrapped = data[0] == WrapInMessage;
    const std::string message = wrapped ? OutlookMessage(data + 1, size - 1)
                                        : std::string(reinterpret_cast<const char*>(data), size);

    // A short write counts as a failure too. The conversion gets the descriptor with its offset at
    // the end of the message, not rewound.
    const int fd = memfd_create("message", MFD_CLOEXEC);
    if (fd < 0 || write(fd, message.data(), message.size()) != ssize_t(message.size()))
        std::abort();
    std::string out;
    const MimeConversionResult result = ConvertMimeMessage(fd, StringSink(out), MimeConversionOptions {});
    close(fd);

    // No input may make the conversion fail outright; the count must match what reached the sink,
    // and the reason must stay on one line.
    if (result.outcome == MimeConversionOutcome::Failed || result.bytesWritten != out.size()
        || result.reason.find('\n') != std::string::npos)
        std::abort();
    if (result.outcome != MimeConversionOutcome::Converted) {
        if (out != message)
            std::abort();
        return 0;
    }
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(out.data(), out.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    if (!parsed)
        std::abort();
    // Only a wrapped input has a known stream to compare with; for any other, parsing again is
    // enough.
    if (wrapped) {
        std::vector<std::string> contents;
        Contents(g_mime_message_get_mime_part(parsed), contents);
        // Files are matched by bytes alone: names and order don't count, extra parts are accepted,
        // and one part can answer for two equal files.
        for (const std::string& file : StreamFiles(data + 1, size - 1)) {
            bool found = false;
            for (const std::string& content : contents)
                found = found || content == file;
            if (!found)
                std::abort();
        }
    }
    g_object_unref(parsed);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}
