#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Where written mail goes, a piece at a time: false stops the writing (a
// full disk, a closed pipe).
using MailSink = std::function<bool(const char* bytes, std::size_t size)>;

// Appends to `out`.
MailSink StringSink(std::string& out);

// Writes every byte to the open file `fd` (retrying short writes and
// interruptions); the descriptor stays open.
MailSink FdSink(int fd);

// Takes every byte and keeps none: writing to it measures.
MailSink CountingSink();
