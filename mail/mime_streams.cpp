/*
 * Two GMime stream classes: a read-only one over a range of bytes in memory or in a file, and a
 * write-only one that passes each piece to a callback and counts it. GMime reaches their functions
 * through the tables filled in the class_init functions. Source streams, substreams included, are
 * made by NewSource: they share the underlying bytes but have their own position and read-ahead.
 * The sink stream keeps its state in the caller's SinkProgress, so the reason for a failed write
 * can be read after GMime has reported only an error.
 */
#include "mail/mime_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// GObject instances are zeroed memory, never constructed: only plain fields.
struct MailSourceStream {
    // Has to stay the first field: the functions below cast between GMimeStream* and this type.
    GMimeStream parent;
    const uint8_t* data; // null when the bytes are in the file
    int fd;
    uint64_t offset; // of the bytes in the file
    // Read ahead of small reads (the parser asks for a few KiB at a time):
    // the bytes at stream positions [aheadStart, aheadEnd), once allocated.
    char* ahead;
    // Both start at zero, an empty window that holds no position, so the first small read fills
    // it.
    gint64 aheadStart;
    gint64 aheadEnd;
};

struct MailSourceStreamClass {
    GMimeStreamClass parent;
};

struct MailSinkStream {
    GMimeStream parent;
    const MailSink* sink;
    uint64_t limit;
    SinkProgress* progress;
};

struct MailSinkStreamClass {
    GMimeStreamClass parent;
};

G_DEFINE_TYPE(MailSourceStream, mail_source_stream, GMIME_TYPE_STREAM)
G_DEFINE_TYPE(MailSinkStream, mail_sink_stream, GMIME_TYPE_STREAM)

namespace {

// How much a small read from a file reads ahead, so that parsing a large
// message takes a few dozen system calls instead of one per few KiB.
constexpr std::size_t ReadAheadBytes = 128 * 1024;

// Reads up to `length` bytes at the stream's position from its file; 0
// never (a file shorter than the bytes it was said to hold fails with EIO).
ssize_t ReadFile(const MailSourceStream& source, gint64 position, char* buffer, size_t length)
{
    ssize_t got;
    do
        got = pread(source.fd, buffer, length, off_t(source.offset + uint64_t(position)));
    while (got < 0 && errno == EINTR);
    // SourceRead asks only for bytes before the stream's end, so end of file here means the file
    // is too short. Passing on 0 would look like a normal end and truncate the content silently.
    if (got == 0) {
        errno = EIO;
        return -1;
    }
    return got;
}

// Positions are absolute within the bytes, bounded by [bound_start, bound_end).
ssize_t SourceRead(GMimeStream* stream, char* buffer, size_t length)
{
    auto* source = reinterpret_cast<MailSourceStream*>(stream);
    // An empty range ends here, before either the memory or the file is touched.
    if (stream->position >= stream->bound_end)
        return 0;
    length = std::size_t(std::min<gint64>(gint64(length), stream->bound_end - stream->position));
    if (source->data) {
        std::memcpy(buffer, source->data + stream->position, length);
        stream->position += gint64(length);
        return ssize_t(length);
    }
    // With reads of 4096 bytes over a 300000-byte file, the first fills the window [0, 131072),
    // which serves 32 reads. The read at 131072 refills it, and the one at 262144 reads ahead only
    // the 37856 bytes left.
    const bool inAhead = stream->position >= source->aheadStart && stream->position < source->aheadEnd;
    if (!inAhead && length < ReadAheadBytes) {
        if (!source->ahead)
            source->ahead = static_cast<char*>(g_malloc(ReadAheadBytes));
        const auto want
            = std::size_t(std::min<gint64>(gint64(ReadAheadBytes), stream->bound_end - stream->position));
        const ssize_t got = ReadFile(*source, stream->position, source->ahead, want);
        if (got < 0)
            return -1;
        // Set from what pread returned, not from what was asked for, so a short read never exposes
        // stale bytes of the buffer.
        source->aheadStart = stream->position;
        source->aheadEnd = stream->position + got;
    }
    // Reached both on a hit and after a refill. A request that runs past the window gets a short
    // count: at position 131000 with the window ending at 131072, a read of 4096 returns 72 bytes
    // and the next call goes on from there.
    if (stream->position >= source->aheadStart && stream->position < source->aheadEnd) {
        length = std::min<std::size_t>(length, std::size_t(source->aheadEnd - stream->position));
        std::memcpy(buffer, source->ahead + (stream->position - source->aheadStart), length);
        stream->position += gint64(length);
        return ssize_t(length);
    }
    // Only requests of at least ReadAheadBytes that start outside the window come here. They go
    // straight into the caller's buffer and leave the window as it was.
    const ssize_t got = ReadFile(*source, stream->position, buffer, length);
    if (got > 0)
        stream->position += got;
    return got;
}

ssize_t RefuseWrite(GMimeStream*, const char*, size_t)
{
    errno = EBADF;
    return -1;
}

int NothingToDo(GMimeStream*) { return 0; }

gboolean SourceAtEnd(GMimeStream* stream) { return stream->position >= stream->bound_end; }

int SourceReset(GMimeStream* stream)
{
    stream->position = stream->bound_start;
    return 0;
}

gint64 SourceSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence)
{
    gint64 target = offset;
    if (whence == GMIME_STREAM_SEEK_CUR)
        target = stream->position + offset;
    else if (whence == GMIME_STREAM_SEEK_END)
        target = stream->bound_end + offset;
    else
        target = stream->bound_start + offset;
    // The end itself is a valid target, where the next read returns 0. A refused seek leaves the
    // position unchanged.
    if (target < stream->bound_start || target > stream->bound_end) {
        errno = EINVAL;
        return -1;
    }
    stream->position = target;
    return target;
}

