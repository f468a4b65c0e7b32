#pragma once

#include <string>

// How tobrin-cli writes texts from a stream or the command line, so that
// none can act on the terminal, forge lines or break the JSON it prints.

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
