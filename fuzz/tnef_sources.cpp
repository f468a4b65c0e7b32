// Any byte string read through three kinds of byte source: a block in
// memory (its attachments shared), a pipe (whose size is not known, so the
// framer finds the end only by reading) and a real file (read by its
// descriptor). Each gives the same result code, tail, attachments, message
// summary and bodies, and the same calendar item; with no sanitizer report.
#include "tnef/calendar.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

enum class Source { Memory, Pipe, File };

// Larger inputs would not fit in a pipe written before it is read.
constexpr std::size_t MaxPipedSize = 1u << 20;
constexpr int64_t FixedStamp = 0;

std::FILE* PipeOf(const uint8_t* data, size_t size)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETPIPE_SZ, int(MaxPipedSize)) < 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t wrote = write(ends[1], data + done, size - done);
        if (wrote <= 0)
            std::abort();
        done += size_t(wrote);
    }
    close(ends[1]);
    return fdopen(ends[0], "rb");
}

std::FILE* FileOf(const uint8_t* data, size_t size)
{
    int fd = memfd_create("stream", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    return fdopen(fd, "rb");
}

// Reads the bytes from the source through `reader`.
int ReadFrom(Source source, const uint8_t* data, size_t size, TnefReader& reader, TnefAttachmentList& list)
{
    if (source == Source::Memory) {
        TnefBlock* block = TnefBlock::Create(size);
        if (!block)
            std::abort();
        std::memcpy(block->Bytes(), data, size);
        int result = reader.ReadMemory(block, block->Bytes(), size, list);
        block->Release();
        return result;
    }
    std::FILE* file = source == Source::Pipe ? PipeOf(data, size) : FileOf(data, size);
    if (!file)
        std::abort();
    int result = reader.Read(file, list);
    std::fclose(file);
    return result;
}

std::string Text(const std::optional<std::string>& text) { return text ? "=" + *text : "-"; }

std::string Number(const std::optional<uint32_t>& number) { return number ? std::to_string(*number) : "-"; }

// Everything a read gave, as one text.
std::string Describe(
    int result, const TnefReader& reader, const TnefAttachmentList& list, const TnefMessage& m)
{
    std::string seen = std::to_string(result) + " tail " + std::to_string(reader.TrailingBytes()) + "\n";
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        seen += std::string(a->Name()) + " " + std::to_string(a->Size())
            + (a->ChecksumOk() ? " ok" : " mismatch") + (a->IsComplete() ? "" : " incomplete") + "\n";
        if (a->Data())
            seen.append(reinterpret_cast<const char*>(a->Data()), a->Size());
    }
    for (const auto& field : { m.messageClass, m.subject, m.senderName, m.senderAddress, m.sent, m.received,
             m.textBody, m.htmlBody, m.rtfBody })
        seen += Text(field) + "\n";
    seen += Number(m.codePage) + " " + Number(m.internetCodePage) + " " + std::to_string(int(m.rtfStatus))
        + " " + std::to_string(int(m.rtfWraps)) + "\n";
    return seen;
}

std::string ReadAll(Source source, const uint8_t* data, size_t size)
{
    TnefReader reader;
    TnefMessageReader messageReader;
    reader.SetMessageConsumer(&messageReader);
    TnefAttachmentList list;
    int result = ReadFrom(source, data, size, reader, list);
    TnefMessage message;
    messageReader.Finish(message);
    std::string seen = Describe(result, reader, list, message);

    TnefReader calendarReader;
    CalendarItemReader calendar;
    calendarReader.SetMessageConsumer(&calendar);
    calendarReader.SetDataKept(false);
    TnefAttachmentList none;
    ReadFrom(source, data, size, calendarReader, none);
    CalendarItem item;
    if (calendar.Make(item)) {
        item.stamp = FixedStamp; // else the time it was made
        seen += WriteICalendar(item, ICalendarLimit(size), ICalendarKeep::Text).text;
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > MaxPipedSize)
        return 0;
    const std::string fromMemory = ReadAll(Source::Memory, data, size);
    if (ReadAll(Source::Pipe, data, size) != fromMemory || ReadAll(Source::File, data, size) != fromMemory)
        std::abort();
    return 0;
}
