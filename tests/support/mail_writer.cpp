#include "tests/support/mail_writer.h"

#include <cstdint>

namespace {

constexpr std::size_t Base64LineCharacters = 76;
constexpr const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string Base64Lines(const std::string& bytes, const std::string& newline)
{
    std::string lines;
    lines.reserve(bytes.size() / 3 * 4 * (Base64LineCharacters + newline.size()) / Base64LineCharacters + 8);
    std::size_t onLine = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        uint32_t group = uint32_t(uint8_t(bytes[at])) << 16;
        if (left > 1)
            group |= uint32_t(uint8_t(bytes[at + 1])) << 8;
        if (left > 2)
            group |= uint8_t(bytes[at + 2]);
        lines += Alphabet[(group >> 18) & 63];
        lines += Alphabet[(group >> 12) & 63];
        lines += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
        lines += left > 2 ? Alphabet[group & 63] : '=';
        onLine += 4;
        if (onLine == Base64LineCharacters) {
            lines += newline;
            onLine = 0;
        }
    }
    if (onLine > 0)
        lines += newline;
    return lines;
}

std::string OutlookMessage(const std::string& stream)
{
    return "From: Ann Smith <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Figures\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"_000_b_\"\r\n\r\n"
           "--_000_b_\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\nHello Bob.\r\n\r\n"
           "--_000_b_\r\nContent-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
        + Base64Lines(stream) + "\r\n--_000_b_--\r\n";
}
