/*
 * Formats typed values as indented description lines. The writers hand a finished format to
 * PutLine, which checks that the file takes lines, counts them and turns a failure into a message
 * through WriteFailed. Lists and hex blocks put the keyword on a line of its own and then one
 * numbered line per entry or row, the form ReadNumberedLines collects again. They stop at the
 * first line that fails, leaving the earlier ones written.
 */
#include "describe/desc_file.h"

#include "foundation/cstring.h"
#include "foundation/report_error.h"

#include <cstdarg>

namespace {

constexpr uint32_t HexRowBytes = 16;

// Character column, one space and two upper-case digits per byte.
void FormatHexRow(const uint8_t* bytes, uint32_t count, char (&row)[HexRowBytes * 3 + 2])
{
    static const char Digits[] = "0123456789ABCDEF";
    // Short rows are padded with spaces to the full 16 columns, so the digits begin at the same
    // place in each row, where the reader expects them.
    for (uint32_t i = 0; i < HexRowBytes; ++i) {
        char shown = ' ';
        // Bytes outside printable ASCII show as a dot, which keeps line feeds and NULs from
        // breaking the row; the digits alone carry their value.
        if (i < count)
            shown = bytes[i] >= 0x20 && bytes[i] <= 0x7E ? char(bytes[i]) : '.';
        row[i] = shown;
    }
    row[HexRowBytes] = ' ';
    char* digits = row + HexRowBytes + 1;
    for (uint32_t i = 0; i < count; ++i) {
        digits[2 * i] = Digits[bytes[i] >> 4];
        digits[2 * i + 1] = Digits[bytes[i] & 0xF];
    }
    digits[2 * count] = '\0';
}

} // namespace

// Every line goes through here. Only a file opened for writing takes lines;
// anywhere else the write fails and the read position stays as it is.
int CDescFile::PutLine(const char* lineKeyword, const char* format, ...)
{
    // The message names the line that would have come next, while the count itself stays
    // unchanged.
    if (source != Source::File || reading)
        return WriteFailed(lineKeyword, position + 1);
    va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    // Counted before the result is tested, so a failing line is reported under its own number.
    ++position;
    // The stream's error flag stays set, so after one failure the later lines fail too, even if
    // their own formatting succeeds.
    if (written <= 0 || std::ferror(stream))
        return WriteFailed(lineKeyword, position);
    return DescNextLine;
}

int CDescFile::WriteFailed(const char* lineKeyword, uint32_t lineNumber)
{
    char message[256];
    std::snprintf(message, sizeof message, "Write error on line %ld; command `%s'.", long(lineNumber),
        lineKeyword ? lineKeyword : "");
    ReportError(ErrSet, message);
    return DescFailed;
}

int CDescFile::WriteKeyword(const char* name)
{
    const char* shown = name ? name : "";
    // The empty string padded to a width of `indentation` yields that many spaces, and none at
    // level 0.
    return PutLine(shown, "%*s%s\n", int(indentation), "", shown);
}

int CDescFile::WriteString(const char* name, const char* textValue)
{
    const char* shown = name ? name : "";
    return PutLine(shown, "%*s%s %s\n", int(indentation), "", shown, textValue ? textValue : "");
}

int CDescFile::WriteString(const char* name, const CString& textValue)
{
    return WriteString(name, textValue.GetText());
}

int CDescFile::WriteLong(const char* name, int32_t number)
{
    const char* shown = name ? name : "";
    return PutLine(shown, "%*s%s %ld\n", int(indentation), "", shown, long(number));
}

int CDescFile::WriteULong(const char* name, uint32_t number)
{
    const char* shown = name ? name : "";
    return PutLine(shown, "%*s%s %lu\n", int(indentation), "", shown, static_cast<unsigned long>(number));
}

int CDescFile::WriteShort(const char* name, int16_t number)
{
    const char* shown = name ? name : "";
    return PutLine(shown, "%*s%s %hd\n", int(indentation), "", shown, number);
}

int CDescFile::WriteUShort(const char* name, uint16_t number)
{
    const char* shown = name ? name : "";
    return PutLine(shown, "%*s%s %hu\n", int(indentation), "", shown, number);
}

int CDescFile::WriteNumberedLines(const char* name, const CStringList& list)
{
    const char* shown = name ? name : "";
    if (WriteKeyword(shown) == DescFailed)
        return DescFailed;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        // Numbers start at 0 and stand at the keyword's own indentation. Errors name the list's
        // keyword, not the number.
        if (PutLine(shown, "%*s%ld %s\n", int(indentation), "", long(i), list.GetAt(i)) == DescFailed)
            return DescFailed;
    }
    return DescNextLine;
}

int CDescFile::WriteHexBlock(const char* name, const uint8_t* data, uint32_t size)
{
    const char* shown = name ? name : "";
    if (WriteKeyword(shown) == DescFailed)
        return DescFailed;
    // Null data is written as an empty block: the keyword line without rows, which ReadHexBlock
    // reads back as null and size 0.
    if (!data)
        size = 0;
    // 16 column characters, a space, 32 digits and the NUL make 16 * 3 + 2 = 50.
    char row[HexRowBytes * 3 + 2];
    uint32_t index = 0;
    for (uint32_t offset = 0; offset < size; offset += HexRowBytes, ++index) {
        // 20 bytes make two rows, of 16 and 4 bytes.
        uint32_t count = size - offset < HexRowBytes ? size - offset : HexRowBytes;
        FormatHexRow(data + offset, count, row);
        if (PutLine(shown, "%*s%ld %s\n", int(indentation), "", long(index), row) == DescFailed)
            return DescFailed;
    }
    return DescNextLine;
}