gint64 StreamTell(GMimeStream* stream) { return stream->position; }

gint64 SourceLength(GMimeStream* stream) { return stream->bound_end - stream->bound_start; }

// `start` and `end` are positions counted from the same `offset` as in `from`, so a substream
// copies the offset unchanged: with offset 500, the range [100, 200) reads file bytes 600 to 699.
// The read-ahead buffer is deliberately not copied, since each stream frees its own.
GObjectRef<GMimeStream> NewSource(const MailSourceStream& from, gint64 start, gint64 end)
{
    auto* source = static_cast<MailSourceStream*>(g_object_new(mail_source_stream_get_type(), nullptr));
    source->data = from.data;
    source->fd = from.fd;
    source->offset = from.offset;
    g_mime_stream_construct(&source->parent, start, end);
    return GObjectRef<GMimeStream>(&source->parent);
}

GMimeStream* SourceSubstream(GMimeStream* stream, gint64 start, gint64 end)
{
    auto* source = reinterpret_cast<MailSourceStream*>(stream);
    // GMime's caller owns the substream it gets, so the reference is given up here rather than
    // dropped on return.
    return NewSource(*source, start, end).release();
}

ssize_t SinkWrite(GMimeStream* stream, const char* buffer, size_t length)
{
    auto* out = reinterpret_cast<MailSinkStream*>(stream);
    SinkProgress& progress = *out->progress;
    // Failure is sticky: after one refused piece a later, smaller one must not get through, or the
    // output would have a hole in it.
    if (progress.overLimit || progress.sinkFailed) {
        errno = ENOSPC;
        return -1;
    }
    // Compared by subtraction because `written + length` could overflow; `written` never passes
    // `limit` when it starts at zero. With limit 100 and 90 written, a piece of 10 is taken and
    // one of 11 is refused whole.
    if (length > out->limit - progress.written) {
        progress.overLimit = true;
        errno = EFBIG;
        return -1;
    }
    if (!(*out->sink)(buffer, length)) {
        progress.sinkFailed = true;
        errno = EIO;
        return -1;
    }
    // Counted only once the sink has accepted the piece, so a refused one is not in the total.
    progress.written += length;
    stream->position += gint64(length);
    return ssize_t(length);
}

