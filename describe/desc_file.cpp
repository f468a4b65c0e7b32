#include "describe/desc_file.h"

#include "describe/desc_text.h"

#include <cstring>

namespace {

bool IsBlank(const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (!IsDescSpace(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

CDescFile::CDescFile()
{
    std::memset(line, 0, sizeof line);
    ClearLine();
}

CDescFile::~CDescFile()
{
    Close();
}

bool CDescFile::OpenFile(const char* path, bool forReading)
{
    Close();
    if (!path)
        return false;
    std::FILE* opened = std::fopen(path, forReading ? "r" : "w");
    if (!opened)
        return false;
    source = Source::File;
    stream = opened;
    reading = forReading;
    if (reading) {
        SkipHeader();
        return true;
    }
    // The digits are patched by Close once the number of lines is known.
    PutLine("NumLines", "%*s%s 00000000\n", 0, "", "NumLines");
    return true;
}

bool CDescFile::OpenText(const char* memoryText, bool forReading)
{
    Close();
    source = Source::Text;
    text = memoryText ? memoryText : "";
    std::size_t length = std::strlen(text);
    // The position is 32 bits wide; a text cannot run past what it can count.
    textLength = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
    reading = forReading;
    return true;
}

// A header line "NumLines <count>" is consumed; any other first line is kept
// for the first NextLine, as if the file had been rewound, which also works
// on streams that cannot seek.
void CDescFile::SkipHeader()
{
    if (NextLine() && !KeywordIs("NumLines"))
        linePending = true;
}

bool CDescFile::Close()
{
    bool completed = true;
    if (source == Source::File) {
        if (!reading) {
            bool failedBefore = std::ferror(stream) != 0;
            // Eight digits replace the placeholder; a larger count would run
            // into the next line, so it is held at the largest that fits.
            uint32_t lines = position > 99999999u ? 99999999u : position;
            bool patched = std::fseek(stream, 0, SEEK_SET) == 0 &&
                           std::fprintf(stream, "%*s%s %08ld", 0, "", "NumLines", long(lines)) > 0;
            bool flushed = std::fclose(stream) == 0;
            completed = !failedBefore && patched && flushed;
            if (!failedBefore && !completed)
                WriteFailed("NumLines", position);
        } else {
            std::fclose(stream);
        }
    }
    source = Source::Closed;
    text = nullptr;
    stream = nullptr;
    reading = false;
    position = 0;
    indentation = 0;
    textLength = 0;
    nesting = 0;
    linePending = false;
    ClearLine();
    return completed;
}

void CDescFile::ClearLine()
{
    line[0] = '\0';
    line[LineBufferSize - 1] = '\0';
    keyword = line;
    value = line;
    keywordLength = 0;
}

bool CDescFile::NextLine()
{
    if (linePending) {
        linePending = false;
        return true;
    }
    uint32_t length;
    do {
        if (!ReadRawLine(length)) {
            ClearLine();
            return false;
        }
    } while (IsBlank(line, length));
    // Files keep their line ends; up to two of CR and LF are dropped.
    for (int dropped = 0; dropped < 2 && length > 0 && IsLineEnd(line[length - 1]); ++dropped)
        line[--length] = '\0';
    SplitLine();
    return true;
}

bool CDescFile::ReadRawLine(uint32_t& length)
{
    switch (source) {
    case Source::File:
        return ReadFileLine(length);
    case Source::Text:
        return ReadTextLine(length);
    case Source::Closed:
        break;
    }
    return false;
}

// At most MaxLineLength characters up to and including a line feed; a longer
// physical line arrives in pieces, each counting as a line. A NUL byte ends
// the line's text (the rest of that piece is dropped).
bool CDescFile::ReadFileLine(uint32_t& length)
{
    if (!reading || !std::fgets(line, int(MaxLineLength) + 1, stream))
        return false;
    ++position;
    length = static_cast<uint32_t>(std::strlen(line));
    return true;
}

// A line of memory text ends at LF, CR or the text's end; the run of CR and
// LF after it is passed over. A line longer than MaxLineLength is split into
// pieces of that length, as in files.
bool CDescFile::ReadTextLine(uint32_t& length)
{
    if (position >= textLength)
        return false;
    const char* start = text + position;
    uint32_t limit = textLength - position;
    if (limit > MaxLineLength)
        limit = MaxLineLength;
    const void* lineFeed = std::memchr(start, '\n', limit);
    uint32_t end = lineFeed ? uint32_t(static_cast<const char*>(lineFeed) - start) : limit;
    const void* carriageReturn = std::memchr(start, '\r', end);
    if (carriageReturn)
        end = uint32_t(static_cast<const char*>(carriageReturn) - start);
    std::memcpy(line, start, end);
    line[end] = '\0';
    position += end;
    while (position < textLength && IsLineEnd(text[position]))
        ++position;
    length = end;
    return true;
}

// Keyword: from the first character that is not a space or tab up to the
// next space or tab; exactly one separator is skipped; the rest is the value.
void CDescFile::SplitLine()
{
    const char* at = line;
    while (IsDescSeparator(static_cast<unsigned char>(*at)))
        ++at;
    keyword = at;
    while (*at && !IsDescSeparator(static_cast<unsigned char>(*at)))
        ++at;
    keywordLength = uint32_t(at - keyword);
    if (*at)
        ++at;
    value = at;
}

bool CDescFile::KeywordIs(const char* name) const
{
    if (!name)
        name = "";
    std::size_t length = std::strlen(name);
    return length == keywordLength && std::memcmp(keyword, name, length) == 0;
}

void CDescFile::Indent()
{
    if (indentation < UINT16_MAX)
        ++indentation;
}

void CDescFile::Outdent()
{
    if (indentation > 0)
        --indentation;
}
