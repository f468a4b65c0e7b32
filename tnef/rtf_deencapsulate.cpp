#include "tnef/rtf_deencapsulate.h"

#include "foundation/utf8.h"
#include "tnef/tnef_names.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Longer than every word compared against here, so a word cut to this length cannot match one of
// them by accident.
constexpr std::size_t MaxControlWordLetters = 32;
constexpr std::size_t MaxParameterDigits = 10;
// Deeper groups are read as part of the deepest one kept.
constexpr std::size_t MaxGroupDepth = 256;
constexpr int32_t MaxFallbackCharacters = 16;
constexpr uint32_t ReplacementCharacter = 0xFFFD;
constexpr uint32_t UnicodeParameterWrap = 0x10000;

enum class Destination : uint8_t {
    Text, // the document's own text
    HtmlTag, // original HTML markup
    Skipped, // font table, pictures and every other destination
};

// OpenGroup copies this from the enclosing group and CloseGroup drops the copy, so a change made
// inside a group ends with its brace.
struct GroupState {
    Destination destination = Destination::Text;
    bool htmlRtf = false;
    int32_t fallbackCharacters = 1; // \ucN: characters after \uN to drop
};

// Groups whose text is no part of the document's text.
bool IsSkippedDestination(std::string_view word)
{
    // DestinationWord skips a \* group whose word it does not know, so this list matters for
    // destinations written without \*.
    static constexpr std::string_view words[] = { "fonttbl", "colortbl", "stylesheet", "info", "pict",
        "object", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "generator", "filetbl", "pntext",
        "pntxta", "pntxtb", "themedata", "colorschememapping", "datastore", "latentstyles", "fldinst",
        "nonshppict", "mhtmltag" };
    for (std::string_view skipped : words) {
        if (word == skipped)
            return true;
    }
    return false;
}

