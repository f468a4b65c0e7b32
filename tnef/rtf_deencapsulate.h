#pragma once

#include <cstddef>
#include <string>

// RTF bodies written from HTML or plain text keep the original inside the
// RTF: a header word (\fromhtml1 or \fromtext) says so, {\*\htmltag...}
// groups hold the HTML markup, and \htmlrtf ... \htmlrtf0 marks the RTF
// that was added for RTF readers only. Recovering the original reads the
// RTF once: text outside \htmlrtf regions and other destinations, the
// contents of the htmltag groups, \'hh and \uN escapes, \par and \line as
// CRLF and \tab as a tab.

enum class RtfWrapped {
    Nothing, // plain RTF (or not RTF at all)
    Html,
    Text,
};

// What the document's header says it wraps.
RtfWrapped RtfWrapsWhat(const char* rtf, std::size_t size);
// The same for the first bytes of a document: false while they end too
// close to where its header may still go on for the answer to be sure.
bool RtfWrapsDecided(const char* rtf, std::size_t size, RtfWrapped& wrapped);

// Replaces `out` with the wrapped original and answers what it is (Nothing,
// with `out` empty, for a document that wraps nothing). HTML comes as bytes
// in the document's ANSI code page (\ansicpg, else Windows-1252), the code
// page the HTML was written in, with any character that code page lacks as
// an HTML character reference; text comes as UTF-8.
RtfWrapped DeencapsulateRtf(const char* rtf, std::size_t size, std::string& out);

// The text of an RTF document as a reader of RTF shows it, in UTF-8: the
// text outside every destination and \htmlrtf region (for a document that
// wraps text, that text). Empty for what is not RTF.
std::string RtfDocumentText(const char* rtf, std::size_t size);

// The recovered text is never longer than this many times the RTF.
constexpr std::size_t MaxDeencapsulatedExpansion = 4;