ssize_t RefuseRead(GMimeStream*, char*, size_t)
{
    errno = EBADF;
    return -1;
}

gboolean SinkAtEnd(GMimeStream*) { return TRUE; }

int RefuseReset(GMimeStream*)
{
    errno = ESPIPE;
    return -1;
}

gint64 RefuseSeek(GMimeStream*, gint64, GMimeSeekWhence)
{
    errno = ESPIPE;
    return -1;
}

gint64 UnknownLength(GMimeStream*) { return -1; }

GMimeStream* NoSubstream(GMimeStream*, gint64, gint64) { return nullptr; }

} // namespace

// Frees the read-ahead buffer, then chains up so that GMime releases what the base class holds.
// The descriptor stays open, as it belongs to the caller.
static void SourceFinalize(GObject* object)
{
    g_free(reinterpret_cast<MailSourceStream*>(object)->ahead);
    G_OBJECT_CLASS(mail_source_stream_parent_class)->finalize(object);
}

static void mail_source_stream_class_init(MailSourceStreamClass* type)
{
    G_OBJECT_CLASS(type)->finalize = SourceFinalize;
    GMimeStreamClass* stream = &type->parent;
    stream->read = SourceRead;
    stream->write = RefuseWrite;
    stream->flush = NothingToDo;
    stream->close = NothingToDo;
    stream->eos = SourceAtEnd;
    stream->reset = SourceReset;
    stream->seek = SourceSeek;
    stream->tell = StreamTell;
    stream->length = SourceLength;
    stream->substream = SourceSubstream;
}

static void mail_source_stream_init(MailSourceStream*) { }

// The class needs no finalize of its own: its instances hold only borrowed pointers.
static void mail_sink_stream_class_init(MailSinkStreamClass* type)
{
    GMimeStreamClass* stream = &type->parent;
    stream->read = RefuseRead;
    stream->write = SinkWrite;
    stream->flush = NothingToDo;
    stream->close = NothingToDo;
    stream->eos = SinkAtEnd;
    stream->reset = RefuseReset;
    stream->seek = RefuseSeek;
    stream->tell = StreamTell;
    stream->length = UnknownLength;
    stream->substream = NoSubstream;
}

static void mail_sink_stream_init(MailSinkStream*) { }

GObjectRef<GMimeStream> NewSourceStream(const FileBytes& bytes)
{
    MailSourceStream from {};
    from.data = bytes.data;
    from.fd = bytes.fd;
    from.offset = bytes.offset;
    return NewSource(from, 0, gint64(bytes.size));
}

GObjectRef<GMimeStream> NewSinkStream(const MailSink& sink, uint64_t limit, SinkProgress& progress)
{
    auto* out = static_cast<MailSinkStream*>(g_object_new(mail_sink_stream_get_type(), nullptr));
    out->sink = &sink;
    out->limit = limit;
    out->progress = &progress;
    // An end of -1 is GMime's mark for a stream without a known end; the size is held down by
    // `limit` instead.
    g_mime_stream_construct(&out->parent, 0, -1);
    return GObjectRef<GMimeStream>(&out->parent);
}

// The zeroed `from` leaves `data` null and `offset` 0, so positions in the stream are positions in
// the file.
GObjectRef<GMimeStream> NewFileStream(int fd, uint64_t size)
{
    MailSourceStream from {};
    from.fd = fd;
    return NewSource(from, 0, gint64(size));
}

bool IsFileStream(GMimeStream* stream)
{
    // The type is checked before the cast, since other GMime streams have no `data` field to look
    // at. A file range made by NewSourceStream counts too.
    return G_TYPE_CHECK_INSTANCE_TYPE(stream, mail_source_stream_get_type())
        && !reinterpret_cast<MailSourceStream*>(stream)->data;
}
