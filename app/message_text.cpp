/*
 * Turns a message's body, date and addresses into plain text. MessageBodyText picks one body in a
 * fixed order and hands HTML to HtmlText, which scans the markup once without building a tree and
 * feeds characters and breaks to a TextOut. White space is decided in TextOut, so the scanner only
 * reports where lines and blocks end. LocalTimeText and AddressListText stand on their own.
 */
#include "app/message_text.h"

#include "foundation/utf8.h"
#include "tnef/rtf_deencapsulate.h"
#include "tnef/tnef_names.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// Entries here and in BlockElements must be lower case, as they are compared with the lowered
// names from TagName.
constexpr std::string_view SkippedElements[] = { "head", "style", "script", "title" };
constexpr std::string_view BlockElements[]
    = { "p", "div", "tr", "li", "h1", "h2", "h3", "h4", "h5", "h6", "table", "ul", "ol", "blockquote", "pre",
          "hr", "dt", "dd", "address", "section", "article", "header", "footer" };
constexpr uint32_t ReplacementCharacter = 0xFFFD;

struct NamedReference {
    std::string_view name;
    uint32_t codePoint;
};

constexpr NamedReference NamedReferences[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' },
    { "apos", '\'' }, { "nbsp", 0xA0 }, { "copy", 0xA9 }, { "reg", 0xAE }, { "euro", 0x20AC },
    { "hellip", 0x2026 }, { "mdash", 0x2014 }, { "ndash", 0x2013 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 },
    { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "bull", 0x2022 }, { "middot", 0xB7 }, { "shy", 0xAD } };

bool IsOneOf(std::string_view name, const std::string_view* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == name)
            return true;
    }
    return false;
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    // The cast matters: std::tolower is undefined for a negative char other than EOF, and bytes
    // above 0x7F are negative where char is signed.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void AppendCharacter(std::string& out, uint32_t codePoint)
{
    char utf8[4];
    std::size_t length = Utf8Encode(codePoint, utf8);
    if (length == 0)
        length = Utf8Encode(ReplacementCharacter, utf8);
    out.append(utf8, length);
}

// The character a reference names (after its "&", up to its ";"), or 0.
uint32_t ReferencedCharacter(std::string_view reference)
{
    if (reference.size() >= 2 && reference[0] == '#') {
        const bool hex = reference[1] == 'x' || reference[1] == 'X';
        const std::string digits(reference.substr(hex ? 2 : 1));
        // Eight digits, even hexadecimal ones, fit an unsigned long of 32 bits, so strtoul cannot
        // overflow. For "#x20AC" the digits are "20AC" and the value is 8364.
        if (digits.empty() || digits.size() > 8)
            return 0;
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The whole string must be digits, so "#12z" gives 0. As 0 also means no match, "&#0;" is
        // left in the text as typed.
        return *end == '\0' && value > 0 && value <= 0x10FFFF ? uint32_t(value) : 0;
    }
    // Compared with case, so "lt" is found and "LT" is not.
    for (const NamedReference& named : NamedReferences) {
        if (named.name == reference)
            return named.codePoint;
    }
    return 0;
}

// Builds the text: white space folded, line breaks where blocks meet.
class TextOut {
public:
    void Text(char c, bool preformatted)
    {
        if (!preformatted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            // White space is only noted here and written by the next character, which folds a run
            // of it into one space. At the start of the text or of a line it is dropped.
            pendingSpace = !out.empty() && out.back() != '\n';
            return;
        }
        // Leaves one line break of each CR LF pair in preformatted text.
        if (preformatted && c == '\r')
            return;
        FlushSpace();
        out += c;
    }
    void Character(uint32_t codePoint)
    {
        FlushSpace();
        // A no-break space is written at once as a plain one and not folded, so "&nbsp;&nbsp;"
        // keeps both spaces.
        AppendCharacter(out, codePoint == 0xA0 ? ' ' : codePoint);
    }
    void LineBreak()
    {
        pendingSpace = false;
        out += '\n';
    }
    // A block starts or ends: a line of its own, one empty line at most.
    void BlockBreak()
    {
        pendingSpace = false;
        if (out.empty() || EndsWith("\n\n"))
            return;
        // Only a line still open is ended. For "a</p><p>b" the closing tag adds the line break and
        // the opening one finds it there, giving two adjacent lines.
        out += out.back() == '\n' ? "" : "\n";
    }
    std::string Finish()
    {
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }

private:
    bool EndsWith(std::string_view end) const
    {
        return out.size() >= end.size() && std::string_view(out).substr(out.size() - end.size()) == end;
    }
    void FlushSpace()
    {
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
    }

    std::string out;
    bool pendingSpace = false;
};

// The element a tag names, lowered, and whether it closes one.
std::string TagName(std::string_view tag, bool& closing)
{
    std::size_t at = 0;
    closing = at < tag.size() && tag[at] == '/';
    if (closing)
        ++at;
    // The name stops at the first byte that is neither a letter, a digit nor "!": "/P class=x"
    // gives "p" with closing set, and "br/" gives "br".
    std::size_t end = at;
    while (end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[end])) || tag[end] == '!'))
        ++end;
    return Lowered(tag.substr(at, end - at));
}

