#pragma once

#include <string>

// Internet messages for tests and benchmarks, written as Exchange sends
// Outlook's mail.

// Base64 in lines of 76 characters, each ended by `newline`.
std::string Base64Lines(const std::string& bytes, const std::string& newline = "\r\n");

// A multipart/mixed message of a plain text and winmail.dat holding
// `stream`, lines ending CRLF.
std::string OutlookMessage(const std::string& stream);
