/*
 * Builds GIF streams byte by byte, with control over code widths, clears, block sizes and raw
 * bytes. Each GifWriter call appends to one shared buffer and returns the writer, so the order of
 * calls is the order in the stream: the constructor's signature, then Screen, then extensions and
 * images, then Trailer. Nothing checks that order. Image sends pixels through optional row
 * interlacing, LzwEncode and SubBlocks, while DecoderWidth tells the packer how wide a reader will
 * expect each code to be.
 */
#include "tests/support/gif_writer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Codes are at most 12 bits wide, so the table stops here.
constexpr int MaxCodes = 4096;

// Packs codes of varying width into bytes, lowest bits first: 4 then 5 at 3 bits each make 4 | 5
// << 3 = 0x2C.
class CodePacker {
public:
    void Put(int code, int width)
    {
        // Fewer than 8 bits are left over from the call before, so a 12-bit code fits the 32 with
        // room to spare. A code wider than its width would spill into the next one's bits.
        pending |= uint32_t(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            out.push_back(uint8_t(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }

    std::vector<uint8_t> Finish()
    {
        // The last partial byte is padded with zero bits at the top.
        if (pendingBits > 0)
            out.push_back(uint8_t(pending));
        pending = 0;
        pendingBits = 0;
        return out;
    }

private:
    std::vector<uint8_t> out;
    uint32_t pending = 0;
    int pendingBits = 0;
};

// Follows the code width of a decoder: it adds one table entry for every
// code but the first after a clear, and widens when its next free entry
// reaches the next power of two.
class DecoderWidth {
public:
    explicit DecoderWidth(int startCodeSize)
        : clear(1 << startCodeSize)
        , minCodeSize(startCodeSize)
    {
        Reset();
    }

    int Width() const { return width; }

    // Call after packing each code, as the new width holds only from the next one. With
    // minCodeSize 2, a clear and three codes go at 3 bits; the third brings next to 8, so the
    // fourth takes 4.
    void After(int code)
    {
        if (code == clear) {
            Reset();
            return;
        }
        if (code == clear + 1)
            return;
        // The first code after a clear has no predecessor to join with, so the decoder adds no
        // entry for it.
        if (first) {
            first = false;
            return;
        }
        if (next >= MaxCodes)
            return;
        ++next;
        // The limit stops doubling at 4096, which keeps the width at 12 once the table is full.
        if (next >= limit && limit < MaxCodes) {
            limit *= 2;
            ++width;
        }
    }

private:
    void Reset()
    {
        width = minCodeSize + 1;
        limit = 2 * clear;
        // The two codes after the pixel values are taken by clear and end, so entries start at
        // clear + 2.
        next = clear + 2;
        first = true;
    }

    int clear;
    int minCodeSize;
    int width = 0;
    int limit = 0;
    int next = 0;
    bool first = true;
};

// Rounds up to a power of two from 2 to 256, the only sizes the header can express: 3 gives 4, 0
// gives 2, 300 gives 256.
std::size_t PaddedTableSize(std::size_t entries)
{
    std::size_t size = 2;
    while (size < entries && size < 256)
        size *= 2;
    return size;
}

// Row order of an interlaced image: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<uint8_t> InterlaceRows(const std::vector<uint8_t>& pixels, std::size_t width, std::size_t height)
{
    // Ten rows come out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The pixels must hold width * height
    // entries.
    std::vector<uint8_t> out;
    out.reserve(pixels.size());
    const std::size_t start[4] = { 0, 4, 2, 1 };
    const std::size_t step[4] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t y = start[pass]; y < height; y += step[pass])
            out.insert(out.end(), pixels.begin() + std::ptrdiff_t(y * width),
                pixels.begin() + std::ptrdiff_t((y + 1) * width));
    return out;
}

} // namespace

// Extends the current run while the table knows it, then emits its code and stores the run plus
// one pixel. With minCodeSize 2, pixels 1 1 1 1 give 4 (clear), 1, 6, 1, 5 (end), where 6 stands
// for 1 1.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, const LzwOptions& options)
{
    const int clear = 1 << options.minCodeSize;
    const int end = clear + 1;
    CodePacker packer;
    DecoderWidth decoder(options.minCodeSize);
    auto emit = [&](int code) {
        packer.Put(code, decoder.Width());
        decoder.After(code);
    };

    std::unordered_map<uint32_t, int> table;
    // Runs one entry ahead of the decoder, which learns an entry only from the following code;
    // that is why widths come from DecoderWidth and not from this counter.
    int nextCode = clear + 2;
    auto reset = [&] {
        table.clear();
        nextCode = clear + 2;
    };

    emit(clear);
    if (indices.empty()) {
        emit(end);
        return packer.Finish();
    }
    // Masking keeps pixels below the clear code: with minCodeSize 2, an index of 5 becomes 1.
    int prefix = indices[0] & (clear - 1);
    std::size_t codesSinceClear = 0;
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int value = indices[i] & (clear - 1);
        // Prefix and pixel share one key without clashing as long as a pixel fits 8 bits.
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(value);
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        ++codesSinceClear;
        // Zero turns the periodic clear off. The run just found is not stored here, since the
        // table has been emptied.
        if (options.clearEvery && codesSinceClear >= options.clearEvery) {
            emit(clear);
            reset();
            codesSinceClear = 0;
        } else if (nextCode < MaxCodes) {
            // If the table is full and clearWhenFull is off, neither branch runs: the table stays
            // frozen and coding goes on with it.
            table[key] = nextCode++;
        } else if (options.clearWhenFull) {
            emit(clear);
            reset();
        }
        prefix = value;
    }
    // The loop always leaves one run unsent, so it goes out before the end code.
    emit(prefix);
    emit(end);
    return packer.Finish();
}

