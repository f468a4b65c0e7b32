// Any byte string as mail input: told apart by its first bytes, walked by
// GMime's parser for its TNEF parts (multiparts, forwarded messages, every
// transfer encoding, mbox messages), each part decoded into its own file and
// read by the TNEF reader. The walk that decodes and the walk that only
// counts find the same parts, labels name their message in an mbox, and
// the reader's codes are its own; with no sanitizer report.
#include "mail/mail_input.h"
#include "tnef/tnef_reader.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file of its own, named by a path MailInput can open.
class InputFile {
public:
    InputFile()
        : fd(::memfd_create("mail-in", MFD_CLOEXEC))
        , path("/proc/self/fd/" + std::to_string(fd))
    {
        if (fd < 0)
            std::abort();
    }
    const std::string& Path(const uint8_t* data, size_t size)
    {
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
            std::abort();
        return path;
    }

private:
    int fd;
    std::string path;
};

void ReadStream(std::FILE* file)
{
    TnefReader reader;
    reader.SetDataKept(false);
    TnefAttachmentList list;
    if (!IsTnefResult(reader.Read(file, list)))
        std::abort();
}

// Walks every part, reading each; answers how many there were.
std::size_t ReadParts(MailInput& input)
{
    std::size_t parts = 0;
    unsigned lastMessage = 0;
    TnefPartFile part;
    while (input.NextPart(part)) {
        ++parts;
        const std::string prefix = std::to_string(part.message) + "/";
        const bool inMbox = input.Kind() == InputKind::Mbox;
        if (part.label.empty() || part.message < lastMessage || part.partsInMessage == 0
            || (inMbox && part.label.rfind(prefix, 0) != 0) || (!inMbox && part.message != 1))
            std::abort();
        lastMessage = part.message;
        ReadStream(part.file);
        std::fclose(part.file);
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile file;
    const std::string& path = file.Path(data, size);
    MailInput input;
    if (!input.Open(path))
        return 0;
    if (input.Kind() != InputKind::Message && input.Kind() != InputKind::Mbox) {
        ReadStream(input.Stream());
        return 0;
    }
    const std::size_t decoded = ReadParts(input);
    MailInput again;
    if (!again.Open(path) || (input.Error() == 0 && again.CountRest() != decoded))
        std::abort();
    return 0;
}
