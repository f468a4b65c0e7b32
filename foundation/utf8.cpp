#include "foundation/utf8.h"

namespace {

// Windows-1252 0x80 to 0x9F; every other byte is its own code point.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length a lead byte announces, with the smallest code point that length may
// carry (anything below is an overlong form); 0 for a byte that leads nothing.
struct LeadForm {
    std::size_t length;
    uint32_t bits;
    uint32_t minimum;
};

LeadForm ReadLead(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, lead & 0x1Fu, 0x80 };
    if (lead >= 0xE0 && lead <= 0xEF)
        return { 3, lead & 0x0Fu, 0x800 };
    if (lead >= 0xF0 && lead <= 0xF4)
        return { 4, lead & 0x07u, 0x10000 };
    return { 0, 0, 0 };
}

} // namespace

uint32_t Cp1252ToCodePoint(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return Cp1252High[byte - 0x80];
    return byte;
}

Utf8Char Utf8Decode(const char* text, std::size_t count, std::size_t offset)
{
    if (!text || offset >= count)
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint8_t lead = bytes[offset];
    if (lead < 0x80)
        return { lead, 1 };

    Utf8Char single { Cp1252ToCodePoint(lead), 1 };
    LeadForm form = ReadLead(lead);
    if (form.length == 0 || count - offset < form.length)
        return single;
    uint32_t value = form.bits;
    for (std::size_t i = 1; i < form.length; ++i) {
        uint8_t next = bytes[offset + i];
        if (!IsContinuation(next))
            return single;
        value = (value << 6) | (next & 0x3Fu);
    }
    bool isSurrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < form.minimum || value > 0x10FFFF || isSurrogate)
        return single;
    return { value, form.length };
}

// Every byte that is not a continuation byte starts a character. A
// continuation byte is inside a character only when the nearest lead byte
// before it (at most three bytes back) decodes to a sequence that reaches it;
// otherwise it stands alone as a Windows-1252 character.
std::size_t Utf8Boundary(const char* text, std::size_t count, std::size_t n)
{
    if (!text || n >= count)
        return text ? count : 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (!IsContinuation(bytes[n]))
        return n;
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        std::size_t start = n - back;
        if (IsContinuation(bytes[start]))
            continue;
        return Utf8Decode(text, count, start).length > back ? start : n;
    }
    return n;
}

std::size_t Utf8CharCount(const char* text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < count; at += Utf8Decode(text, count, at).length)
        ++characters;
    return characters;
}

std::size_t Utf8Encode(uint32_t codePoint, char out[4])
{
    auto put = [out](int index, uint32_t byte) { out[index] = static_cast<char>(byte); };
    if (codePoint < 0x80) {
        put(0, codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        put(0, 0xC0 | (codePoint >> 6));
        put(1, 0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        return 0;
    if (codePoint < 0x10000) {
        put(0, 0xE0 | (codePoint >> 12));
        put(1, 0x80 | ((codePoint >> 6) & 0x3F));
        put(2, 0x80 | (codePoint & 0x3F));
        return 3;
    }
    if (codePoint > 0x10FFFF)
        return 0;
    put(0, 0xF0 | (codePoint >> 18));
    put(1, 0x80 | ((codePoint >> 12) & 0x3F));
    put(2, 0x80 | ((codePoint >> 6) & 0x3F));
    put(3, 0x80 | (codePoint & 0x3F));
    return 4;
}

bool IsDisplayControl(uint32_t codePoint)
{
    return (codePoint >= 0x80 && codePoint <= 0x9F) || (codePoint >= 0x202A && codePoint <= 0x202E)
        || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

uint8_t Utf8SequenceLength(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}
