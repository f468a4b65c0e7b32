#include "mail/mail_input.h"

#include "mail/tnef_part_walk.h"
#include "tnef/attribute_framer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* MboxFromLine = "From ";
constexpr const char* DefaultTemporaryFolder = "/tmp";
constexpr const char* TemporaryNamePattern = "/tobrin-XXXXXX";
constexpr std::size_t CopyBufferBytes = 64 * 1024;
// How long a pipe's writer is waited for between looks at its first bytes.
constexpr long PipeWaitNanoseconds = 2 * 1000 * 1000;

bool StartsWith(const uint8_t* head, std::size_t size, const char* text)
{
    const std::size_t length = std::strlen(text);
    return size >= length && std::memcmp(head, text, length) == 0;
}

// A character of a header field's name: printable US-ASCII but the colon.
bool IsFieldNameByte(uint8_t byte) { return byte >= 33 && byte <= 126 && byte != ':'; }

// Whether the head begins with a header field's name and its colon (blanks
// before the colon allowed, as older mail wrote them).
bool StartsWithHeaderField(const uint8_t* head, std::size_t size)
{
    std::size_t at = 0;
    while (at < size && IsFieldNameByte(head[at]))
        ++at;
    if (at == 0)
        return false;
    while (at < size && (head[at] == ' ' || head[at] == '\t'))
        ++at;
    return at < size && head[at] == ':';
}

// Whether more bytes could still change what the head is taken for.
bool HeadUndecided(const uint8_t* head, std::size_t size)
{
    if (size < std::strlen(MboxFromLine))
        return true;
    std::size_t at = 0;
    while (at < size && IsFieldNameByte(head[at]))
        ++at;
    return at == size && size < InputHeadBytes;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && folder[0] ? folder : DefaultTemporaryFolder;
}

// Reads up to `size` bytes, retrying interrupted reads; -1 with errno set.
ssize_t ReadFully(int fd, uint8_t* to, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, to + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

bool WriteFully(int fd, const uint8_t* from, std::size_t size)
{
    while (size) {
        const ssize_t n = ::write(fd, from, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        from += n;
        size -= std::size_t(n);
    }
    return true;
}

// Copies `head`, then the rest of `from`, into a new unnamed temporary file;
// answers its descriptor at its start, or -1 with errno set.
int Spool(int from, const std::vector<uint8_t>& head)
{
    const int to = NewUnnamedTemporaryFile();
    if (to < 0)
        return -1;
    std::vector<uint8_t> buffer(CopyBufferBytes);
    bool written = WriteFully(to, head.data(), head.size());
    for (;;) {
        const ssize_t n = written ? ::read(from, buffer.data(), buffer.size()) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0 && WriteFully(to, buffer.data(), std::size_t(n)))
            continue;
        if (n == 0 && ::lseek(to, 0, SEEK_SET) == 0)
            return to;
        break;
    }
    const int saved = errno;
    ::close(to);
    errno = saved;
    return -1;
}

bool IsSeekableFile(int fd, const struct stat& status)
{
    return S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
}

// The first bytes of a regular file, from where it stands, without moving.
bool PeekFile(int fd, std::vector<uint8_t>& head)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    head.resize(InputHeadBytes);
    ssize_t got;
    do
        got = ::pread(fd, head.data(), head.size(), at);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    head.resize(std::size_t(got));
    return true;
}

// The first bytes waiting in a pipe, copied out with tee(2) so that they are
// still there for whoever reads the pipe next (a TNEF stream is then read
// as its bytes arrive). Waits until they decide the kind or the writer is
// gone. False with errno set (EINVAL: not a pipe tee can copy from).
bool PeekPipe(int fd, std::vector<uint8_t>& head)
{
    int copy[2];
    if (::pipe2(copy, O_CLOEXEC) != 0)
        return false;
    bool ok = false;
    for (;;) {
        const ssize_t copied = ::tee(fd, copy[1], InputHeadBytes, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0)
            break;
        head.resize(std::size_t(copied));
        if (copied > 0 && ReadFully(copy[0], head.data(), head.size()) != copied)
            break;
        struct pollfd hangUp = { fd, POLLIN, 0 };
        const bool writerGone = copied == 0 || (::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP));
        if (writerGone || !HeadUndecided(head.data(), head.size())) {
            ok = true;
            break;
        }
        const struct timespec pause = { 0, PipeWaitNanoseconds };
        ::nanosleep(&pause, nullptr);
    }
    const int saved = errno;
    ::close(copy[0]);
    ::close(copy[1]);
    errno = saved;
    return ok;
}

} // namespace

InputKind InputKindOf(const uint8_t* head, std::size_t size)
{
    if (size > InputHeadBytes)
        size = InputHeadBytes;
    if (IsTnefStream(head, size))
        return InputKind::Tnef;
    if (StartsWith(head, size, MboxFromLine))
        return InputKind::Mbox;
    if (StartsWithHeaderField(head, size))
        return InputKind::Message;
    return InputKind::Other;
}

int NewUnnamedTemporaryFile()
{
    const std::string folder = TemporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string path = folder + TemporaryNamePattern;
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(path.c_str());
    return fd;
}

MailInput::MailInput() = default;

MailInput::~MailInput()
{
    if (stream && stream != stdin)
        std::fclose(stream);
}

bool MailInput::Open(const std::string& path)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error = errno;
        return false;
    }
    std::vector<uint8_t> head;
    int readable = fd; // where the input's bytes are read from, at its start
    if (IsSeekableFile(fd, status)) {
        if (!PeekFile(fd, head))
            readable = -1;
    } else if (!S_ISFIFO(status.st_mode) || !PeekPipe(fd, head)) {
        // Any other kind is read once, into a file of its own.
        head.resize(InputHeadBytes);
        const ssize_t got = ReadFully(fd, head.data(), head.size());
        head.resize(got < 0 ? 0 : std::size_t(got));
        readable = got < 0 ? -1 : Spool(fd, head);
    }
    if (readable < 0) {
        error = errno;
        if (!standardInput)
            ::close(fd);
        return false;
    }
    if (readable != fd && !standardInput)
        ::close(fd);
    kind = InputKindOf(head.data(), head.size());
    const bool unread = standardInput && readable == fd; // standard input itself, still unread
    if (kind == InputKind::Mbox || kind == InputKind::Message)
        return OpenMail(unread ? -1 : readable);
    stream = unread ? stdin : ::fdopen(readable, "rb");
    if (!stream) {
        error = errno;
        ::close(readable);
        return false;
    }
    return true;
}

// Mail is parsed from a seekable file of its own: `fd` taken over, or for -1
// standard input (copied first unless it is a regular file).
bool MailInput::OpenMail(int fd)
{
    if (fd < 0) {
        struct stat status;
        const bool seekable = ::fstat(STDIN_FILENO, &status) == 0 && IsSeekableFile(STDIN_FILENO, status);
        fd = seekable ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : Spool(STDIN_FILENO, {});
        if (fd < 0) {
            error = errno;
            return false;
        }
    }
    walk = std::make_unique<TnefPartWalk>(fd, kind == InputKind::Mbox);
    return true;
}

bool MailInput::NextPart(TnefPartFile& part)
{
    if (!walk)
        return false;
    return walk->Next(part, error);
}

std::size_t MailInput::CountRest() { return walk ? walk->CountRest() : 0; }
