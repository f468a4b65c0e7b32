// Any byte string through the TNEF reader: a defined result code, attachments
// whose bytes and names can be read, names that are valid UTF-8 of at most
// 255 bytes, the same attachments however the stream is read (whole, piece
// by piece with a completion hook, counted without keeping bytes, or counted
// with every property block walked as it streams past, or counted keeping
// only the attachments that are messages), embedded messages read from their
// parent's bytes as they would be from a file, and no sanitizer report.
#include "tnef/tnef_reader.h"
#include "foundation/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxNameBytes = 255;

// Streamed: counted, with every property block walked as it streams past.
// Messages: counted, keeping the bytes of the attachments that are messages.
enum class Mode { Whole, Hooked, Counted, Streamed, Messages };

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

bool IsDefinedResult(int result)
{
    switch (result) {
    case TnefOk:
    case TnefNoSignature:
    case TnefBadSignature:
    case TnefNoKey:
    case TnefTooLong:
    case TnefTruncated:
    case TnefNoMemory:
    case TnefBadLevel:
    case TnefNoAttachment:
        return true;
    default:
        return false;
    }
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

int ReadAs(Mode mode, const uint8_t* data, size_t size, std::vector<Seen>& seen)
{
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        std::abort();
    TnefAttachmentList list;
    TnefReader reader;
    volatile uint32_t sum = 0;
    if (mode == Mode::Hooked) {
        reader.SetCompletionHook([&](TnefAttachment& a) {
            for (uint32_t i = 0; i < a.Size(); i += 4096)
                sum = sum + a.Data()[i];
            a.ReleaseData();
        });
    }
    reader.SetDataKept(mode == Mode::Whole || mode == Mode::Hooked);
    if (mode == Mode::Streamed || mode == Mode::Messages)
        reader.SetStreamedBlockLimit(0);
    reader.SetMessagesKept(mode == Mode::Messages);
    int result = reader.Read(file, list);
    std::fclose(file);
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<Seen> whole;
    int result = ReadAs(Mode::Whole, data, size, whole);
    if (!IsDefinedResult(result))
        std::abort();
    for (Mode mode : { Mode::Hooked, Mode::Counted, Mode::Streamed, Mode::Messages }) {
        std::vector<Seen> other;
        if (ReadAs(mode, data, size, other) != result || other != whole)
            std::abort();
    }
    return 0;
}
