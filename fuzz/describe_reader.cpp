// Feeds arbitrary bytes to the description reader as memory text, driving
// NextLine, the typed readers, ReadNumberedLines and ReadHexBlock the way
// objects do. The sanitizers judge the reads; the checks hold the reader to
// its promises. Texts without CR and NUL are also read from a file, which
// must deliver the same lines. The same bytes are read as an event
// recording too: what was read, written and read back, is the same
// recording and writes the same text.
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/heap.h"
#include "window/recorder.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckCurrentLine(const CDescFile& file)
{
    Check(file.GetKeywordLength() <= CDescFile::MaxLineLength);
    Check(std::strlen(file.GetValue()) <= CDescFile::MaxLineLength);
    Check(std::strlen(file.GetKeyword()) >= file.GetKeywordLength());
}

int CheckHex(CDescFile& file)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    int code = file.ReadHexBlock(data, size);
    Check(code == DescFailed || code == DescEnd || code == DescDone);
    Check((data == nullptr) == (size == 0));
    if (data) {
        volatile uint8_t sink = uint8_t(data[0] + data[size - 1]);
        (void)sink;
    }
    HeapRelease(data);
    return code;
}

int CheckNumberedLines(CDescFile& file)
{
    CStringList list;
    int code = file.ReadNumberedLines(list);
    Check(code == DescEnd || code == DescDone);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        Check(list.GetLengthAt(i) <= CDescFile::MaxLineLength);
    return code;
}

int CheckProperty(CDescFile& file)
{
    uint32_t u32;
    uint16_t u16;
    uint8_t u8;
    CString string;
    file.ReadULong(u32);
    file.ReadUShort(u16);
    file.ReadByte(u8);
    Check(u16 == uint16_t(u32) && u8 == uint8_t(u32));
    Check(file.ReadString(string) == DescNextLine);
    Check(std::strcmp(string.GetText(), file.GetValue()) == 0);
    return DescNextLine;
}

// The reading protocol: DescNextLine reads the next line, DescDone offers the
// current one again. Every block reader reads at least one line, so the loop
// always moves on.
void DriveReader(const std::string& text)
{
    CDescFile file;
    file.OpenText(text.c_str(), true);
    int state = DescNextLine;
    uint32_t lastPosition = 0;
    while (state != DescEnd) {
        if (state == DescNextLine) {
            if (!file.NextLine())
                break;
            Check(file.GetPosition() > lastPosition);
            lastPosition = file.GetPosition();
        }
        Check(file.GetPosition() <= text.size());
        CheckCurrentLine(file);
        if (file.KeywordIs("Hex") || file.KeywordIs("IPCdata"))
            state = CheckHex(file);
        else if (file.KeywordIs("List") || file.KeywordIs("TextLines"))
            state = CheckNumberedLines(file);
        else
            state = CheckProperty(file);
        // A malformed block stops an object; here reading goes on to see more.
        if (state == DescFailed)
            state = DescNextLine;
    }
}

Lines AllLines(CDescFile& file)
{
    Lines lines;
    while (file.NextLine())
        lines.emplace_back(std::string(file.GetKeyword(), file.GetKeywordLength()), file.GetValue());
    return lines;
}

void CompareWithFile(const uint8_t* data, std::size_t size, const std::string& text)
{
    if (std::memchr(data, '\r', size) || std::memchr(data, '\0', size))
        return;
    int descriptor = memfd_create("describe_reader", 0);
    if (descriptor < 0)
        return;
    if (write(descriptor, data, size) != ssize_t(size)) {
        close(descriptor);
        return;
    }
    std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    CDescFile fromFile;
    Check(fromFile.OpenFile(path.c_str(), true));
    Lines fileLines = AllLines(fromFile);
    fromFile.Close();
    close(descriptor);

    CDescFile fromText;
    fromText.OpenText(text.c_str(), true);
    Lines textLines = AllLines(fromText);
    // A file's first line is taken as its header when it says NumLines.
    if (!textLines.empty() && textLines[0].first == "NumLines")
        textLines.erase(textLines.begin());
    Check(fileLines == textLines);
}

// A recording's round trip through a file costs writes: only small ones.
constexpr uint32_t MostEventsWrittenBack = 64;
// The indentation, the keyword and the separator of a written "Screen" line.
constexpr uint32_t TitleLineExtra = 8;

bool SameRecording(const CRecorder& a, const CRecorder& b)
{
    if (!(a.RecordTime == b.RecordTime && a.ReplayTime == b.ReplayTime))
        return false;
    const CDiskEvent* x = a.GetFirst();
    const CDiskEvent* y = b.GetFirst();
    for (; x && y; x = x->GetNext(), y = y->GetNext()) {
        if (!(x->Time == y->Time) || std::strcmp(x->Screen.GetText(), y->Screen.GetText()) != 0
            || !x->Event.SameAs(y->Event))
            return false;
    }
    return x == nullptr && y == nullptr;
}

// The recording written into a fresh memory file: its bytes, or nothing
// when no such file can be made.
std::string WrittenRecording(CRecorder& recorder, int& descriptor)
{
    descriptor = memfd_create("describe_recording", 0);
    if (descriptor < 0)
        return {};
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    CDescFile writer;
    Check(writer.OpenFile(path.c_str(), false));
    Check(recorder.Write(writer) == DescDone);
    Check(writer.Close());
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    lseek(descriptor, 0, SEEK_SET);
    while ((got = read(descriptor, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, std::size_t(got));
    return bytes;
}

void DriveRecording(const std::string& text)
{
    CDescFile file;
    file.OpenText(text.c_str(), true);
    CRecorder recorder;
    const int code = recorder.Read(file);
    Check(code == DescEnd || code == DescDone || code == DescFailed);
    Check(!recorder.IsRecording());
    uint32_t count = 0;
    bool fitsWritten = true;
    for (const CDiskEvent* diskEvent = recorder.GetFirst(); diskEvent; diskEvent = diskEvent->GetNext()) {
        const CEvent& event = diskEvent->Event;
        Check((event.GetIpcData() == nullptr) == (event.GetIpcLength() == 0));
        Check(diskEvent->Line <= text.size());
        // Written one level deeper than it may have stood, a title that
        // filled its line no longer fits one.
        fitsWritten
            = fitsWritten && diskEvent->Screen.GetLength() + TitleLineExtra <= CDescFile::MaxLineLength;
        ++count;
    }
    Check(count == recorder.CountEvents());
    if (count > MostEventsWrittenBack || !fitsWritten)
        return;

    int descriptor = -1;
    const std::string written = WrittenRecording(recorder, descriptor);
    if (descriptor < 0)
        return;
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    CDescFile reader;
    Check(reader.OpenFile(path.c_str(), true));
    CRecorder back;
    Check(back.Read(reader) == DescEnd);
    reader.Close();
    close(descriptor);
    Check(SameRecording(recorder, back));
    const std::string again = WrittenRecording(back, descriptor);
    if (descriptor >= 0)
        close(descriptor);
    Check(again == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    DriveReader(text);
    CompareWithFile(data, size, text);
    DriveRecording(text);
    return 0;
}
