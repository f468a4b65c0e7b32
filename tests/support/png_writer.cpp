/*
 * Lays out a pixel buffer as a complete PNG in memory, then writes it to disk in one go. WritePng
 * builds the raw rows, StoredZlib wraps them without compressing, and PutChunk frames each part
 * with its length and CRC. The numbers of PNG and zlib go out big-endian through PutBig32, while
 * the lengths inside the deflate blocks are little-endian and written by hand.
 */
#include "tests/support/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Inverting on entry and on exit lets a returned value be passed back as crc to continue over more
// bytes; the default 0 starts from all ones.
uint32_t Crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool isReady = false;
    if (!isReady) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        isReady = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data)
{
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The length counts the data alone, but the CRC also covers the four type bytes, so start is taken
// after the length is written. type must have at least four characters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBig32(out, uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = { 0x78, 0x01 };
    std::size_t at = 0;
    // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, the second
    // marked last. The test stands at the end of the loop so that empty input still gets its final
    // block.
    do {
        const std::size_t count = std::min<std::size_t>(raw.size() - at, 65535);
        const bool isLast = at + count == raw.size();
        out.push_back(isLast ? 1 : 0);
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(count >> 8));
        out.push_back(uint8_t(~count));
        out.push_back(uint8_t(~count >> 8));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + count));
        at += count;
    } while (at < raw.size());
    PutBig32(out, Adler32(raw));
    return out;
}

} // namespace

bool WritePng(const std::string& path, const PixelBuffer& buffer)
{
    const uint32_t width = buffer.pixels && buffer.width > 0 ? uint32_t(buffer.width) : 0;
    const uint32_t height = buffer.pixels && buffer.height > 0 ? uint32_t(buffer.height) : 0;
    if (width == 0 || height == 0)
        return false;

    // Each row: filter type 0, then red, green, blue per pixel.
    std::vector<uint8_t> raw;
    raw.reserve(std::size_t(height) * (1 + std::size_t(width) * 3));
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint32_t* row = buffer.Row(int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            raw.push_back(uint8_t(row[x] >> 16));
            raw.push_back(uint8_t(row[x] >> 8));
            raw.push_back(uint8_t(row[x]));
        }
    }

    std::vector<uint8_t> file = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter choice, no interlace
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool isWritten = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose runs first so that the file is closed even after a short write, and because buffered
    // bytes may fail to reach the disk only at that point.
    return std::fclose(out) == 0 && isWritten;
}
