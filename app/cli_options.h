#pragma once

#include "tnef/message.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// What tobrin-cli's arguments asked for, shared by every command; and the
// exit status every command answers.

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // a file, stream or write failure
constexpr int ExitUsage = 2;

struct CliOptions {
    bool json = false;
    bool partial = false;
    bool strict = false;
    bool recursive = false;
    bool calendar = true; // the calendar and task files beside the attachments
    bool contact = true; // the card of a contact or distribution list beside them
    bool keepTnef = false; // mime: the TNEF part stays after the parts made from it
    bool hasDirectory = false;
    std::string directory;
    std::optional<MessageBody> body; // none: the best one there is
    std::string file; // "-" for standard input
    std::vector<std::string> names;

    // Where a command reads its stream, opened for it at its start: the
    // file itself, or a TNEF part of the message or mbox it is (a decoded
    // copy). Never closed by the command.
    std::FILE* stream = nullptr;
    // When the stream is one of several TNEF parts: its label
    // ("3/winmail.dat"), its name within its message ("winmail.dat") and,
    // in an mbox, its message's number (0 otherwise).
    std::string part;
    std::string partName;
    unsigned mboxMessage = 0;
};
