// Any byte string through the TNEF reader: a defined result code, attachments
// whose bytes and names can be read, names that are valid UTF-8 of at most
// 255 bytes, the same attachments and the same tail however the stream is
// read (whole, piece by piece with a completion hook, counted without
// keeping bytes, or counted with every property block walked as it streams
// past, or counted keeping only the attachments that are messages, or from a
// real file with the bytes left in it), embedded messages read from their
// parent's bytes as they would be from a file, message property lists
// filtered as they stream past giving the properties the whole list gives,
// and no sanitizer report.
#include "tnef/tnef_reader.h"
#include "foundation/utf8.h"
#include "tnef/mapi_properties.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MaxNameBytes = 255;

// Streamed: counted, with every property block walked as it streams past.
// Messages: counted, keeping the bytes of the attachments that are messages.
// InFile: from a real file, the attachments' bytes left in it.
enum class Mode { Whole, Hooked, Counted, Streamed, Messages, InFile };

struct Seen {
    std::string name;
    uint32_t size;
    bool checksumOk;
    bool complete;
    bool operator==(const Seen&) const = default;
};

bool IsValidUtf8(const char* text)
{
    std::size_t count = std::strlen(text);
    for (std::size_t at = 0; at < count;) {
        Utf8Char c = Utf8Decode(text, count, at);
        if (static_cast<unsigned char>(text[at]) >= 0x80 && c.length < 2)
            return false;
        at += c.length;
    }
    return true;
}

void Record(const TnefAttachmentList& list, std::vector<Seen>& seen)
{
    for (TnefAttachment* a = list.First(); a; a = list.Next(a))
        seen.push_back({ a->Name(), a->Size(), a->ChecksumOk(), a->IsComplete() });
}

// An embedded message read from its parent's bytes gives what the same
// bytes give read as a file.
void CheckEmbedded(const TnefAttachment& message)
{
    TnefAttachmentList shared;
    TnefReader reader;
    int result = reader.ReadEmbedded(message, shared);
    std::FILE* file = fmemopen(const_cast<uint8_t*>(message.Data()), message.Size(), "rb");
    if (!file)
        std::abort();
    TnefAttachmentList copied;
    int fileResult = reader.Read(file, copied);
    std::fclose(file);
    std::vector<Seen> fromShare, fromFile;
    Record(shared, fromShare);
    Record(copied, fromFile);
    if (result != fileResult || fromShare != fromFile)
        std::abort();
}

std::FILE* RealFile(const uint8_t* data, size_t size)
{
    int fd = memfd_create("stream", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    return fdopen(fd, "rb");
}

// The bytes an attachment left in the file stand there.
void CheckBytesInFile(const TnefAttachment& a, const uint8_t* stream, size_t size)
{
    FileBytes bytes = a.Bytes();
    if (bytes.data || bytes.fd < 0 || bytes.size == 0)
        return;
    if (bytes.offset > size || bytes.size > size - bytes.offset)
        std::abort();
    std::vector<uint8_t> read(bytes.size);
    if (pread(bytes.fd, read.data(), read.size(), off_t(bytes.offset)) != ssize_t(read.size())
        || std::memcmp(read.data(), stream + bytes.offset, read.size()) != 0)
        std::abort();
}

// Keeps the bytes the reader hands its data writer, and whether each
// attribute's came whole.
struct Taken : TnefDataWriter {
    bool Begin(uint32_t) override
    {
        bytes.emplace_back();
        return true;
    }
    void Write(const uint8_t* piece, std::size_t count) override
    {
        if (bytes.empty())
            std::abort();
        bytes.back().append(reinterpret_cast<const char*>(piece), count);
    }
    void End(bool whole) override { wholes.push_back(whole); }
    std::vector<std::string> bytes;
    std::vector<bool> wholes;
};

// An attachment whose bytes were written got them whole, as the file holds them.
void CheckWritten(const TnefAttachment& a, const Taken& taken)
{
    if (taken.bytes.size() != taken.wholes.size())
        std::abort();
    const FileBytes bytes = a.Bytes();
    std::string inFile(bytes.size, '\0');
    if (bytes.fd < 0
        || pread(bytes.fd, inFile.data(), inFile.size(), off_t(bytes.offset)) != ssize_t(inFile.size()))
        std::abort();
    for (std::size_t i = 0; i < taken.bytes.size(); ++i) {
        if (taken.wholes[i] && taken.bytes[i] == inFile)
            return;
    }
    std::abort();
}

int ReadAs(Mode mode, const uint8_t* data, size_t size, std::vector<Seen>& seen, uint64_t& tail)
{
    std::FILE* file
        = mode == Mode::InFile ? RealFile(data, size) : fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        std::abort();
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataLeftInFile(mode == Mode::InFile);
    Taken taken;
    if (mode == Mode::InFile)
        reader.SetDataWriter(&taken);
    volatile uint32_t sum = 0;
    if (mode == Mode::Hooked) {
        reader.SetCompletionHook([&](TnefAttachment& a) {
            for (uint32_t i = 0; i < a.Size(); i += 4096)
                sum = sum + a.Data()[i];
            a.ReleaseData();
        });
    }
    reader.SetDataKept(mode == Mode::Whole || mode == Mode::Hooked || mode == Mode::InFile);
    if (mode == Mode::Streamed || mode == Mode::Messages)
        reader.SetStreamedBlockLimit(0);
    reader.SetMessagesKept(mode == Mode::Messages);
    int result = reader.Read(file, list);
    std::fclose(file);
    tail = reader.TrailingBytes();
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        if (mode == Mode::InFile)
            CheckBytesInFile(*a, data, size);
        if (mode == Mode::InFile && a->BytesWritten() && a->IsComplete())
            CheckWritten(*a, taken);
        if (std::strlen(a->Name()) > MaxNameBytes || !IsValidUtf8(a->Name()) || !a->HasFinalName())
            std::abort();
        if (mode == Mode::Whole) {
            for (uint32_t i = 0; i < a->Size(); i += 4096)
                sum = sum + a->Data()[i];
        }
        if (mode == Mode::Messages && (a->Data() != nullptr) != IsEmbeddedMessage(*a))
            std::abort();
        if (mode == Mode::Messages && IsEmbeddedMessage(*a))
            CheckEmbedded(*a);
        seen.push_back({ a->Name(), a->Size(), a->ChecksumOk(), a->IsComplete() });
    }
    return result;
}