// Control words that stand for one character of text.
uint32_t CharacterOfWord(std::string_view word)
{
    struct Named {
        std::string_view word;
        uint32_t codePoint;
    };
    static constexpr Named characters[] = { { "lquote", 0x2018 }, { "rquote", 0x2019 },
        { "ldblquote", 0x201C }, { "rdblquote", 0x201D }, { "bullet", 0x2022 }, { "endash", 0x2013 },
        { "emdash", 0x2014 }, { "enspace", 0x2002 }, { "emspace", 0x2003 }, { "qmspace", 0x2005 } };
    for (const Named& named : characters) {
        if (word == named.word)
            return named.codePoint;
    }
    // Zero can mean "no such word" because no entry has that code point; Word tests for it.
    return 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Deencapsulator {
public:
    // With `asText`, any document's text is what comes out, read to its
    // end whatever it wraps.
    Deencapsulator(const char* document, std::size_t documentSize, std::string* output, bool asText = false)
        : rtf(document)
        , size(documentSize)
        , out(output)
        , plainText(asText)
    {
    }

    // Reads the header, then (with an output) the whole document.
    RtfWrapped Run();
    // Where reading stopped, and whether the header had ended there.
    std::size_t Position() const { return pos; }
    bool HeaderEnded() const { return !inHeader; }
    // Whether what comes out is HTML markup, as bytes of the document's code page.
    bool EmitsHtml() const { return wrapped == RtfWrapped::Html && !plainText; }

private:
    struct ControlWord {
        std::string_view word;
        bool hasParameter = false;
        int32_t parameter = 0;
    };

    bool ReadControlWord(ControlWord& control);
    void ControlSymbol(char symbol);
    void OpenGroup();
    void CloseGroup();
    void Word(const ControlWord& control);
    bool DestinationWord(const ControlWord& control);

    void EndHeader();
    bool Emits();
    bool TakeFallback();
    void EmitByte(uint8_t byte);
    void EmitCharacter(uint32_t codePoint);
    void EmitUnicodeParameter(int32_t parameter);
    void EmitAscii(const char* text);
    void FlushBytes();

    // Needs an open group. Run starts at a brace and stops when the last group closes, so the word
    // handlers have one.
    GroupState& State() { return groups.back(); }

    const char* rtf;
    std::size_t size;
    std::size_t pos = 0;
    std::string* out;
    bool plainText;

    // Changes only while inHeader is set, so EmitsHtml gives one steady answer once content is
    // being written.
    RtfWrapped wrapped = RtfWrapped::Nothing;
    bool inHeader = true;
    uint32_t codePage = DefaultCodePage;

    std::vector<GroupState> groups;
    // Counts the open groups that were not pushed, so that their closing braces do not pop a kept
    // group.
    std::size_t groupsBeyondDepth = 0;
    bool atGroupStart = false;
    bool ignorableGroup = false; // the group began with \*
    int32_t fallbackLeft = 0;
    uint32_t highSurrogate = 0;

    std::string bytes; // 8-bit text waiting for conversion (text only)
    std::string converted;
};

// Expects pos just after the backslash. Answers false with pos unmoved when no letter follows,
// which tells Run to read a control symbol instead.
bool Deencapsulator::ReadControlWord(ControlWord& control)
{
    std::size_t start = pos;
    while (pos < size && IsLetter(rtf[pos]))
        ++pos;
    std::size_t letters = pos - start;
    if (letters == 0)
        return false;
    control.word
        = std::string_view(rtf + start, letters < MaxControlWordLetters ? letters : MaxControlWordLetters);
    control.hasParameter = false;
    control.parameter = 0;
    bool negative = pos < size && rtf[pos] == '-';
    if (negative)
        ++pos;
    int64_t value = 0;
    std::size_t digits = 0;
    while (pos < size && rtf[pos] >= '0' && rtf[pos] <= '9') {
        // Digits past the tenth are passed over but not added. Ten digits fit in 64 bits, and the
        // result is then clamped: 9999999999 becomes INT32_MAX.
        if (digits++ < MaxParameterDigits)
            value = value * 10 + (rtf[pos] - '0');
        ++pos;
    }
    if (digits) {
        control.hasParameter = true;
        value = negative ? -value : value;
        control.parameter = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    }
    // One space ends the control word and belongs to it; a second space is text.
    if (pos < size && rtf[pos] == ' ')
        ++pos;
    return true;
}

// The header ends where the document's content begins: the first text,
// escape or character word outside the destinations it skips.
void Deencapsulator::EndHeader()
{
    if (inHeader && !groups.empty() && !groupsBeyondDepth && State().destination != Destination::Skipped)
        inHeader = false;
}

bool Deencapsulator::Emits()
{
    // Must come before the test of `out`: a pass without an output still needs the header to end
    // here, or it would read the whole document.
    EndHeader();
    if (!out || inHeader || groupsBeyondDepth || groups.empty())
        return false;
    const GroupState& state = groups.back();
    if (state.htmlRtf || state.destination == Destination::Skipped)
        return false;
    return state.destination == Destination::Text || EmitsHtml();
}

// A character that follows \uN as its stand-in for older readers is dropped.
bool Deencapsulator::TakeFallback()
{
    if (fallbackLeft <= 0)
        return false;
    --fallbackLeft;
    return true;
}

// Converts the gathered bytes as one run, so a character written as several \'hh escapes is not
// split. It must run before anything is appended to `out` directly, to keep the order, and before
// the code page changes. In HTML output `bytes` stays empty and this does nothing.
void Deencapsulator::FlushBytes()
{
    if (bytes.empty())
        return;
    NameFromCodePage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), codePage, converted);
    out->append(converted);
    bytes.clear();
}

void Deencapsulator::EmitByte(uint8_t byte)
{
    if (TakeFallback() || !Emits() || byte == 0)
        return;
    if (EmitsHtml())
        *out += char(byte);
    else
        bytes += char(byte);
}

void Deencapsulator::EmitCharacter(uint32_t codePoint)
{
    if (!Emits() || codePoint == 0)
        return;
    if (EmitsHtml()) {
        // For example, \_ gives U+2011, which becomes &#8209; where the code page has no such
        // character.
        if (!AppendInCodePage(codePoint, codePage, *out))
            *out += "&#" + std::to_string(codePoint) + ";";
        return;
    }
    FlushBytes();
    char utf8[4];
    std::size_t length = Utf8Encode(codePoint, utf8);
    if (length == 0)
        length = Utf8Encode(ReplacementCharacter, utf8);
    out->append(utf8, length);
}

void Deencapsulator::EmitAscii(const char* text)
{
    if (TakeFallback() || !Emits())
        return;
    FlushBytes();
    *out += text;
}

