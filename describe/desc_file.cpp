#include "describe/desc_file.h"

#include "describe/desc_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsBlank(const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (!IsDescSpace(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Copies bytes from source to destination up to the first LF or CR, at most
// limit of them, and answers how many were copied. Sixteen bytes at a time
// where the processor allows; nothing is read at or beyond source + limit.
[[gnu::always_inline]] inline uint32_t CopyUpToLineEnd(char* destination, const char* source, uint32_t limit)
{
    uint32_t at = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; at + 16 <= limit; at += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at), chunk);
        __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn));
        int mask = _mm_movemask_epi8(ends);
        if (mask)
            return at + uint32_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; at < limit && !IsLineEnd(source[at]); ++at)
        destination[at] = source[at];
    return at;
}

enum class Scan { Separator, NotSeparator };

constexpr uint32_t LineChunk = 16;

// The first position in [from, length) of line whose byte is (or is not) a
// space or tab; length when there is none. With SSE2 the bytes are read in
// the same 16-byte pieces, counted from the line's start, in which they were
// copied, so the reads are served straight from the copy; bytes after
// length that a piece holds are ignored.
[[gnu::always_inline]] inline uint32_t ScanLine(const char* line, uint32_t from, uint32_t length, Scan scan)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    unsigned wanted = scan == Scan::Separator ? 0u : 0xFFFFu;
    for (uint32_t base = from & ~15u; base < length; base += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + base));
        __m128i separators = _mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab));
        unsigned mask = (unsigned(_mm_movemask_epi8(separators)) ^ wanted) & 0xFFFFu;
        if (from > base)
            mask &= ~0u << (from - base);
        if (mask) {
            uint32_t found = base + uint32_t(__builtin_ctz(mask));
            return found < length ? found : length;
        }
    }
    return length;
#else
    bool separator = scan == Scan::Separator;
    while (from < length && IsDescSeparator(static_cast<unsigned char>(line[from])) != separator)
        ++from;
    return from;
#endif
}

// Where the keyword starts (the first byte that is not a space or tab) and
// ends (the next space or tab), both limited to length. Most lines have both
// in their first 16 bytes, which one read settles.
[[gnu::always_inline]] inline void FindKeyword(
    const char* line, uint32_t length, uint32_t& start, uint32_t& end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    uint32_t valid = length < LineChunk ? length : LineChunk;
    unsigned validMask = (1u << valid) - 1;
    unsigned separators
        = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab))))
        & validMask;
    unsigned others = ~separators & validMask;
    if (others) {
        start = uint32_t(__builtin_ctz(others));
        unsigned ends = separators & (~0u << start);
        if (ends)
            end = uint32_t(__builtin_ctz(ends));
        else
            end = ScanLine(line, valid, length, Scan::Separator);
        return;
    }
    start = ScanLine(line, valid, length, Scan::NotSeparator);
#else
    start = ScanLine(line, 0, length, Scan::NotSeparator);
#endif
    end = ScanLine(line, start, length, Scan::Separator);
}

} // namespace

CDescFile::CDescFile()
{
    std::memset(line, 0, sizeof line);
    ClearLine();
}

CDescFile::~CDescFile() { Close(); }

bool CDescFile::OpenFile(const char* path, bool forReading)
{
    Close();
    if (!path)
        return false;
    std::FILE* opened = std::fopen(path, forReading ? "r" : "w");
    if (!opened)
        return false;
    if (!forReading) {
        StartWriting(opened);
        return true;
    }
    source = Source::File;
    stream = opened;
    reading = true;
    SkipHeader();
    return true;
}

bool CDescFile::OpenNewFile(const char* path)
{
    Close();
    if (!path) {
        errno = EINVAL;
        return false;
    }
    // O_EXCL alone already refuses a symbolic link in the name's place;
    // O_NOFOLLOW says so once more.
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    std::FILE* opened = fdopen(descriptor, "w");
    if (!opened) {
        const int reason = errno;
        close(descriptor);
        unlink(path);
        errno = reason;
        return false;
    }
    StartWriting(opened);
    return true;
}

void CDescFile::StartWriting(std::FILE* opened)
{
    source = Source::File;
    stream = opened;
    reading = false;
    // The digits are patched by Close once the number of lines is known.
    PutLine("NumLines", "%*s%s 00000000\n", 0, "", "NumLines");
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
            bool patched = std::fseek(stream, 0, SEEK_SET) == 0
                && std::fprintf(stream, "%*s%s %08ld", 0, "", "NumLines", long(lines)) > 0;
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

[[gnu::always_inline]] inline bool CDescFile::ReadRawLine(uint32_t& length)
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
[[gnu::always_inline]] inline bool CDescFile::ReadTextLine(uint32_t& length)
{
    if (position >= textLength)
        return false;
    uint32_t limit = textLength - position;
    if (limit > MaxLineLength)
        limit = MaxLineLength;
    // NextLine ends the copy with its NUL.
    length = CopyUpToLineEnd(line, text + position, limit);
    position += length;
    while (position < textLength && IsLineEnd(text[position]))
        ++position;
    return true;
}

// Keyword: from the first character that is not a space or tab up to the
// next space or tab; exactly one separator is skipped; the rest is the value.
bool CDescFile::NextLine()
{
    if (linePending) {
        linePending = false;
        return true;
    }
    for (;;) {
        uint32_t length;
        if (!ReadRawLine(length)) {
            ClearLine();
            return false;
        }
        // File lines keep their line ends; up to two of CR and LF are
        // dropped. Being white space, they do not decide whether a line is blank.
        if (source == Source::File) {
            for (int dropped = 0; dropped < 2 && length > 0 && IsLineEnd(line[length - 1]); ++dropped)
                --length;
        }
        uint32_t start;
        uint32_t end;
        FindKeyword(line, length, start, end);
        if (start == length
            || (IsDescSpace(static_cast<unsigned char>(line[start]))
                && IsBlank(line + start, length - start)))
            continue;
        line[length] = '\0';
        keyword = line + start;
        keywordLength = end - start;
        value = line + (end < length ? end + 1 : end);
        return true;
    }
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
