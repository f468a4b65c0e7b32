/*
 * Decides whether a MIME part holds a TNEF stream, going from the cheapest evidence to the
 * dearest. The declared type settles it alone; a telling name or a generic binary type only makes
 * the part a candidate, whose first decoded bytes are then compared with the signature. Those
 * bytes come through DecodedContent, which also serves callers that want the whole content.
 */
#include "mail/tnef_part.h"

#include "tnef/attribute_framer.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* TnefTypes[] = { "application/ms-tnef", "application/vnd.ms-tnef" };
constexpr const char* TnefNames[] = { "winmail.dat", "win.dat" };
constexpr const char* AttachmentNamePrefix = "att";
constexpr const char* DatExtension = ".dat";
constexpr std::size_t SignatureBytes = 4;

bool IsOctetStream(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    return type && g_mime_content_type_is_type(type, "application", "octet-stream");
}

bool EndsWithIgnoringCase(const char* text, std::size_t length, const char* suffix)
{
    const std::size_t suffixLength = std::strlen(suffix);
    // The length test comes first because the subtraction would otherwise point before the start
    // of a short name.
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// Reads up to `size` decoded bytes of the part's content.
std::size_t ReadDecodedHead(GMimePart* part, uint8_t* head, std::size_t size)
{
    GObjectRef<GMimeStream> decoded = DecodedContent(part);
    if (!decoded)
        return 0;
    std::size_t got = 0;
    // A filtered stream may return fewer bytes than asked for while more follow, so reading goes
    // on until the head is full, the content ends or a read fails.
    while (got < size) {
        const ssize_t n = g_mime_stream_read(decoded.get(), reinterpret_cast<char*>(head) + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace

GObjectRef<GMimeStream> DecodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return nullptr;
    GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
    if (!encoded)
        return nullptr;
    // A substream has its own position, so decoding neither depends on nor moves the part's own
    // stream, and the content can be decoded again from its start.
    GObjectRef<GMimeStream> raw(g_mime_stream_substream(encoded, encoded->bound_start, encoded->bound_end));
    if (!raw)
        return nullptr;
    GObjectRef<GMimeStream> decoded(g_mime_stream_filter_new(raw.get()));
    // FALSE selects decoding rather than encoding.
    GObjectRef<GMimeFilter> decoder(
        g_mime_filter_basic_new(g_mime_data_wrapper_get_encoding(content), FALSE));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), decoder.get());
    return decoded;
}

bool HasTnefContentType(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (!type)
        return false;
    for (const char* tnefType : TnefTypes) {
        const char* slash = std::strchr(tnefType, '/');
        // Splits at the slash: "application/ms-tnef" gives "application" and, from `slash + 1`,
        // "ms-tnef".
        const std::string mediaType(tnefType, slash);
        if (g_mime_content_type_is_type(type, mediaType.c_str(), slash + 1))
            return true;
    }
    return false;
}

bool HasTnefPartName(const char* name)
{
    if (!name)
        return false;
    for (const char* tnefName : TnefNames)
        if (strcasecmp(name, tnefName) == 0)
            return true;
    // "ATT00001.dat" and "att.DAT" match, "ATT00001.txt" does not.
    const std::size_t length = std::strlen(name);
    return strncasecmp(name, AttachmentNamePrefix, std::strlen(AttachmentNamePrefix)) == 0
        && EndsWithIgnoringCase(name, length, DatExtension);
}

bool StartsWithTnefSignature(GMimePart* part)
{
    std::array<uint8_t, SignatureBytes> head {};
    if (ReadDecodedHead(part, head.data(), head.size()) != head.size())
        return false;
    // Assembled low byte first, whatever the machine's byte order: bytes 01 02 03 04 give
    // 0x04030201.
    const uint32_t signature = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8
        | static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    return signature == TnefSignature;
}

bool IsTnefPart(GMimeObject* object)
{
    if (!GMIME_IS_PART(object))
        return false;
    // No content is read on this path, so a part labelled as TNEF counts even when its bytes are
    // damaged or empty.
    if (HasTnefContentType(object))
        return true;
    GMimePart* part = GMIME_PART(object);
    if (!HasTnefPartName(g_mime_part_get_filename(part)) && !IsOctetStream(object))
        return false;
    return StartsWithTnefSignature(part);
}
