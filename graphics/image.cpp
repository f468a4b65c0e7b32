#include "graphics/image.h"

#include "foundation/heap.h"

#include <cstring>

namespace {

constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;
constexpr std::size_t StackSize = 8192;

// The memory block, read front to back. A read that would pass the end fails
// and leaves nothing more to read, so a truncated stream ends the walk.
class ByteSource {
public:
    ByteSource(const uint8_t* bytes, std::size_t byteCount)
        : data(bytes)
        , size(byteCount)
    {
    }

    bool Read(uint8_t* out, std::size_t count)
    {
        if (count > size - position) {
            position = size;
            return false;
        }
        if (count)
            std::memcpy(out, data + position, count);
        position += count;
        return true;
    }

    bool ReadByte(uint8_t& out) { return Read(&out, 1); }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// Data sub-blocks: a count byte, that many bytes, repeated until a count of 0.
class SubBlocks {
public:
    explicit SubBlocks(ByteSource& bytes)
        : source(bytes)
    {
    }

    // Reads the next sub-block into out (room for 255 bytes) and answers its
    // length; a failed read counts as a block of length 0.
    std::size_t ReadBlock(uint8_t* out)
    {
        uint8_t count = 0;
        if (!source.ReadByte(count) || !source.Read(out, count))
            count = 0;
        lastWasEmpty = count == 0;
        return count;
    }

    void SkipRest()
    {
        uint8_t scratch[255];
        while (ReadBlock(scratch) != 0) { }
    }

    bool LastWasEmpty() const { return lastWasEmpty; }

private:
    ByteSource& source;
    bool lastWasEmpty = false;
};

// Variable-width LZW codes of at most 12 bits, packed least significant bit
// first across the data sub-blocks, decoded one value per call. A single code
// yields its whole string through the value stack.
//
// Damaged data ends the image instead of being trusted: a code beyond the
// next free entry, a chain longer than the table or a full stack stops the
// decode, and the rest of the image's sub-blocks are read past.
class LzwDecoder {
public:
    explicit LzwDecoder(SubBlocks& subBlocks)
        : blocks(subBlocks)
    {
    }

    // GIF itself allows 2 to 8; up to 11 the clear and end codes still fit the table.
    static bool IsValidMinCodeSize(int size) { return size >= 2 && size <= MaxCodeBits - 1; }

    void Start(int size)
    {
        minCodeSize = size;
        clearCode = 1 << size;
        endCode = clearCode + 1;
        ResetTable();
        std::memset(buffer, 0, sizeof buffer);
        // The first refill moves buffer[0..1] to the front and the first code
        // then starts at bit 16.
        currentBit = 0;
        lastBit = 0;
        lastByte = 2;
        done = false;
        fresh = true;
        ended = false;
    }

    // The next pixel value, or a value below 0 once the image's data has ended.
    int NextValue()
    {
        if (ended)
            return -1;
        if (fresh) {
            fresh = false;
            return BeginRun();
        }
        if (stackDepth > 0)
            return stack[--stackDepth];

        int code = ReadCode();
        if (code < 0)
            return Finish();
        if (code == clearCode) {
            ResetTable();
            return BeginRun();
        }
        if (code == endCode || code > nextFree)
            return Finish();

        const int incoming = code;
        if (code == nextFree) {
            // The string of the previous code plus its own first value.
            if (!Push(firstValue))
                return Finish();
            code = previousCode;
        }
        for (int steps = 0; code >= clearCode; ++steps) {
            if (steps >= TableSize || !Push(suffix[code]))
                return Finish();
            code = prefix[code];
        }
        firstValue = suffix[code];
        if (!Push(firstValue))
            return Finish();
        AddEntry();
        previousCode = incoming;
        return stack[--stackDepth];
    }

    // Reads up to the end of the image's data.
    void Drain()
    {
        while (NextValue() >= 0) { }
    }

private:
    void ResetTable()
    {
        for (int i = 0; i < TableSize; ++i) {
            prefix[i] = 0;
            suffix[i] = i < clearCode ? uint8_t(i) : 0;
        }
        codeWidth = minCodeSize + 1;
        widthLimit = 2 * clearCode;
        nextFree = clearCode + 2;
        stackDepth = 0;
    }