// Packs the given codes as they are, adding no clear or end, so a caller can build streams
// LzwEncode would not produce.
std::vector<uint8_t> PackCodes(const std::vector<int>& codes, int minCodeSize)
{
    CodePacker packer;
    DecoderWidth decoder(minCodeSize);
    for (int code : codes) {
        packer.Put(code, decoder.Width());
        decoder.After(code);
    }
    return packer.Finish();
}

std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& data, std::size_t blockSize)
{
    // The length must fit one byte, and a size of 0 would never advance the loop.
    if (blockSize < 1 || blockSize > 255)
        blockSize = 255;
    std::vector<uint8_t> out;
    // 600 bytes at 255 become blocks of 255, 255 and 90, then the zero length that ends the chain.
    // Empty data yields just that zero.
    for (std::size_t at = 0; at < data.size(); at += blockSize) {
        const std::size_t count = std::min(blockSize, data.size() - at);
        out.push_back(uint8_t(count));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
    }
    out.push_back(0);
    return out;
}

int GifTableSizeField(std::size_t entries)
{
    int field = 0;
    // A field of n stands for 2 << n entries: 5 colours pad to 8, which gives 2.
    while ((std::size_t(2) << field) < PaddedTableSize(entries))
        ++field;
    return field;
}

GifWriter::GifWriter(const char* version)
{
    bytes = { 'G', 'I', 'F' };
    for (int i = 0; i < 3; ++i)
        bytes.push_back(uint8_t(version[i]));
}

GifWriter& GifWriter::Screen(uint16_t width, uint16_t height, const std::vector<GifRgb>& globalTable)
{
    Word(width);
    Word(height);
    // Colour resolution 8 bits (bits 4 to 6), not used by readers.
    uint8_t packed = 0x70;
    // The top bit announces a colour table and the low three give its size, so Table must follow
    // these header bytes directly.
    if (!globalTable.empty())
        packed |= uint8_t(0x80 | GifTableSizeField(globalTable.size()));
    bytes.push_back(packed);
    bytes.push_back(0); // background index
    bytes.push_back(0); // aspect ratio
    if (!globalTable.empty())
        Table(globalTable);
    return *this;
}

GifWriter& GifWriter::Extension(uint8_t label, const std::vector<uint8_t>& data)
{
    bytes.push_back(0x21);
    bytes.push_back(label);
    const std::vector<uint8_t> blocks = SubBlocks(data);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    return *this;
}

// A negative index means no transparency: the flag and index bytes are both 0. The delay goes low
// byte first, 300 as 0x2C 0x01.
GifWriter& GifWriter::GraphicControl(uint16_t delay, int transparentIndex)
{
    const uint8_t flags = transparentIndex >= 0 ? 1 : 0;
    return Extension(0xF9,
        { flags, uint8_t(delay), uint8_t(delay >> 8),
            uint8_t(transparentIndex >= 0 ? transparentIndex : 0) });
}

GifWriter& GifWriter::Comment(const char* text)
{
    return Extension(0xFE, std::vector<uint8_t>(text, text + std::strlen(text)));
}

GifWriter& GifWriter::Application(const char* identifier, const std::vector<uint8_t>& data)
{
    // The application block is an 11-byte sub-block of its own, then the data.
    bytes.push_back(0x21);
    bytes.push_back(0xFF);
    bytes.push_back(11);
    // Reads exactly 11 characters, so the identifier must be at least that long.
    for (int i = 0; i < 11; ++i)
        bytes.push_back(uint8_t(identifier[i]));
    const std::vector<uint8_t> blocks = SubBlocks(data);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    return *this;
}

GifWriter& GifWriter::Descriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
    bool interlaced, const std::vector<GifRgb>& localTable)
{
    bytes.push_back(0x2C);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    uint8_t packed = interlaced ? 0x40 : 0;
    if (!localTable.empty())
        packed |= uint8_t(0x80 | GifTableSizeField(localTable.size()));
    bytes.push_back(packed);
    if (!localTable.empty())
        Table(localTable);
    return *this;
}

GifWriter& GifWriter::Data(uint8_t minCodeSize, const std::vector<uint8_t>& codeStream, std::size_t blockSize)
{
    // The code size stands bare before the sub-blocks and is not checked against the stream.
    bytes.push_back(minCodeSize);
    const std::vector<uint8_t> blocks = SubBlocks(codeStream, blockSize);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    return *this;
}

GifWriter& GifWriter::Image(const GifImage& image)
{
    Descriptor(image.left, image.top, image.width, image.height, image.interlaced, image.localTable);
    // Rows are reordered before compression, because a reader decodes them in stream order.
    const std::vector<uint8_t> ordered
        = image.interlaced ? InterlaceRows(image.pixels, image.width, image.height) : image.pixels;
    return Data(uint8_t(image.lzw.minCodeSize), LzwEncode(ordered, image.lzw), image.blockSize);
}

GifWriter& GifWriter::Raw(const std::vector<uint8_t>& raw)
{
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
}

GifWriter& GifWriter::Trailer()
{
    bytes.push_back(0x3B);
    return *this;
}

void GifWriter::Table(const std::vector<GifRgb>& table)
{
    const std::size_t size = PaddedTableSize(table.size());
    for (std::size_t i = 0; i < size; ++i) {
        // Fills up to the size the header announced with default entries; colours past 256 are
        // left out.
        const GifRgb c = i < table.size() ? table[i] : GifRgb {};
        bytes.push_back(c.r);
        bytes.push_back(c.g);
        bytes.push_back(c.b);
    }
}

void GifWriter::Word(uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}
