#pragma once

#include "mail/gmime_objects.h"
#include "mail/mail_sink.h"
#include "tnef/attachment_files.h"

#include <cstdint>

// The two GMime streams the writer needs that GMime has not: one reading a
// part's bytes where the caller holds them (so a large attachment is never
// copied), one handing the message to a sink while counting it.

// Reads the bytes: from memory, or with pread from the file (its offset is
// left alone, so the caller may go on using the descriptor). A file that
// ends before the bytes do fails the read.
GObjectRef<GMimeStream> NewSourceStream(const FileBytes& bytes);

// Reads the first `size` bytes of the open file `fd` with pread, as the
// bytes above; its substreams are ranges of the same file, so a message
// parsed from it keeps its parts' contents as ranges of the file.
GObjectRef<GMimeStream> NewFileStream(int fd, uint64_t size);
// Whether the stream is one of those, a range of a file.
bool IsFileStream(GMimeStream* stream);

// What a sink stream has done: bytes taken, and why it stopped taking any.
struct SinkProgress {
    uint64_t written = 0;
    bool overLimit = false; // a write would have gone past the limit
    bool sinkFailed = false; // the sink refused a piece
};

// Hands each piece to `sink` while the total stays within `limit`; the
// first piece that would pass it, or that the sink refuses, fails the write
// and every one after it. Both `sink` and `progress` outlive the stream.
GObjectRef<GMimeStream> NewSinkStream(const MailSink& sink, uint64_t limit, SinkProgress& progress);
