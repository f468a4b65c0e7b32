#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// An input file as the commands take it: a TNEF stream itself, an Internet
// message (RFC 5322, MIME) or an mbox of them, told apart by its first
// bytes, never its name. A message or mbox is read for the TNEF parts it
// holds; the interface is plain C++, GMime stays inside the mail layer.

enum class InputKind {
    Tnef, // begins with the TNEF signature
    Mbox, // begins with an mbox's "From " line
    Message, // begins with a header field
    Other, // none of these: read as a stream, which then says why it is none
};

// How many first bytes decide the kind.
constexpr std::size_t InputHeadBytes = 1024;

// The kind of input whose first bytes (at most InputHeadBytes of them) are
// `head`.
InputKind InputKindOf(const uint8_t* head, std::size_t size);

// A new temporary file in $TMPDIR (else /tmp) with no name, open for reading
// and writing: it goes when its last descriptor is closed. -1 with errno set
// when none can be made.
int NewUnnamedTemporaryFile();

// The header fields a mail program shows of the message a part came in (the
// outermost one: the file's message, or the mbox's), decoded to UTF-8.
struct HoldingMessage {
    std::string from; // "Ann Smith <ann@example.com>"; empty when it has none
    std::string to; // the addresses in the same form, comma separated
    std::string subject;
    std::optional<int64_t> date; // seconds since 1970 UTC
};

// One TNEF part of a message, decoded into an unnamed temporary file.
struct TnefPartFile {
    // "winmail.dat"; in an mbox after its message's number, "3/winmail.dat".
    // The part's own name reduced as saved files are (its last path
    // component, controls made "_"), "winmail.dat" without one; a name that
    // repeats within a message is numbered ("winmail (2).dat").
    std::string label;
    unsigned message = 0; // its message's number, from 1
    std::size_t partsInMessage = 0; // TNEF parts its message holds
    HoldingMessage heldBy;
    // The decoded stream, at its start; the caller closes it.
    std::FILE* file = nullptr;
};

class TnefPartWalk;

// Opens an input and tells its kind; for a message or mbox, hands out its
// TNEF parts one at a time, message by message, each in a file of its own.
// Parts stay in the input file until they are asked for, so an mbox of any
// size is never held whole; standard input holding mail is copied to an
// unnamed temporary file first (it must be read more than once).
class MailInput {
public:
    MailInput();
    ~MailInput();
    MailInput(const MailInput&) = delete;
    MailInput& operator=(const MailInput&) = delete;

    // Opens `path`, or standard input for "-", and reads its first bytes;
    // false with Error() set when it cannot be opened or read.
    bool Open(const std::string& path);
    InputKind Kind() const { return kind; }
    // The errno of the failure that ended Open or NextPart, 0 when none.
    int Error() const { return error; }

    // A TNEF stream (or Other input): the file to read it from, at its
    // start (standard input's bytes still unread when it is a pipe). The
    // input keeps it and closes it when it goes.
    std::FILE* Stream() const { return stream; }

    // A message or mbox: the next TNEF part; false when there is none left,
    // or a failure ended the walk (Error() then says which).
    bool NextPart(TnefPartFile& part);
    // Walks the rest without decoding it: how many TNEF parts are left.
    std::size_t CountRest();

private:
    bool OpenMail(int fd);

    InputKind kind = InputKind::Other;
    int error = 0;
    std::FILE* stream = nullptr;
    std::unique_ptr<TnefPartWalk> walk;
};
