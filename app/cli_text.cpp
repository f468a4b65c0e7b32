/*
 * Rewrites untrusted text character by character so that it can go into terminal lines, summaries
 * and JSON. EachCharacter decodes the text and hands each character, with its original bytes, to a
 * callback; JsonString, Escaped and ShownField differ only in that callback. The line and JSON
 * builders put their results together from these three. Output carries the first write error from
 * Write to Finish, so Finish has to come last.
 */
#include "app/cli_text.h"

#include "foundation/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool IsAsciiControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A byte of 0x80 or more taken alone does not start a UTF-8 sequence.
bool IsStrayByte(const Utf8Char& character) { return character.length == 1 && character.codePoint >= 0x80; }

void AppendHex(std::string& out, const char* format, uint32_t value)
{
    char code[16];
    std::snprintf(code, sizeof code, format, static_cast<unsigned>(value));
    out += code;
}

// The characters of `text` in turn: how each is written is up to `write`,
// which gets the character and its bytes.
template <typename Write> std::string EachCharacter(const std::string& text, Write write)
{
    std::string out;
    out.reserve(text.size());
    // The step is the decoded length, not 1, so a sequence is never split; the loop ends only
    // because that length is at least 1.
    for (std::size_t at = 0; at < text.size();) {
        Utf8Char character = Utf8Decode(text.data(), text.size(), at);
        write(out, character, text.data() + at);
        at += character.length;
    }
    return out;
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    out += EachCharacter(text, [](std::string& to, const Utf8Char& character, const char* bytes) {
        const uint32_t c = character.codePoint;
        if (c == '"' || c == '\\') {
            to += '\\';
            to += char(c);
        } else if (c == '\n') {
            to += "\\n";
        } else if (c == '\r') {
            to += "\\r";
        } else if (c == '\t') {
            to += "\\t";
        } else if ((c < 0x80 && IsAsciiControl(static_cast<unsigned char>(c))) || IsDisplayControl(c)) {
            // The range test before the cast matters: U+0101 cut to a byte would be 0x01 and pass
            // for a control.
            AppendHex(to, "\\u%04x", c);
        } else if (IsStrayByte(character)) {
            // The raw byte would make the JSON invalid UTF-8, so its code point is encoded anew:
            // U+20AC becomes three bytes. There is no terminator; the returned length bounds the
            // append.
            char encoded[4];
            to.append(encoded, Utf8Encode(c, encoded));
        } else {
            to.append(bytes, character.length);
        }
    });
    return out + "\"";
}

std::string Escaped(const std::string& text)
{
    return EachCharacter(text, [](std::string& out, const Utf8Char& character, const char* bytes) {
        // The first byte is enough for the ASCII tests, as multi-byte sequences start at 0x80 or
        // above. Stray bytes are tested before display controls, so they show as the byte itself:
        // 0xE9 gives \xe9.
        const unsigned char first = static_cast<unsigned char>(bytes[0]);
        if (first == '\\')
            out += "\\\\";
        else if (first == '\t')
            out += "\\t";
        else if (first == '\n')
            out += "\\n";
        else if (first == '\r')
            out += "\\r";
        else if (IsAsciiControl(first) || IsStrayByte(character))
            AppendHex(out, "\\x%02x", first);
        else if (IsDisplayControl(character.codePoint))
            AppendHex(out, "\\u{%x}", character.codePoint);
        else
            out.append(bytes, character.length);
    });
}

std::string ShownField(const std::string& text)
{
    return EachCharacter(text, [](std::string& out, const Utf8Char& character, const char* bytes) {
        const unsigned char first = static_cast<unsigned char>(bytes[0]);
        if (IsAsciiControl(first) || IsStrayByte(character))
            out += '?';
        else if (IsDisplayControl(character.codePoint))
            AppendHex(out, "\\u{%x}", character.codePoint);
        else
            out.append(bytes, character.length);
    });
}

std::string DisplayName(const std::string& file) { return file == "-" ? "standard input" : file; }

std::string DisplayName(const CliOptions& options)
{
    return options.part.empty() ? DisplayName(options.file) : DisplayName(options.file) + ": " + options.part;
}

std::string ListedLine(uint64_t size, const std::string& name)
{
    // Escaped leaves no raw tab or line feed in the name, so the first tab always ends the size.
    return std::to_string(size) + "\t" + Escaped(name) + "\n";
}

void PlainLine(std::string& out, const std::string& label, const std::string& text)
{
    out += label + ": " + ShownField(text) + "\n";
}

// An empty text gives "", only an absent one null.
std::string JsonText(const std::optional<std::string>& text) { return text ? JsonString(*text) : "null"; }

std::string JsonNumber(const std::optional<uint32_t>& number)
{
    return number ? std::to_string(*number) : "null";
}

std::string JsonFields(const std::string& name, uint64_t size, bool checksumOk)
{
    return "{\"name\": " + JsonString(name) + ", \"size\": " + std::to_string(size)
        + ", \"checksum\": " + (checksumOk ? "\"ok\"" : "\"mismatch\"");
}

void Report(const std::string& about, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s: %s\n", Program, Escaped(about).c_str(), reason.c_str());
}

void Output::Write(const std::string& text)
{
    if (error != 0)
        return;
    // Cleared so that an old errno is not taken for this failure; if none is set, EIO stands in.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        error = errno ? errno : EIO;
}

bool Output::Finish()
{
    // fwrite may only fill the buffer, so a full disk can first show at this flush. An earlier
    // error is kept over the flush's own.
    errno = 0;
    if (std::fflush(stdout) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error)
        Report("standard output", std::strerror(error));
    return error == 0;
}
