#include "tnef/tnef_names.h"

#include "foundation/utf8.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

void AppendUtf8(std::string& out, uint32_t codePoint)
{
    char bytes[4];
    out.append(bytes, Utf8Encode(codePoint, bytes));
}

void AppendCp1252(std::string& out, uint8_t byte) { AppendUtf8(out, Cp1252ToCodePoint(byte)); }

std::string IconvName(uint32_t codePage)
{
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 50220:
    case 50221:
    case 50222:
        return "ISO-2022-JP";
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 52936:
        return "HZ-GB-2312";
    case 54936:
        return "GB18030";
    case 10000:
        return "MACINTOSH";
    default:
        break;
    }
    // The ISO 8859 part number is the distance from 28590, so 28605 gives ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Runs iconv over the text; a byte that does not convert is taken as
// Windows-1252 and conversion goes on after it. False when iconv does not
// know the code page.
bool ConvertWithIconv(const uint8_t* bytes, std::size_t length, uint32_t codePage, std::string& out)
{
    iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
    if (converter == iconv_t(-1))
        return false;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = length;
    char buffer[1024];
    while (inLeft) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        std::size_t result = iconv(converter, &in, &inLeft, &to, &toLeft);
        out.append(buffer, std::size_t(to - buffer));
        if (result != std::size_t(-1))
            continue;
        // iconv has moved in and inLeft past what it converted, so a full buffer only means
        // another round from there.
        if (errno == E2BIG)
            continue;
        // EILSEQ or an incomplete sequence at the end: one byte as cp1252.
        AppendCp1252(out, uint8_t(*in));
        ++in;
        --inLeft;
        // Returns the converter to its initial shift state, so that in a stateful encoding such as
        // ISO-2022-JP the bytes after a bad one are not read in a leftover state.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return true;
}

// Code pages that keep every byte below 0x80 as ASCII.
bool IsAsciiCompatible(uint32_t codePage)
{
    // ISO-2022-JP and HZ-GB-2312 must stay out of this list: they spell multibyte characters with
    // bytes below 0x80, which the ASCII shortcuts would copy unconverted.
    return (codePage >= 1250 && codePage <= 1258) || codePage == 65001 || codePage == 20127
        || (codePage >= 28591 && codePage <= 28606);
}

bool IsAscii(const uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80)
            return false;
    }
    return true;
}

constexpr uint32_t Utf8CodePage = 65001;

// A text's extension: from its last dot, unless the text starts there.
std::size_t ExtensionStart(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    // Answering the size makes the extension empty, as for .profile; for a.tar.gz the answer is 5.
    return dot == 0 || dot == std::string::npos ? name.size() : dot;
}

} // namespace

