/*
 * Serves a stream's bytes from memory or, through a 128 KiB buffer, from a file, with one set of
 * calls for both. OpenFile and OpenMemory start from Close, so no counter or reference of an
 * earlier stream survives, and LoadWhole can turn a file source into a memory source before more
 * is read. File reads end in ReadSome, which takes bytes from the descriptor or from the FILE, as
 * DirectDescriptor chose at opening. Took keeps the consumed and remaining counts in step with
 * what callers were given, not with what the buffer has read ahead.
 */
#include "tnef/byte_source.h"

#include "tnef/tnef_properties.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many bytes the file holds after its current position, where that can
// be known without reading (regular files, memory streams); pipes cannot.
bool BytesLeftInFile(std::FILE* file, uint64_t& left)
{
    // ftell fails on a pipe, which leaves the size unknown.
    long here = std::ftell(file);
    if (here < 0)
        return false;
    struct stat info;
    int fd = fileno(file);
    // fstat answers without moving the position: a size of 100 read from 40 leaves 60, and a
    // position past the end leaves 0.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        left = info.st_size > here ? uint64_t(info.st_size - here) : 0;
        return true;
    }
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(file);
    // Reading starts at the current position, so it must be put back after the look at the end.
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return false;
    left = uint64_t(end - here);
    return true;
}

bool IsRegularFile(int fd)
{
    struct stat info;
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
}

} // namespace

TnefSourceFile::~TnefSourceFile() { ::close(descriptor); }

// The FILE is only forgotten, not closed, and the buffer stays allocated for a later open.
void TnefByteSource::Close()
{
    if (block)
        block->Release();
    block = nullptr;
    memory = nullptr;
    memoryPos = memoryEnd = 0;
    file = nullptr;
    descriptor = -1;
    seekable = false;
    bufferPos = bufferEnd = 0;
    sizeKnown = false;
    left = 0;
    consumed = 0;
    readError = 0;
}

void TnefByteSource::OpenFile(std::FILE* stream)
{
    Close();
    file = stream;
    descriptor = DirectDescriptor();
    seekable = IsRegularFile(descriptor);
    sizeKnown = BytesLeftInFile(file, left);
}

void TnefByteSource::OpenMemory(TnefBlock* sharedBlock, const uint8_t* bytes, std::size_t size)
{
    Close();
    if (sharedBlock)
        sharedBlock->Retain();
    // Without a block the bytes can be read but not shared, and the caller must keep them alive.
    block = sharedBlock;
    memory = bytes;
    memoryEnd = size;
    sizeKnown = true;
    left = size;
}

bool TnefByteSource::LoadWhole(uint64_t limit)
{
    // True here means only that no allocation failed; the source may still be reading from its
    // file.
    if (memory || !sizeKnown || left > limit)
        return true;
    std::size_t size = std::size_t(left);
    TnefBlock* whole = TnefBlock::Create(size);
    if (!whole)
        return false;
    // Bytes read ahead still count in `left`, so they go first: with 10 buffered and 100 left, 90
    // come from the file.
    std::size_t buffered = bufferEnd - bufferPos;
    if (buffered)
        std::memcpy(whole->Bytes(), buffer.get() + bufferPos, buffered);
    std::size_t got = buffered + ReadFromFile(whole->Bytes() + buffered, size - buffered);
    bufferPos = bufferEnd = 0;
    block = whole;
    memory = whole->Bytes();
    memoryPos = 0;
    memoryEnd = got;
    // A file that ends earlier than its size said leaves a shorter stream, and `left` must agree
    // with it.
    left = got;
    return true;
}

void TnefByteSource::Took(uint64_t count)
{
    consumed += count;
    // Held at 0, because a file that grew can give more bytes than were measured at opening.
    if (sizeKnown)
        left = count < left ? left - count : 0;
}

bool TnefByteSource::Read(void* to, std::size_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    if (memory) {
        // Comparing with the difference cannot overflow. A read that does not fit takes nothing
        // here, while the file path consumes what it got.
        if (count > memoryEnd - memoryPos)
            return false;
        std::memcpy(out, memory + memoryPos, count);
        memoryPos += count;
        Took(count);
        return true;
    }
    std::size_t wanted = count;
    while (count) {
        if (bufferPos == bufferEnd) {
            // A large remainder skips the buffer: of 300 KiB wanted with 10 KiB buffered, 10 are
            // copied and 290 are read straight into place.
            if (count >= BufferSize) {
                count -= ReadFromFile(out, count);
                break;
            }
            if (!Refill())
                break;
        }
        std::size_t take = bufferEnd - bufferPos < count ? bufferEnd - bufferPos : count;
        std::memcpy(out, buffer.get() + bufferPos, take);
        bufferPos += take;
        out += take;
        count -= take;
    }
    Took(wanted - count);
    return count == 0;
}

