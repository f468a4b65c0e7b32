#pragma once

#include <string>
#include <vector>

// Internet messages for tests, written the way mail programs write them
// around a TNEF stream: Outlook and Exchange send a multipart/mixed (or
// multipart/alternative) whose last part is application/ms-tnef named
// winmail.dat in base64, lines ending CRLF; gateways relabel that part,
// forwarding wraps whole messages in message/rfc822 parts, older programs
// use quoted-printable or uuencode. Everything is held in std::string.

// A MIME entity: its header fields (each line ending CRLF) and its body.
struct MailEntity {
    std::string headers;
    std::string body;
};

// Base64 in lines of 76 characters, each ended by `newline`.
std::string Base64Lines(const std::string& bytes, const std::string& newline = "\r\n");
// Quoted-printable with soft line breaks within 76 characters; every byte
// that is not printable ASCII (CR and LF too, as for binary data) as =XX.
std::string QuotedPrintable(const std::string& bytes);
// The bytes uuencoded: "begin 644 NAME", lines of 45 bytes, "`", "end".
std::string Uuencoded(const std::string& name, const std::string& bytes);

enum class MailEncoding { Base64, QuotedPrintable, Uuencode, Binary };

// A part holding a TNEF stream as Exchange writes it: Content-Type `type`
// with the name, Content-Disposition attachment with the filename (neither
// when `name` is empty), the stream in `encoding`.
MailEntity TnefPart(const std::string& stream, const std::string& name = "winmail.dat",
    const std::string& type = "application/ms-tnef", MailEncoding encoding = MailEncoding::Base64);
// A text/plain part in quoted-printable, as Outlook writes its plain body.
MailEntity TextPart(const std::string& text);
// A multipart of the parts, with its boundary.
MailEntity Multipart(
    const std::string& subtype, const std::string& boundary, const std::vector<MailEntity>& parts);
// A message/rfc822 part holding a whole message (as forwarding attaches it).
MailEntity MessagePart(const std::string& message);

// A whole message: From, To, Subject, Date, Message-ID, MIME-Version, then
// the entity's header fields and its body.
std::string MailMessage(const std::string& subject, const MailEntity& entity);

// An Outlook message: a plain body, then the stream as winmail.dat.
std::string OutlookMessage(const std::string& subject, const std::string& stream);

// An mbox of the messages: each after a "From " line, its line ends made
// LF, its lines beginning "From " (after any ">") quoted with one more ">",
// a blank line after it.
std::string Mbox(const std::vector<std::string>& messages);
