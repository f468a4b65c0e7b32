#pragma once

#include "mail/mail_sink.h"

#include <cstdint>
#include <string>

// A message with every TNEF part replaced by what it holds: each attachment
// as a MIME part of its own, the bodies a mail program can show, a meeting
// request as a text/calendar part, attached items as their forms. Every
// other header and part is kept byte for byte: the message's own bytes are
// copied and the new parts written in place of the TNEF parts' bytes.

struct MimeConversionOptions {
    bool keepTnef = false; // keep each TNEF part after the parts made from it
    // Whether a message left as it is (NoTnef, Damaged) is written to the
    // sink; a caller that keeps the original (a mail filter) needs no copy.
    bool writeUnchanged = true;
};

enum class MimeConversionOutcome { NoTnef, Converted, Damaged, Failed };

struct MimeConversionResult {
    MimeConversionOutcome outcome = MimeConversionOutcome::NoTnef;
    unsigned tnefParts = 0; // TNEF parts replaced (Converted)
    uint64_t bytesWritten = 0;
    std::string reason; // why, for Damaged and Failed: one line, no newline
};

// Reads the message held in the regular file open as `fd` (read with pread, from offset 0)
// and writes to `sink` the message with every TNEF part replaced by what it holds. NoTnef
// and Damaged: the message is written unchanged, byte for byte (unless the options say not
// to; nothing is written then). Failed: the input could not
// be read or the sink refused; what was written is then not to be used.
MimeConversionResult ConvertMimeMessage(int fd, const MailSink& sink, const MimeConversionOptions& options);

// A new temporary file, already unlinked (it goes however the process
// ends), open for reading and writing: in $TMPDIR, else /tmp. -1 with errno
// set when none can be made.
int OpenTemporaryMailFile();
