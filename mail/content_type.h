#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Content types of attachments that do not state one, guessed the way the
// desktop guesses them: GIO over the shared-mime-info database, from the
// name's extension and the first bytes' magic. A name whose extension maps
// to one type wins over the bytes; with no name (or an unknown extension),
// the bytes decide.

// How many leading bytes the guess looks at; the database's magic rules
// reach no further for the types mail carries.
constexpr std::size_t ContentSniffBytes = 4096;

// The MIME type ("application/pdf"), or "application/octet-stream" when
// nothing is known. `name` is UTF-8; `head` the first bytes (up to
// ContentSniffBytes are used).
std::string GuessContentType(const std::string& name, const uint8_t* head, std::size_t size);

// The fallback type of bytes nothing is known about.
constexpr const char* UnknownContentType = "application/octet-stream";
