/*
 * Builds the mail messages the Postfix tests send, and the TNEF stream some of them carry, as
 * plain strings. ReportStream packs the PDF text and the notes into a stream, which
 * OutlookTnefMessage encodes in base64 and sets between MIME boundaries under the shared header
 * fields. The contents depend only on the arguments, so a test can call the same function again to
 * get the expected attachment. WithLfLineEnds turns a sent message into the form in which it is
 * compared with a received one.
 */
#include "tests/postfix/mail_fixtures.h"

#include "tests/support/tnef_writer.h"

namespace {

// Base64 has no hyphen, so the encoded stream can't contain this delimiter by chance.
const char Boundary[] = "----=_NextPart_000_0012_01DA3F2B.5C6E7A80";

// Turns each three bytes into four characters, so 57 bytes fill a line of 76. 58 bytes give one
// full line and a second line of four characters.
std::string Base64Lines(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the other
        // bits of the group.
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= uint8_t(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        // Missing bytes become padding: the single byte "M" gives "TQ==".
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        // Outlook wraps base64 at 76 characters.
        if ((column += 4) == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    // Ends a partly filled last line. After an exact multiple of 57 bytes the line end is already
    // there, and empty input stays empty.
    if (column)
        out += "\r\n";
    return out;
}

// Leaves the header open, without its closing blank line, so that callers can add their MIME
// fields. The Message-ID is derived from the subject.
std::string CommonHeader(const std::string& subject)
{
    return "From: \"Ann Example\" <ann@example.org>\r\n"
           "To: <bob@example.com>\r\n"
           "Subject: "
        + subject
        + "\r\n"
          "Date: Mon, 4 Jan 2027 09:30:00 +0100\r\n"
          "Message-ID: <000001da3f2b$5c6e7a80$"
        + std::to_string(std::hash<std::string> {}(subject) % 1000000) + "@example.org>\r\n";
}

} // namespace

const char ReportNotes[] = "Figures for the third quarter.\r\nSee the report.\r\n";

std::string ReportPdf(std::size_t padding)
{
    std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n";
    // The filler runs through A to Z and starts over, so it adds length but no line ends.
    for (std::size_t i = 0; i < padding; ++i)
        pdf += char('A' + i % 26);
    return pdf + "\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

std::string ReportStream(std::size_t padding)
{
    TnefWriter writer;
    writer.MessageHeader().File("report.pdf", ReportPdf(padding)).File("notes.txt", ReportNotes);
    return writer.Bytes();
}

std::string OutlookTnefMessage(const std::string& subject, const std::string& text, const std::string& tnef)
{
    std::string b = Boundary;
    return CommonHeader(subject)
        + "MIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed;\r\n\tboundary=\""
        + b
        + "\"\r\n"
          "X-Mailer: Microsoft Office Outlook 12.0\r\n"
          "\r\n"
          "This is a multi-part message in MIME format.\r\n"
          "\r\n--"
        + b
        + "\r\n"
          "Content-Type: text/plain;\r\n\tcharset=\"us-ascii\"\r\n"
          "Content-Transfer-Encoding: 7bit\r\n"
          "\r\n"
        + text
        + "\r\n"
          "\r\n--"
        + b
        + "\r\n"
          "Content-Type: application/ms-tnef;\r\n\tname=\"winmail.dat\"\r\n"
          "Content-Transfer-Encoding: base64\r\n"
          "Content-Disposition: attachment;\r\n\tfilename=\"winmail.dat\"\r\n"
          "\r\n"
        + Base64Lines(tnef) + "\r\n--" + b + "--\r\n";
}

std::string PlainMessage(const std::string& subject, const std::string& text)
{
    return CommonHeader(subject)
        + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\n" + text + "\r\n";
}

std::string WithLfLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Drops a CR only when an LF follows it, so "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}