    // The first code of a run (after the start or a clear code) must be one
    // of the single-value entries: the table holds nothing else yet.
    int BeginRun()
    {
        int code;
        do
            code = ReadCode();
        while (code == clearCode);
        if (code < 0 || code >= clearCode)
            return Finish();
        firstValue = uint8_t(code);
        previousCode = code;
        return firstValue;
    }

    void AddEntry()
    {
        if (nextFree >= TableSize)
            return;
        prefix[nextFree] = uint16_t(previousCode);
        suffix[nextFree] = firstValue;
        ++nextFree;
        if (nextFree >= widthLimit && widthLimit < TableSize) {
            widthLimit *= 2;
            ++codeWidth;
        }
    }

    bool Push(uint8_t value)
    {
        if (stackDepth >= StackSize)
            return false;
        stack[stackDepth++] = value;
        return true;
    }

    int Finish()
    {
        ended = true;
        if (!blocks.LastWasEmpty())
            blocks.SkipRest();
        return -1;
    }

    // The next codeWidth bits, or -1 when the sub-blocks have run out.
    int ReadCode()
    {
        const std::size_t width = std::size_t(codeWidth);
        if (currentBit + width >= lastBit) {
            if (done)
                return -1;
            // Sub-blocks shorter than a code need more than one refill.
            do
                Refill();
            while (currentBit + width > lastBit && !done);
            if (currentBit + width > lastBit)
                return -1;
        }
        // lastBit is at most 257 * 8, so the three bytes stay inside the buffer.
        const std::size_t byte = currentBit >> 3;
        const uint32_t bits
            = uint32_t(buffer[byte]) | uint32_t(buffer[byte + 1]) << 8 | uint32_t(buffer[byte + 2]) << 16;
        const uint32_t code = (bits >> (currentBit & 7)) & ((1u << width) - 1);
        currentBit += width;
        return int(code);
    }

    // Keeps the last two bytes in front and reads the next sub-block behind them.
    void Refill()
    {
        buffer[0] = buffer[lastByte - 2];
        buffer[1] = buffer[lastByte - 1];
        const std::size_t count = blocks.ReadBlock(buffer + 2);
        if (count == 0)
            done = true;
        lastByte = 2 + count;
        currentBit = currentBit + 16 - lastBit;
        lastBit = (2 + count) * 8;
    }

    SubBlocks& blocks;

    int minCodeSize = 2;
    int clearCode = 4;
    int endCode = 5;
    int codeWidth = 3;
    int nextFree = 6;
    int widthLimit = 8;
    int previousCode = 0;
    uint8_t firstValue = 0;
    bool fresh = true;
    bool ended = false;
    uint16_t prefix[TableSize];
    uint8_t suffix[TableSize];
    uint8_t stack[StackSize];
    std::size_t stackDepth = 0;