// One property as a property walk finds it: tag, name and first value.
struct Found {
    uint16_t type;
    uint16_t id;
    uint32_t nameNumber;
    uint32_t valueCount;
    std::string value;
    bool operator==(const Found&) const = default;
};

// Records what a property walk gives: every property but those named by
// strings.
class Recording : public MapiPropertySink {
public:
    MapiTake Wants(const MapiPropertyHead& head) override
    {
        return !head.named || head.nameIsNumber ? MapiTake::First : MapiTake::Skip;
    }
    void Property(const MapiPropertyHead& head, const MapiValue& value) override
    {
        pending.push_back({ head.type, head.id, head.nameNumber, value.count,
            std::string(reinterpret_cast<const char*>(value.data), value.data ? value.length : 0) });
    }
    std::vector<Found> pending;
};

// Takes every message property list whole and walks it, or takes it by
// properties as it streams past; what attributes read whole gave counts.
class ListRecorder : public TnefMessageConsumer {
public:
    explicit ListRecorder(bool byProperties)
        : filtered(byProperties)
    {
    }
    TnefAttributeUse Use(uint16_t tag, uint32_t) override
    {
        constexpr uint16_t TagMessageProperties = 0x9003;
        if (tag != TagMessageProperties)
            return TnefAttributeUse::Skip;
        return filtered ? TnefAttributeUse::Properties : TnefAttributeUse::Whole;
    }
    MapiTake Wants(const MapiPropertyHead& head) override { return recording.Wants(head); }
    void Property(const MapiPropertyHead& head, const MapiValue& value) override
    {
        recording.Property(head, value);
    }
    void Attribute(uint16_t, const uint8_t* data, uint32_t length) override
    {
        MapiHeldList list(data, data ? length : 0);
        WalkMapiList(list, recording);
    }
    void AttributeEnd(bool complete, bool) override
    {
        if (complete)
            found.insert(found.end(), recording.pending.begin(), recording.pending.end());
        recording.pending.clear();
    }
    std::vector<Found> found;

private:
    bool filtered;
    Recording recording;
};

void CheckFilteredProperties(const uint8_t* data, size_t size)
{
    std::vector<Found> results[2];
    for (bool byProperties : { false, true }) {
        std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        TnefAttachmentList list;
        TnefReader reader;
        reader.SetDataKept(false);
        ListRecorder recorder(byProperties);
        reader.SetMessageConsumer(&recorder);
        reader.Read(file, list);
        std::fclose(file);
        results[byProperties] = recorder.found;
    }
    if (results[0] != results[1])
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<Seen> whole;
    uint64_t tail = 0;
    int result = ReadAs(Mode::Whole, data, size, whole, tail);
    if (!IsTnefResult(result))
        std::abort();
    for (Mode mode : { Mode::Hooked, Mode::Counted, Mode::Streamed, Mode::Messages, Mode::InFile }) {
        std::vector<Seen> other;
        uint64_t otherTail = 0;
        if (ReadAs(mode, data, size, other, otherTail) != result || other != whole || otherTail != tail)
            std::abort();
    }
    CheckFilteredProperties(data, size);
    return 0;
}
