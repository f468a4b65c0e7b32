/*
 * Builds mail messages around a byte stream as strings, from the inside out. The encoders turn
 * bytes into body text, the part builders pair that body with matching headers in a MailEntity,
 * and Multipart joins entities into one that can itself be nested. MailMessage puts the top-level
 * headers in front, and Mbox packs finished messages into one mailbox text. An entity's headers
 * end in a line break but lack the blank line after them; Multipart and MailMessage add it when
 * they join headers to body.
 */
#include "tests/support/mail_writer.h"

#include <cstdint>

namespace {

constexpr std::size_t Base64LineChars = 76;
constexpr std::size_t QuotedLineChars = 75; // and the "=" of a soft break
constexpr std::size_t UuLineBytes = 45;
constexpr const char* Crlf = "\r\n";
const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char HexDigits[] = "0123456789ABCDEF";
constexpr const char* MboxFromLine = "From outlook@example.com Thu Mar  5 09:15:00 2026\n";

// Encodes without line breaks; Base64Lines does the splitting. A last group of n bytes gives n + 1
// letters and then "=" up to four: the single byte "A" (0x41) becomes the group 0x410000 and so
// "QQ==".
std::string Base64(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        // Bytes past the end count as zero. The uint8_t cast keeps a byte above 0x7F from being
        // sign-extended over those already shifted in.
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? uint8_t(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? Base64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// Takes 0 to 63. Zero becomes a backquote instead of a space, so no encoded line holds or ends in
// a space; 45, a full line's length, becomes "M".
char UuChar(unsigned value) { return value == 0 ? '`' : char(' ' + value); }

std::string EncodingName(MailEncoding encoding)
{
    switch (encoding) {
    case MailEncoding::Base64:
        return "base64";
    case MailEncoding::QuotedPrintable:
        return "quoted-printable";
    case MailEncoding::Uuencode:
        return "x-uuencode";
    case MailEncoding::Binary:
        return "binary";
    }
    return "";
}

std::string Encoded(const std::string& name, const std::string& bytes, MailEncoding encoding)
{
    switch (encoding) {
    case MailEncoding::Base64:
        return Base64Lines(bytes);
    case MailEncoding::QuotedPrintable:
        return QuotedPrintable(bytes);
    case MailEncoding::Uuencode:
        return Uuencoded(name.empty() ? "winmail.dat" : name, bytes);
    case MailEncoding::Binary:
        // The added line break lets a following boundary start on its own line. In MIME it belongs
        // to the boundary, so the part's content is still exactly these bytes.
        return bytes + Crlf;
    }
    return bytes;
}

// Whether the line, after its ">"s, begins "From ".
bool IsFromLine(const std::string& line)
{
    const std::size_t start = line.find_first_not_of('>');
    // An empty line or one of only ">"s gives npos, which must be ruled out first: compare throws
    // when its start is past the end.
    return start != std::string::npos && line.compare(start, 5, "From ") == 0;
}

} // namespace

std::string Base64Lines(const std::string& bytes, const std::string& newline)
{
    const std::string text = Base64(bytes);
    std::string out;
    // 76 is a multiple of four, so no group is split across lines. 58 bytes give 80 characters, in
    // lines of 76 and 4; empty input gives no line at all.
    for (std::size_t i = 0; i < text.size(); i += Base64LineChars)
        out += text.substr(i, Base64LineChars) + newline;
    return out;
}

std::string QuotedPrintable(const std::string& bytes)
{
    std::string out;
    std::size_t column = 0;
    for (unsigned char byte : bytes) {
        std::string piece(1, char(byte));
        // Spaces, CR and LF are escaped too, so line breaks in the data survive as =0D=0A and the
        // only real ones are the soft breaks and the final one.
        if (byte < 33 || byte > 126 || byte == '=')
            piece = std::string("=") + HexDigits[byte >> 4] + HexDigits[byte & 0xF];
        // Breaking before the piece keeps an escape whole: at column 73 a three-character escape
        // would reach 76, so it moves to the next line.
        if (column + piece.size() > QuotedLineChars) {
            out += std::string("=") + Crlf;
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out + Crlf;
}

std::string Uuencoded(const std::string& name, const std::string& bytes)
{
    std::string out = "begin 644 " + name + Crlf;
    for (std::size_t i = 0; i < bytes.size(); i += UuLineBytes) {
        const std::string line = bytes.substr(i, UuLineBytes);
        // The length character counts real bytes only, so a decoder can drop the zeros that pad
        // the last group: the single byte "A" becomes "!00``".
        out += UuChar(unsigned(line.size()));
        for (std::size_t k = 0; k < line.size(); k += 3) {
            uint32_t group = 0;
            for (std::size_t j = 0; j < 3; ++j)
                group = group << 8 | (k + j < line.size() ? uint8_t(line[k + j]) : 0);
            for (int j = 0; j < 4; ++j)
                out += UuChar((group >> (18 - 6 * j)) & 0x3F);
        }
        out += Crlf;
    }
    // A line of length zero ends the data, also when there were no bytes.
    return out + "`" + Crlf + "end" + Crlf;
}

// An empty name leaves out the name parameter, the description and the disposition. A given name
// goes between quotes unescaped, so it must hold no quote or line break.
MailEntity TnefPart(
    const std::string& stream, const std::string& name, const std::string& type, MailEncoding encoding)
{
    MailEntity part;
    part.headers = "Content-Type: " + type + (name.empty() ? "" : "; name=\"" + name + "\"") + Crlf;
    if (!name.empty())
        part.headers += "Content-Description: " + name + Crlf + "Content-Disposition: attachment; filename=\""
            + name + "\"" + Crlf;
    part.headers += "Content-Transfer-Encoding: " + EncodingName(encoding) + Crlf;
    part.body = Encoded(name, stream, encoding);
    return part;
}

// The text is not encoded here although the header says quoted-printable, so it must already be
// valid in that form, with "=" escaped.
MailEntity TextPart(const std::string& text)
{
    return { std::string("Content-Type: text/plain; charset=\"us-ascii\"") + Crlf
            + "Content-Transfer-Encoding: quoted-printable" + Crlf,
        text + Crlf };
}

MailEntity Multipart(
    const std::string& subtype, const std::string& boundary, const std::vector<MailEntity>& parts)
{
    MailEntity multipart;
    multipart.headers
        = "Content-Type: multipart/" + subtype + ";" + Crlf + "\tboundary=\"" + boundary + "\"" + Crlf;
    // Nothing is put between a body and the next boundary, so a body must end in a line break, and
    // no line in it may begin with the boundary.
    for (const MailEntity& part : parts)
        multipart.body += "--" + boundary + Crlf + part.headers + Crlf + part.body;
    multipart.body += "--" + boundary + "--" + Crlf;
    return multipart;
}

MailEntity MessagePart(const std::string& message)
{
    return { std::string("Content-Type: message/rfc822") + Crlf + "Content-Disposition: attachment" + Crlf,
        message };
}

// The Message-ID begins with the subject's length, which keeps the output repeatable, but subjects
// of equal length share an ID.
std::string MailMessage(const std::string& subject, const MailEntity& entity)
{
    return std::string("From: Ann Smith <ann@example.com>") + Crlf + "To: Bob Jones <bob@example.org>" + Crlf
        + "Subject: " + subject + Crlf + "Date: Thu, 5 Mar 2026 09:15:00 +0000" + Crlf + "Message-ID: <"
        + std::to_string(subject.size()) + ".outlook@example.com>" + Crlf + "X-MS-Has-Attach: yes" + Crlf
        + "X-MS-TNEF-Correlator: <00000000AB@example.com>" + Crlf + "MIME-Version: 1.0" + Crlf
        + entity.headers + Crlf + entity.body;
}

std::string OutlookMessage(const std::string& subject, const std::string& stream)
{
    return MailMessage(subject,
        Multipart("mixed", "_000_outlook_", { TextPart("See the attached report."), TnefPart(stream) }));
}

std::string Mbox(const std::vector<std::string>& messages)
{
    std::string out;
    for (const std::string& message : messages) {
        out += MboxFromLine;
        std::size_t start = 0;
        while (start < message.size()) {
            std::size_t end = message.find('\n', start);
            if (end == std::string::npos)
                end = message.size();
            std::string line = message.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Lines already quoted get one more ">", so ">From " becomes ">>From " and removing
            // one ">" restores either form.
            out += (IsFromLine(line) ? ">" : "") + line + "\n";
            start = end + 1;
        }
        out += "\n";
    }
    return out;
}