// The code page an RTF document's header names (\ansicpg), else the one
// RTF readers assume.
uint32_t RtfCodePage(const std::string& rtf)
{
    constexpr std::size_t HeaderReach = 512;
    constexpr uint32_t AssumedCodePage = 1252;
    // Searched only near the start, so the same word deep in the body is not taken for the
    // header's.
    const std::size_t at = rtf.substr(0, HeaderReach).find("\\ansicpg");
    if (at == std::string::npos)
        return AssumedCodePage;
    // 8 is the length of "\ansicpg". strtoul stops at the first non-digit, so "\ansicpg1251\deff0"
    // gives 1251; a missing number gives 0 and so the assumed page.
    const unsigned long codePage = std::strtoul(rtf.c_str() + at + 8, nullptr, 10);
    return codePage > 0 && codePage <= 65535 ? uint32_t(codePage) : AssumedCodePage;
}

} // namespace

std::string HtmlText(const std::string& html, std::optional<uint32_t> codePage)
{
    std::string source;
    // Without a code page the bytes are used as they stand.
    if (codePage)
        NameFromCodePage(reinterpret_cast<const uint8_t*>(html.data()), html.size(), *codePage, source);
    else
        source = html;
    const std::string_view text(source);
    TextOut out;
    std::string skippedUntil; // the closing tag that ends a skipped element
    int preformatted = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        // Tested before tags, because a comment may hold ">" characters that would end a tag
        // early, and inside skipped elements too. A comment never closed swallows the rest.
        if (text.substr(at, 4) == "<!--") {
            const std::size_t end = text.find("-->", at + 4);
            at = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        if (c == '<') {
            const std::size_t end = text.find('>', at + 1);
            // An unfinished tag ends the scan; the text gathered before it is kept.
            if (end == std::string_view::npos)
                break;
            bool closing = false;
            const std::string name = TagName(text.substr(at + 1, end - at - 1), closing);
            at = end + 1;
            // Inside a skipped element every tag but its own closing one is passed over, so markup
            // in a script adds nothing. If that closing tag never comes, the rest of the text
            // stays hidden.
            if (!skippedUntil.empty()) {
                if (closing && name == skippedUntil)
                    skippedUntil.clear();
                continue;
            }
            if (!closing && IsOneOf(name, SkippedElements, std::size(SkippedElements))) {
                skippedUntil = name;
                continue;
            }
            if (name == "br")
                out.LineBreak();
            else if (IsOneOf(name, BlockElements, std::size(BlockElements)))
                out.BlockBreak();
            // The count allows nested elements. Holding it at 0 keeps a stray closing tag from
            // cancelling the next opening one.
            if (name == "pre")
                preformatted = std::max(0, preformatted + (closing ? -1 : 1));
            else if ((name == "td" || name == "th") && !closing)
                out.Text(' ', false);
            continue;
        }
        if (!skippedUntil.empty()) {
            ++at;
            continue;
        }
        if (c == '&') {
            const std::size_t end = text.find(';', at + 1);
            // Keeps a bare "&" from pairing with a distant ";". Up to nine characters may lie
            // between them, enough for "#x10FFFF". A reference that is not recognised falls
            // through and appears as typed.
            if (end != std::string_view::npos && end - at <= 10) {
                if (const uint32_t codePoint = ReferencedCharacter(text.substr(at + 1, end - at - 1))) {
                    out.Character(codePoint);
                    at = end + 1;
                    continue;
                }
            }
        }
        // Going byte by byte does not split UTF-8 characters: the bytes of a longer one are all
        // 0x80 or above, so none passes for white space or markup.
        out.Text(c, preformatted > 0);
        ++at;
    }
    return out.Finish();
}

std::optional<std::string> MessageBodyText(const TnefMessage& message)
{
    std::string body;
    if (GetMessageBody(message, MessageBody::Text, body))
        return body;
    // Stored HTML is handled before GetMessageBody is asked for HTML, because the two need
    // different code pages. With it ruled out, HTML found next comes from the RTF body, which is
    // why rtfBody is dereferenced there without a test.
    if (message.htmlBody)
        return HtmlText(*message.htmlBody, message.internetCodePage);
    // HTML wrapped in the RTF body comes in the RTF's own code page.
    if (GetMessageBody(message, MessageBody::Html, body))
        return HtmlText(body, RtfCodePage(*message.rtfBody));
    if (message.rtfBody)
        return RtfDocumentText(message.rtfBody->data(), message.rtfBody->size());
    // No body at all, as distinct from a body that is empty.
    return std::nullopt;
}

std::string LocalTimeText(std::optional<int64_t> secondsSince1970)
{
    static constexpr const char* Days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* Months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (!secondsSince1970)
        return std::string();
    const std::time_t seconds = std::time_t(*secondsSince1970);
    std::tm local {};
    // The range tests guard the indexes into Days and Months. Those fixed tables keep the text the
    // same in every locale, as in "Tue, 22 Dec 2026 10:22".
    if (!localtime_r(&seconds, &local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0
        || local.tm_mon > 11)
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d", Days[local.tm_wday], local.tm_mday,
        Months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text;
}

std::string AddressListText(const std::vector<MailAddress>& addresses)
{
    std::string out;
    for (const MailAddress& address : addresses) {
        std::string one = address.name;
        if (!address.address.empty())
            one = one.empty() ? address.address : one + " <" + address.address + ">";
        // Skipped before the separator is added, so an entry with neither name nor address leaves
        // no stray comma.
        if (one.empty())
            continue;
        out += (out.empty() ? "" : ", ") + one;
    }
    return out;
}