void NameFromCodePage(const uint8_t* bytes, std::size_t length, uint32_t codePage, std::string& out)
{
    const void* nul = std::memchr(bytes, 0, length);
    if (nul)
        length = std::size_t(static_cast<const uint8_t*>(nul) - bytes);

    out.clear();
    if (IsAsciiCompatible(codePage) && IsAscii(bytes, length)) {
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    if (codePage == Utf8CodePage) {
        out.assign(reinterpret_cast<const char*>(bytes), length);
        MakeValidUtf8(out);
        return;
    }
    if (codePage != DefaultCodePage && ConvertWithIconv(bytes, length, codePage, out)) {
        MakeValidUtf8(out);
        return;
    }
    out.clear();
    for (std::size_t i = 0; i < length; ++i)
        AppendCp1252(out, bytes[i]);
}

void NameFromUtf16(const uint8_t* bytes, std::size_t length, std::string& out)
{
    out.clear();
    // An odd last byte is dropped: 5 bytes hold 2 units.
    std::size_t units = length / 2;
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t unit = bytes[2 * i] | (uint32_t(bytes[2 * i + 1]) << 8);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            uint32_t low = bytes[2 * i + 2] | (uint32_t(bytes[2 * i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i
                // then passes over the low half.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
    }
}

void CutAtCharacter(std::string& text, std::size_t limit)
{
    if (text.size() > limit)
        text.resize(Utf8Boundary(text.data(), text.size(), limit));
}

bool AppendInCodePage(uint32_t codePoint, uint32_t codePage, std::string& out)
{
    constexpr uint32_t FirstNonAscii = 0x80;
    if (codePoint < FirstNonAscii && IsAsciiCompatible(codePage)) {
        out += char(codePoint);
        return true;
    }
    char utf8[4];
    std::size_t length = Utf8Encode(codePoint, utf8);
    if (length == 0)
        return false;
    if (codePage == 65001) {
        out.append(utf8, length);
        return true;
    }
    if (codePage == DefaultCodePage) {
        // The upper half is searched for want of a reverse table: U+20AC is found at 0x80.
        // Characters below 0x80 were answered above, since 1252 is ASCII compatible.
        for (uint32_t byte = FirstNonAscii; byte <= 0xFF; ++byte) {
            if (Cp1252ToCodePoint(uint8_t(byte)) == codePoint) {
                out += char(byte);
                return true;
            }
        }
        return false;
    }
    iconv_t converter = iconv_open(IconvName(codePage).c_str(), "UTF-8");
    if (converter == iconv_t(-1))
        return false;
    char* in = utf8;
    std::size_t inLeft = length;
    // Stateful code pages may add shift sequences around the character.
    char bytes[16];
    char* to = bytes;
    std::size_t toLeft = sizeof bytes;
    // The second call, without input, writes the sequence back to the initial state, so that text
    // appended later is not read as shifted. A two-byte ISO-2022-JP character takes 3 + 2 + 3 = 8
    // of the 16 bytes.
    bool converted = iconv(converter, &in, &inLeft, &to, &toLeft) != std::size_t(-1)
        && iconv(converter, nullptr, nullptr, &to, &toLeft) != std::size_t(-1);
    iconv_close(converter);
    if (converted)
        out.append(bytes, std::size_t(to - bytes));
    return converted;
}

namespace {

// Whether a decoded character is a UTF-8 sequence, not a stray byte.
bool IsWholeCharacter(const Utf8Char& c) { return c.codePoint < 0x80 || c.length > 1; }

// The offset of the first byte that does not start a valid sequence, or
// the text's size.
std::size_t FirstInvalidUtf8(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        Utf8Char c = Utf8Decode(text.data(), text.size(), at);
        if (!IsWholeCharacter(c))
            return at;
        at += c.length;
    }
    return at;
}

} // namespace

bool IsValidUtf8(const std::string& text) { return FirstInvalidUtf8(text) == text.size(); }

// Built into a new text from the first invalid byte on, so the time is
// linear however many bytes need repair.
void MakeValidUtf8(std::string& text)
{
    std::size_t at = FirstInvalidUtf8(text);
    if (at == text.size())
        return;
    std::string valid;
    valid.reserve(text.size() + text.size() / 2);
    valid.append(text, 0, at);
    while (at < text.size()) {
        Utf8Char c = Utf8Decode(text.data(), text.size(), at);
        if (IsWholeCharacter(c))
            valid.append(text, at, c.length);
        else
            AppendUtf8(valid, c.codePoint);
        at += c.length;
    }
    text.swap(valid);
}

void CutNameKeepingExtension(std::string& name, std::size_t limit, const std::string& suffix)
{
    std::size_t dot = ExtensionStart(name);
    // An extension that leaves no room for a stem is cut like the rest.
    if (name.size() - dot + suffix.size() >= limit)
        dot = name.size();
    std::string extension = name.substr(dot);
    name.resize(dot);
    // With a limit of 255, a 4-byte extension and a 4-byte suffix leave 247 bytes for the stem.
    // The comparison comes first because the unsigned subtraction would wrap if the suffix were
    // longer than the limit.
    std::size_t room
        = limit > extension.size() + suffix.size() ? limit - extension.size() - suffix.size() : 0;
    CutAtCharacter(name, room);
    name += suffix;
    name += extension;
    // Shortens the name only when the suffix alone exceeds the limit; otherwise the stem was
    // already made to fit.
    CutAtCharacter(name, limit);
}
