#pragma once

#include "mail/gmime_objects.h"
#include "mail/mail_input.h"

#include <cstddef>
#include <string>
#include <vector>

// The TNEF parts of a message or an mbox, found at any depth (multiparts,
// message/rfc822 parts inside each other) and decoded one at a time from
// whatever transfer encoding they travel in. GMime parses the file with its
// stream kept: a part's content stays in the file until it is decoded, and
// an mbox is parsed one message at a time.
class TnefPartWalk {
public:
    // Reads the message, or the mbox, in `fd` (seekable, at its start; the
    // walk owns it).
    TnefPartWalk(int fd, bool mbox);

    // The next TNEF part, decoded into an unnamed temporary file; false at
    // the end, or with `error` set when a part could not be decoded.
    bool Next(TnefPartFile& part, int& error);
    // How many TNEF parts are left, found without decoding them.
    std::size_t CountRest();

private:
    // Parses the next message and finds its TNEF parts; false at the end.
    bool NextMessage();

    bool inMbox;
    bool ended = false;
    GObjectRef<GMimeParser> parser;
    GObjectRef<GMimeMessage> message;
    unsigned messageNumber = 0;
    std::vector<GMimePart*> parts; // the message's, in order; it holds them
    std::vector<std::string> labels; // one per part
    std::size_t nextPart = 0;
};

// The TNEF parts under `object`, in the order a reader meets them, at most
// `depth` levels of multipart and message down.
void FindTnefParts(GMimeObject* object, unsigned depth, std::vector<GMimePart*>& parts);

// How deep parts are looked for: deeper than forwarded mail goes.
constexpr unsigned MaxPartDepth = 32;

// Writes the part's content, its transfer encoding undone, to `fd`; false
// with errno set when it cannot be read or written.
bool WriteDecodedPart(GMimePart* part, int fd);
