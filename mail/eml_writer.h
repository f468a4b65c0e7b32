#pragma once

#include "mail/mail_sink.h"
#include "tnef/attachment_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An item as an Internet message (RFC 5322 with MIME), written by GMime
// from a plain description. Texts are UTF-8; a byte that is not is written
// as "?", and a control character in a header text as a space, so no text
// can end a header early.
//
// The parts, outermost first:
//   multipart/mixed          when anything follows the body
//     multipart/alternative  when there are both a text and an HTML body
//       text/plain
//       multipart/related    when the HTML has inline images
//         text/html
//         the attachments with a content id
//     message.rtf            the native RTF body
//     the other attachments, in order
//     the calendar parts, in order
//     the nested items, as message/rfc822 parts, in order
// Attachments are base64; text parts take what GMime finds best for them
// (7bit, quoted-printable or base64). Header texts that are not ASCII are
// RFC 2047 encoded words; attachment names are RFC 2231 parameters in
// Content-Disposition and RFC 2047 words in Content-Type's name, for
// readers that know only that (a name longer than 256 octets, whose words
// would not fit a line, is RFC 2231 there too). Lines end CRLF and take at
// most 998 octets: ids, addresses and type names too long for a line are
// left out.

struct MailAddress {
    std::string name; // a display name, or empty
    // An addr-spec: printable ASCII of at most 254 octets; else (or empty)
    // the name is written alone.
    std::string address;
};

struct MailAttachment {
    std::string name; // the file name; empty writes none
    FileBytes bytes; // held by the caller until the writing ends
    // "type/subtype"; empty (or not a leaf type) is guessed from the name
    // and the first bytes.
    std::string mimeType;
    std::string contentId; // without angle brackets; empty writes none
    bool isInline = false; // Content-Disposition inline, else attachment
};

// A text/calendar part: "REQUEST", "REPLY", "CANCEL"... as its method
// parameter (empty writes none), the object's UTF-8 text, and a file name
// (empty: a part shown in place, with no name).
struct MailCalendar {
    std::string method;
    std::string text;
    std::string name;
};

struct MailItem {
    std::string name; // a nested item's file name ("Forwarded.eml"); empty writes none

    MailAddress from;
    std::vector<MailAddress> to;
    std::vector<MailAddress> cc;
    std::optional<int64_t> date; // seconds since 1970 UTC; none (or past 9999) writes no Date
    std::string subject;
    std::string messageId; // with or without angle brackets; empty (or not one) writes none

    std::optional<std::string> textBody; // UTF-8
    std::optional<std::string> htmlBody; // bytes in htmlCharset
    std::string htmlCharset; // empty writes no charset parameter
    std::optional<std::string> rtfBody; // written as the attachment message.rtf

    std::vector<MailAttachment> attachments;
    std::vector<MailCalendar> calendars;
    std::vector<MailItem> items;
};

// The name the native RTF body's part is given.
constexpr const char* RtfBodyName = "message.rtf";

// Items nest this many levels deep at most; a deeper one is not written.
constexpr unsigned MaxMailDepth = 32;

// The most bytes a message written from `item` can take: every input at
// the most its transfer encoding can make of it (base64 4/3 with its line
// breaks, quoted-printable a little over 3 times, encoded words and
// RFC 2231 parameters their worst), plus a fixed allowance for each header
// and part. No item's message is larger; so a small item cannot become a
// large message.
uint64_t EmlLimit(const MailItem& item);

struct EmlResult {
    bool written = false; // every byte reached the sink
    uint64_t size = 0; // bytes handed to the sink
    bool overLimit = false; // the message would have been larger than the limit
    std::string error; // why not written, in words
};

// Writes the message to `sink`, at most `limit` bytes of it (past that the
// writing stops with overLimit set). Streams: an attachment's bytes are
// read from where the caller holds them, never copied whole.
EmlResult WriteEml(const MailItem& item, const MailSink& sink, uint64_t limit);

// The same within the item's own bound, EmlLimit(item).
EmlResult WriteEml(const MailItem& item, const MailSink& sink);
