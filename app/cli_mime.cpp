#include "app/cli_mime.h"

#include "app/cli_text.h"
#include "mail/mail_sink.h"
#include "mail/mime_conversion.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t SpoolChunk = 128 * 1024;

// Whether the descriptor is a regular file read from its start, which the
// conversion can read as it stands.
bool IsWholeRegularFile(int fd)
{
    struct stat status { };
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && lseek(fd, 0, SEEK_CUR) == 0;
}

// Copies all of `from` into a new unlinked temporary file; answers its
// descriptor, or -1 with errno set.
int Spool(int from)
{
    const int fd = OpenTemporaryMailFile();
    if (fd < 0)
        return -1;
    const MailSink into = FdSink(fd);
    char buffer[SpoolChunk];
    while (true) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            return fd;
        if (got < 0 || !into(buffer, std::size_t(got))) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
    }
}

// The message's file: the named one, standard input as it stands when it is
// a regular file, else what it gives spooled. -1, with the reason printed,
// when it cannot be had.
int OpenMessage(const CliOptions& options)
{
    int fd;
    if (options.file != "-")
        fd = open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    else if (IsWholeRegularFile(STDIN_FILENO))
        fd = dup(STDIN_FILENO);
    else
        fd = Spool(STDIN_FILENO);
    if (fd < 0)
        Report(DisplayName(options), std::strerror(errno));
    return fd;
}

} // namespace

int RunMime(const CliOptions& options)
{
    const int fd = OpenMessage(options);
    if (fd < 0)
        return ExitFailure;
    MimeConversionOptions conversion;
    conversion.keepTnef = options.keepTnef;
    const MimeConversionResult result = ConvertMimeMessage(fd, FdSink(STDOUT_FILENO), conversion);
    close(fd);
    switch (result.outcome) {
    case MimeConversionOutcome::NoTnef:
    case MimeConversionOutcome::Converted:
        return ExitOk;
    case MimeConversionOutcome::Damaged:
    case MimeConversionOutcome::Failed:
        break;
    }
    Report(DisplayName(options), result.reason);
    return ExitFailure;
}
