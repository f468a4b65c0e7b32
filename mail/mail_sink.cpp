/*
 * Makes callbacks that take mail piecewise, answering true once a whole piece is taken.
 */
#include "mail/mail_sink.h"

#include <cerrno>
#include <unistd.h>

MailSink StringSink(std::string& out)
{
    // Captured by reference: the string must outlive the sink and its copies.
    return [&out](const char* bytes, std::size_t size) {
        out.append(bytes, size);
        return true;
    };
}

MailSink FdSink(int fd)
{
    return [fd](const char* bytes, std::size_t size) {
        while (size > 0) {
            ssize_t done = write(fd, bytes, size);
            if (done < 0 && errno == EINTR)
                continue;
            // Zero counts as failure too, as retrying it could loop forever.
            if (done <= 0)
                return false;
            bytes += done;
            size -= std::size_t(done);
        }
        return true;
    };
}

MailSink CountingSink()
{
    return [](const char*, std::size_t) { return true; };
}
