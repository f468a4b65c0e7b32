#pragma once

// A written message read back by GMime's parser into plain values, so the
// tests compare what a mail program would find, part by part.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ParsedAddress {
    std::string name;
    std::string address;
};

struct ParsedMessage;

struct MimeNode {
    std::string type; // "text/plain", lowered
    std::map<std::string, std::string> parameters; // of Content-Type, decoded
    std::string disposition; // "attachment", "inline" or empty
    std::string fileName; // Content-Disposition's filename, decoded (else Content-Type's name)
    std::string contentId; // without angle brackets
    std::string content; // a leaf's bytes, transfer encoding undone
    std::vector<MimeNode> children; // a multipart's parts
    std::vector<ParsedMessage> message; // a message/rfc822 part's message (one)
};

struct ParsedMessage {
    std::vector<ParsedAddress> from, to, cc;
    std::string subject;
    std::optional<int64_t> date;
    std::string messageId;
    std::string headers; // the header section as written
    MimeNode body;
};

// False when GMime finds no message in the bytes.
bool ParseMessage(const std::string& bytes, ParsedMessage& message);

// The leaves in order, depth first (message/rfc822 parts included as
// leaves, their insides not).
std::vector<const MimeNode*> Leaves(const MimeNode& node);

// The text with every CRLF made LF, for text parts whose line ends are the
// transfer's.
std::string Unix(const std::string& text);