// \uN: a UTF-16 unit as a signed 16-bit number; pairs make one character.
void Deencapsulator::EmitUnicodeParameter(int32_t parameter)
{
    uint32_t unit = uint32_t(parameter < 0 ? int64_t(parameter) + UnicodeParameterWrap : parameter);
    fallbackLeft = 0;
    if (unit >= 0xD800 && unit < 0xDC00) {
        if (highSurrogate)
            EmitCharacter(ReplacementCharacter);
        highSurrogate = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
        EmitCharacter(highSurrogate ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00)
                                    : ReplacementCharacter);
        highSurrogate = 0;
    } else {
        if (highSurrogate)
            EmitCharacter(ReplacementCharacter);
        highSurrogate = 0;
        EmitCharacter(unit);
    }
    fallbackLeft = State().fallbackCharacters;
}

void Deencapsulator::OpenGroup()
{
    fallbackLeft = 0;
    if (groups.size() >= MaxGroupDepth) {
        // Nothing is pushed here, and Emits gives out no text while this count is above zero.
        ++groupsBeyondDepth;
        return;
    }
    GroupState inherited = groups.empty() ? GroupState {} : groups.back();
    groups.push_back(inherited);
    atGroupStart = true;
    ignorableGroup = false;
}

void Deencapsulator::CloseGroup()
{
    fallbackLeft = 0;
    atGroupStart = false;
    if (groupsBeyondDepth) {
        --groupsBeyondDepth;
        return;
    }
    if (!groups.empty())
        groups.pop_back();
}

// The first word of a group may make it a destination; answers whether it
// did (the word is then used up).
bool Deencapsulator::DestinationWord(const ControlWord& control)
{
    // Both flags are cleared before the word is judged, since they hold for the first word of the
    // group only.
    bool ignorable = ignorableGroup;
    atGroupStart = false;
    ignorableGroup = false;
    if (control.word == "htmltag" && ignorable && EmitsHtml()) {
        State().destination = Destination::HtmlTag;
        // The markup group is itself content, so the header ends here even if the group turns out
        // empty.
        inHeader = false;
        return true;
    }
    if (ignorable || IsSkippedDestination(control.word)) {
        State().destination = Destination::Skipped;
        return true;
    }
    return false;
}

void Deencapsulator::Word(const ControlWord& control)
{
    if (atGroupStart && DestinationWord(control))
        return;
    std::string_view word = control.word;
    if (word == "htmlrtf") {
        // \htmlrtf and \htmlrtf1 switch the region on, \htmlrtf0 off. As part of the group state
        // it also ends with the group.
        State().htmlRtf = !control.hasParameter || control.parameter != 0;
        return;
    }
    if (word == "bin") {
        // Binary data: skipped whole, whatever bytes it holds.
        std::size_t count = control.parameter > 0 ? std::size_t(control.parameter) : 0;
        // The count comes from the document, so it is limited to the bytes left and pos cannot
        // pass size.
        pos += count < size - pos ? count : size - pos;
        return;
    }
    // Once content has begun these words no longer count, so text further on cannot change the
    // kind of output midway.
    if (inHeader) {
        if (word == "fromhtml" && control.hasParameter && control.parameter == 1)
            wrapped = RtfWrapped::Html;
        else if (word == "fromtext")
            wrapped = RtfWrapped::Text;
    }
    if (word == "ansicpg" && control.parameter > 0) {
        // Bytes gathered so far were written in the earlier code page and must be converted with
        // it.
        FlushBytes();
        codePage = uint32_t(control.parameter);
    } else if (word == "uc") {
        int32_t count = control.parameter;
        State().fallbackCharacters = count < 0 ? 0
            : count > MaxFallbackCharacters    ? MaxFallbackCharacters
                                               : count;
    } else if (word == "u" && control.hasParameter) {
        EmitUnicodeParameter(control.parameter);
    } else if (word == "par" || word == "line") {
        EmitAscii("\r\n");
    } else if (word == "tab") {
        EmitAscii("\t");
    } else if (uint32_t codePoint = CharacterOfWord(word)) {
        if (!TakeFallback())
            EmitCharacter(codePoint);
    } else {
        TakeFallback();
    }
}

