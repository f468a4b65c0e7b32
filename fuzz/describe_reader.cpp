// Feeds arbitrary bytes to the description reader as memory text, driving
// NextLine, the typed readers, ReadNumberedLines and ReadHexBlock the way
// objects do. The sanitizers judge the reads; the checks hold the reader to
// its promises. Texts without CR and NUL are also read from a file, which
// must deliver the same lines.
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/heap.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    DriveReader(text);
    CompareWithFile(data, size, text);
    return 0;
}
