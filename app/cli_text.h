#pragma once

#include "app/cli_options.h"

#include <cstdint>
#include <optional>
#include <string>

// How tobrin-cli writes texts from a stream or the command line, so that
// none can act on the terminal, forge lines or break the JSON it prints:
// every line and every JSON text of its output is made here.

inline constexpr const char* Program = "tobrin-cli";

// A text as a JSON string, quotes included: the quote and the backslash
// escaped, line feed, carriage return and tab by their letters, every other
// control character (C0, 0x7F, C1) and the bidirectional controls as
// \uXXXX; a byte that is not UTF-8 as its Windows-1252 character; other
// UTF-8 unchanged.
std::string JsonString(const std::string& text);

// A name as it may reach a terminal: backslash escapes for the backslash,
// tab, line feed and carriage return, \xHH for every other control byte
// and every byte that is not UTF-8, \u{202e} for the C1 and bidirectional
// controls; all other UTF-8 unchanged.
std::string Escaped(const std::string& text);

// A summary's field on a line of its own: C0 controls, 0x7F and bytes that
// are not UTF-8 as "?", the C1 and bidirectional controls as in Escaped.
std::string ShownField(const std::string& text);

// How a stream's file is named in messages: "standard input" for "-";
// one TNEF part of several after its file ("inbox: 3/winmail.dat").
std::string DisplayName(const std::string& file);
std::string DisplayName(const CliOptions& options);

// Text lines.

// A listed file's line: its size, a tab, its name escaped.
std::string ListedLine(uint64_t size, const std::string& name);

// Appends a summary's field as "Label: text" on a line of its own.
void PlainLine(std::string& out, const std::string& label, const std::string& text);

// JSON.

// A JSON string, or null for no text.
std::string JsonText(const std::optional<std::string>& text);
std::string JsonNumber(const std::optional<uint32_t>& number);

// A listed file's object, left open for more members:
// {"name": ..., "size": ..., "checksum": "ok" or "mismatch"
std::string JsonFields(const std::string& name, uint64_t size, bool checksumOk);

// One line on standard error: the program, what it is about (escaped),
// why.
void Report(const std::string& about, const std::string& reason);

// Standard output, remembering the first failure to write it.
class Output {
public:
    void Write(const std::string& text);
    // Flushes; reports a failure once and answers whether all was written.
    bool Finish();

private:
    int error = 0;
};