void Deencapsulator::ControlSymbol(char symbol)
{
    if (atGroupStart && symbol == '*') {
        ignorableGroup = true;
        return;
    }
    atGroupStart = false;
    switch (symbol) {
    case '\'': {
        int high = pos < size ? HexValue(rtf[pos]) : -1;
        int low = pos + 1 < size ? HexValue(rtf[pos + 1]) : -1;
        // Without two hex digits only the \' is used up; what follows is read on as ordinary
        // input.
        if (high < 0 || low < 0)
            return;
        pos += 2;
        // \'e9 gives 14 * 16 + 9 = 233, a byte in the document's code page and not yet a
        // character.
        EmitByte(uint8_t(high * 16 + low));
        return;
    }
    case '\\':
    case '{':
    case '}':
        EmitByte(uint8_t(symbol));
        return;
    case '\r':
    case '\n':
        EmitAscii("\r\n");
        return;
    case '~':
        if (!TakeFallback())
            EmitCharacter(0x00A0);
        return;
    case '_':
        if (!TakeFallback())
            EmitCharacter(0x2011);
        return;
    default:
        TakeFallback(); // \- and the like show nothing
        return;
    }
}

RtfWrapped Deencapsulator::Run()
{
    while (pos < size && (rtf[pos] == ' ' || rtf[pos] == '\r' || rtf[pos] == '\n' || rtf[pos] == '\t'))
        ++pos;
    // Only looks ahead: pos stays on the brace, so the loop opens the outermost group itself and
    // reads \rtf as its first word.
    if (size - pos < 5 || std::memcmp(rtf + pos, "{\\rtf", 5) != 0)
        return RtfWrapped::Nothing;
    while (pos < size) {
        char c = rtf[pos++];
        if (c == '{') {
            OpenGroup();
        } else if (c == '}') {
            CloseGroup();
            if (groups.empty())
                break; // the document's group is closed: nothing after it counts
        } else if (c == '\\') {
            ControlWord control;
            if (ReadControlWord(control))
                Word(control);
            else if (pos < size)
                ControlSymbol(rtf[pos++]);
        } else if (c == '\r' || c == '\n') {
            // Bare line breaks only lay out the RTF source. They are not text and leave
            // atGroupStart as it was.
            continue;
        } else {
            atGroupStart = false;
            EmitByte(uint8_t(c));
        }
        if (!inHeader && ((wrapped == RtfWrapped::Nothing && !plainText) || !out))
            break;
    }
    if (!out)
        return wrapped;
    // The character that ended the header may already be in `out` when the document turns out to
    // wrap nothing, so it is cleared.
    if ((wrapped == RtfWrapped::Nothing && !plainText) || inHeader) {
        out->clear();
        return wrapped;
    }
    FlushBytes();
    return wrapped;
}

} // namespace

RtfWrapped RtfWrapsWhat(const char* rtf, std::size_t size)
{
    return Deencapsulator(rtf, size, nullptr).Run();
}

// With 4096 bytes, a header that ended at 4032 is decided and one at 4033 is not. Input that is
// not RTF never ends a header, so it gives false with `wrapped` set to Nothing.
bool RtfWrapsDecided(const char* rtf, std::size_t size, RtfWrapped& wrapped)
{
    // No word or escape the header ends at is this long: one that ends
    // this far before the end was not cut short.
    constexpr std::size_t LongestToken = 64;
    Deencapsulator header(rtf, size, nullptr);
    wrapped = header.Run();
    return header.HeaderEnded() && header.Position() + LongestToken <= size;
}

RtfWrapped DeencapsulateRtf(const char* rtf, std::size_t size, std::string& out)
{
    // Run appends, and returns before touching the output when the input is not RTF, so old
    // contents must go first.
    out.clear();
    RtfWrapped wrapped = Deencapsulator(rtf, size, &out).Run();
    if (wrapped == RtfWrapped::Nothing)
        out.clear();
    return wrapped;
}

std::string RtfDocumentText(const char* rtf, std::size_t size)
{
    std::string out;
    // The answer is dropped because text is wanted whatever the document wraps. In this mode
    // htmltag groups are skipped and the result is UTF-8.
    Deencapsulator(rtf, size, &out, true).Run();
    return out;
}