std::size_t TnefByteSource::Piece(const uint8_t*& at, std::size_t most)
{
    if (memory) {
        std::size_t take = memoryEnd - memoryPos < most ? memoryEnd - memoryPos : most;
        at = memory + memoryPos;
        memoryPos += take;
        Took(take);
        return take;
    }
    if (bufferPos == bufferEnd && !Refill())
        return 0;
    // A piece stops at the end of the buffer, so callers must loop until they have enough.
    std::size_t take = bufferEnd - bufferPos < most ? bufferEnd - bufferPos : most;
    at = buffer.get() + bufferPos;
    bufferPos += take;
    Took(take);
    return take;
}

bool TnefByteSource::Pass(uint64_t count, uint32_t* sum)
{
    // lseek moves past the end without an error, so the seek is used only when the known size
    // covers the count.
    if (!sum && !memory && seekable && sizeKnown && count <= left)
        return SeekOver(count);
    while (count) {
        const uint8_t* at;
        std::size_t got = Piece(at, count < BufferSize ? std::size_t(count) : BufferSize);
        if (got == 0)
            return false;
        if (sum)
            *sum = TnefChecksumAdd(*sum, at, got);
        count -= got;
    }
    return true;
}

// Passes bytes of a regular file by moving its position, past what the
// buffer holds.
bool TnefByteSource::SeekOver(uint64_t count)
{
    std::size_t buffered = bufferEnd - bufferPos;
    if (count <= buffered) {
        bufferPos += std::size_t(count);
        Took(count);
        return true;
    }
    bufferPos = bufferEnd = 0;
    // The descriptor already stands after the buffered bytes: passing 1000 with 100 buffered moves
    // it by 900.
    if (::lseek(descriptor, off_t(count - buffered), SEEK_CUR) < 0) {
        readError = errno;
        return false;
    }
    Took(count);
    return true;
}

TnefShare TnefByteSource::Share(uint32_t count)
{
    if (!block || count > memoryEnd - memoryPos)
        return {};
    // This reference is taken for the share, so the bytes outlive Close.
    block->Retain();
    TnefShare share(block, memory + memoryPos, count);
    memoryPos += count;
    Took(count);
    return share;
}

uint64_t TnefByteSource::CountRest()
{
    // With a known size the rest is counted without being read, and a file's position does not
    // move.
    if (sizeKnown) {
        uint64_t rest = left;
        consumed += rest;
        left = 0;
        memoryPos = memoryEnd;
        return rest;
    }
    uint64_t rest = bufferEnd - bufferPos;
    bufferPos = bufferEnd = 0;
    while (Refill())
        rest += bufferEnd;
    bufferPos = bufferEnd = 0;
    consumed += rest;
    return rest;
}

bool TnefByteSource::Refill()
{
    if (!buffer)
        buffer.reset(new uint8_t[BufferSize]);
    // Whatever the buffer still held is dropped, so callers refill only once it is used up or
    // counted.
    bufferPos = 0;
    bufferEnd = ReadSome(buffer.get(), BufferSize);
    return bufferEnd != 0;
}

// Reads what is there, up to `count` bytes, waiting only when nothing is
// (so a pipe's bytes are taken as they come); 0 at the end of the stream or
// on a failure, whose reason is kept.
std::size_t TnefByteSource::ReadSome(void* to, std::size_t count)
{
    if (!file)
        return 0;
    if (descriptor < 0) {
        std::size_t got = std::fread(to, 1, count, file);
        if (got < count && std::ferror(file) && readError == 0)
            readError = errno ? errno : EIO;
        return got;
    }
    for (;;) {
        ssize_t got = ::read(descriptor, to, count);
        if (got >= 0)
            return std::size_t(got);
        if (errno == EINTR)
            continue;
        if (readError == 0)
            readError = errno;
        return 0;
    }
}

// Reads `count` bytes unless the stream ends first; answers how many.
std::size_t TnefByteSource::ReadFromFile(void* to, std::size_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    std::size_t done = 0;
    // One read of a pipe may give less than asked, so only 0 ends the loop.
    while (done < count) {
        std::size_t got = ReadSome(out + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The file's descriptor, when it may be read directly: it has one, and the
// FILE holds no bytes read ahead of it (its position is the descriptor's,
// or neither can seek).
int TnefByteSource::DirectDescriptor() const
{
    int fd = fileno(file);
    if (fd < 0)
        return -1;
    long position = std::ftell(file);
    off_t fdPosition = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 && fdPosition < 0)
        return fd;
    // If the FILE stands at 10 but its descriptor at 4096, it has read ahead, and reading the
    // descriptor would lose those bytes; fread is used then.
    return position == fdPosition ? fd : -1;
}

std::shared_ptr<TnefSourceFile> TnefByteSource::RangeFile() const
{
    if (memory || !seekable)
        return nullptr;
    // The duplicate stays open after the caller closes the FILE, but the two share one file
    // position.
    int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    return own >= 0 ? std::make_shared<TnefSourceFile>(own) : nullptr;
}

uint64_t TnefByteSource::FileOffset() const
{
    off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    // The descriptor is ahead by the unread buffer: at 131072 with 131000 unread, the next byte
    // stands at 72.
    return at < 0 ? 0 : uint64_t(at) - (bufferEnd - bufferPos);
}
