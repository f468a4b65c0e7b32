/*
 * Turns the value text of a description line into typed fields and gathers the forms that span
 * several lines. The single-value readers take the line NextLine left current and answer
 * DescNextLine once it is stored, so the caller fetches the following one. ReadNumberedLines
 * fetches lines itself and stops with the first foreign line still current; ReadHexBlock builds on
 * it, collecting the rows as strings before sizing and then decoding them.
 */
#include "describe/desc_file.h"

#include "describe/desc_text.h"
#include "foundation/cstring.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"

namespace {

// A hex data row: a 16-character column, one space, then two digits a byte.
constexpr uint32_t HexColumnWidth = 17;
constexpr uint32_t HexRowBytes = 16;
constexpr uint32_t FullHexRowLength = HexColumnWidth + 2 * HexRowBytes;
constexpr uint32_t ShortestHexRowLength = HexColumnWidth + 2;

const char* MalformedHexBlock = "Malformed hex data block in a description.";

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Checks every row before anything is allocated: all rows but the last must
// be full, the last must hold at least one byte. Answers the byte count, or
// false when the rows cannot make a block.
bool HexBlockSize(const CStringList& rows, uint32_t& size)
{
    uint32_t count = rows.GetCount();
    for (uint32_t r = 0; r + 1 < count; ++r) {
        if (rows.GetLengthAt(r) < FullHexRowLength)
            return false;
    }
    // With no rows the index wraps, GetLengthAt answers 0 for it, and the block is refused.
    uint32_t lastLength = rows.GetLengthAt(count - 1);
    if (lastLength < ShortestHexRowLength)
        return false;
    // An odd trailing digit is dropped by the division: a last row of 22 characters gives (22 -
    // 17) / 2 = 2 bytes.
    uint32_t lastBytes = (lastLength - HexColumnWidth) / 2;
    if (lastBytes > HexRowBytes)
        lastBytes = HexRowBytes;
    // Computed in 64 bits so the limit is tested before anything can wrap. Three rows, the last
    // holding 2 bytes, give 2 * 16 + 2 = 34.
    uint64_t total = uint64_t(count - 1) * HexRowBytes + lastBytes;
    if (total > UINT32_MAX)
        return false;
    size = uint32_t(total);
    return true;
}

bool DecodeHexRows(const CStringList& rows, uint8_t* block, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i) {
        const char* row = rows.GetAt(i / HexRowBytes);
        // Byte 18 comes from row 1, whose digits for it start at 17 + 2 * 2 = 21. HexBlockSize has
        // already made sure that both digits exist.
        uint32_t at = HexColumnWidth + 2 * (i % HexRowBytes);
        int high = HexDigitValue(row[at]);
        int low = HexDigitValue(row[at + 1]);
        if (high < 0 || low < 0)
            return false;
        block[i] = uint8_t(high << 4 | low);
    }
    return true;
}

} // namespace

uint64_t ParseDescNumber(const char* text)
{
    if (!text)
        return 0;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    while (IsDescSpace(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') {
        negative = *at == '-';
        ++at;
    }
    uint64_t number = 0;
    for (; IsDescDigit(*at); ++at)
        number = number * 10 + (*at - '0');
    // "-1" becomes 2^64 - 1, whose low 16 bits are 65535 in a uint16_t and -1 in an int16_t.
    return negative ? 0 - number : number;
}

int CDescFile::ReadString(CString& field) { return field.Set(value) ? DescNextLine : DescFailed; }

int CDescFile::ReadULong(uint32_t& field)
{
    field = uint32_t(ParseDescNumber(value));
    return DescNextLine;
}

int CDescFile::ReadULong(int32_t& field)
{
    field = int32_t(uint32_t(ParseDescNumber(value)));
    return DescNextLine;
}

int CDescFile::ReadUShort(uint16_t& field)
{
    field = uint16_t(ParseDescNumber(value));
    return DescNextLine;
}

int CDescFile::ReadUShort(int16_t& field)
{
    field = int16_t(uint16_t(ParseDescNumber(value)));
    return DescNextLine;
}

int CDescFile::ReadByte(uint8_t& field)
{
    field = uint8_t(ParseDescNumber(value));
    return DescNextLine;
}

int CDescFile::ReadByte(int8_t& field)
{
    field = int8_t(uint8_t(ParseDescNumber(value)));
    return DescNextLine;
}

int CDescFile::ReadByte(bool& field)
{
    // Cut to a byte before the test, so 256 reads as false.
    field = uint8_t(ParseDescNumber(value)) != 0;
    return DescNextLine;
}

int CDescFile::ReadNumberedLines(CStringList& list)
{
    for (;;) {
        if (!NextLine())
            return DescEnd;
        // Only the form of the keyword counts, not its number: entries are appended in the order
        // they arrive, even when numbers repeat or skip.
        bool numbered = keywordLength > 0;
        for (uint32_t i = 0; numbered && i < keywordLength; ++i)
            numbered = IsDescDigit(static_cast<unsigned char>(keyword[i]));
        if (!numbered)
            return DescDone;
        if (!list.Append(value))
            return DescFailed;
    }
}

// The character column is ignored; only the digits after it are read.
int CDescFile::ReadHexBlock(uint8_t*& data, uint32_t& size)
{
    data = nullptr;
    size = 0;
    CStringList rows;
    int code = ReadNumberedLines(rows);
    if (code == DescFailed)
        return DescFailed;
    // No rows, or a first row too short for one byte, means an empty block and not an error. The
    // code is passed on so the caller still knows whether a line is waiting (DescDone) or the
    // input ended.
    if (rows.GetCount() == 0 || rows.GetLengthAt(0) < ShortestHexRowLength)
        return code;
    uint32_t bytes;
    if (!HexBlockSize(rows, bytes)) {
        ReportError(ErrSet, MalformedHexBlock);
        return DescFailed;
    }
    auto* block = static_cast<uint8_t*>(HeapAllocate(bytes));
    if (!block)
        return DescFailed;
    if (!DecodeHexRows(rows, block, bytes)) {
        HeapRelease(block);
        ReportError(ErrSet, MalformedHexBlock);
        return DescFailed;
    }
    // The outputs are filled only after every digit has decoded, so each failure leaves them null
    // and 0.
    data = block;
    size = bytes;
    return code;
}

bool CDescFile::EnterNesting()
{
    // A refused level is not counted, so it must not be left either; CDescNesting remembers which
    // case it had.
    if (nesting >= MaxNesting) {
        ReportError(ErrSet, "Description nested more than 64 levels deep.");
        return false;
    }
    ++nesting;
    return true;
}

void CDescFile::LeaveNesting()
{
    // Without this test the unsigned counter would wrap to 65535 and EnterNesting would refuse
    // from then on.
    if (nesting > 0)
        --nesting;
}