    uint8_t buffer[280];
    std::size_t currentBit = 0;
    std::size_t lastBit = 0;
    std::size_t lastByte = 2;
    bool done = false;
};

struct ColorTable {
    uint8_t rgb[3 * 256] = {};
    uint16_t count = 0;
};

bool ReadColorTable(ByteSource& source, uint16_t count, ColorTable& table)
{
    if (!source.Read(table.rgb, std::size_t(count) * 3))
        return false;
    table.count = count;
    return true;
}

// What the stream's first image leaves behind.
struct FirstImage {
    ColorTable table;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* pixels = nullptr;
};

// Stores the decoder's values row by row; an interlaced image sends rows
// 0, 8, 16.. then 4, 12.. then 2, 6.. then 1, 3, 5..
void FillPixels(LzwDecoder& decoder, uint8_t* pixels, std::size_t width, std::size_t height, bool interlaced)
{
    static const std::size_t passStart[4] = { 0, 4, 2, 1 };
    static const std::size_t passStep[4] = { 8, 8, 4, 2 };
    std::size_t x = 0;
    std::size_t y = 0;
    int pass = 0;
    for (;;) {
        const int value = decoder.NextValue();
        if (value < 0)
            return;
        pixels[y * width + x] = uint8_t(value);
        if (++x < width)
            continue;
        x = 0;
        if (!interlaced) {
            if (++y >= height)
                return;
            continue;
        }
        y += passStep[pass];
        while (y >= height) {
            if (++pass > 3)
                return;
            y = passStart[pass];
        }
    }
}

// One image: descriptor, local table and data. Only the first (keep) is
// decoded into pixels; the data of the others is read past. False when the
// stream ended inside the image.
bool ReadImage(ByteSource& source, SubBlocks& blocks, LzwDecoder& decoder, const ColorTable& global,
    bool keep, FirstImage& first)
{
    uint8_t descriptor[9];
    if (!source.Read(descriptor, sizeof descriptor))
        return false;
    const uint16_t width = uint16_t(descriptor[4] | descriptor[5] << 8);
    const uint16_t height = uint16_t(descriptor[6] | descriptor[7] << 8);
    const uint8_t packed = descriptor[8];
    const bool hasLocalTable = packed & 0x80;
    const bool interlaced = packed & 0x40;
    ColorTable local;
    if (hasLocalTable && !ReadColorTable(source, uint16_t(1 << ((packed & 7) + 1)), local))
        return false;
    uint8_t minCodeSize;
    if (!source.ReadByte(minCodeSize))
        return false;
    if (!keep) {
        blocks.SkipRest();
        return true;
    }

    first.table = hasLocalTable ? local : global;
    // An empty image has nothing to store, and a huge one is refused.
    const std::size_t count = std::size_t(width) * std::size_t(height);
    uint8_t* pixels = nullptr;
    if (count > 0 && count <= CImage::MaxPixels)
        pixels = static_cast<uint8_t*>(HeapAllocateZeroed(count));
    if (pixels && LzwDecoder::IsValidMinCodeSize(minCodeSize)) {
        decoder.Start(minCodeSize);
        FillPixels(decoder, pixels, width, height, interlaced);
        decoder.Drain();
    } else {
        blocks.SkipRest();
    }
    if (pixels) {
        first.width = width;
        first.height = height;
        first.pixels = pixels;
    }
    return true;
}

} // namespace

CImage::~CImage() { HeapRelease(pixels); }

void CImage::Reset()
{
    HeapRelease(pixels);
    pixels = nullptr;
    std::memset(red, 0, sizeof red);
    std::memset(green, 0, sizeof green);
    std::memset(blue, 0, sizeof blue);
    colorCount = 0;
    width = 0;
    height = 0;
}

bool CImage::ReadFromMemory(const void* data, std::size_t size)
{
    Reset();
    ByteSource source(static_cast<const uint8_t*>(data), size);

    // Header and logical screen; the screen's size, background and aspect are not used.
    uint8_t header[6];
    if (!source.Read(header, sizeof header) || std::memcmp(header, "GIF", 3) != 0)
        return false;
    uint8_t screen[7];
    if (!source.Read(screen, sizeof screen))
        return false;
    ColorTable global;
    if ((screen[4] & 0x80) && !ReadColorTable(source, uint16_t(2 << (screen[4] & 7)), global))
        return false;

    SubBlocks blocks(source);
    LzwDecoder decoder(blocks);
    FirstImage first;
    unsigned imageCount = 0;
    uint8_t introducer;
    while (source.ReadByte(introducer)) {
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            // Every extension is skipped the same way, whatever its label.
            uint8_t label;
            if (!source.ReadByte(label))
                break;
            blocks.SkipRest();
            continue;
        }
        if (introducer != 0x2C)
            continue;
        ++imageCount;
        if (!ReadImage(source, blocks, decoder, global, imageCount == 1, first))
            break;
    }

    for (uint16_t i = 0; i < first.table.count; ++i) {
        red[i] = first.table.rgb[3 * i];
        green[i] = first.table.rgb[3 * i + 1];
        blue[i] = first.table.rgb[3 * i + 2];
    }
    colorCount = first.table.count;
    width = first.width;
    height = first.height;
    pixels = first.pixels;
    return pixels != nullptr;
}
