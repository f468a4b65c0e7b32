#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Builds GIF streams for tests (and for pictures compiled into the program),
// block by block, with a small LZW encoder. Malformed streams are made from
// the same blocks: explicit code sequences, raw bytes, a missing trailer.

struct GifRgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct LzwOptions {
    int minCodeSize = 2;
    // With a full table: emit a clear code (true), or keep coding with the
    // full table until the end (false, a "deferred clear").
    bool clearWhenFull = true;
    // When above 0, a clear code follows every clearEvery data codes.
    std::size_t clearEvery = 0;
};

// The LZW code stream (before splitting into sub-blocks) of the indices,
// which must be below 2^minCodeSize. Starts with a clear code, ends with the
// end code.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, const LzwOptions& options = {});

// Packs explicit codes least significant bit first, each at the width a GIF
// decoder reads it: minCodeSize + 1 after a clear code, one bit more each
// time the decoder's table reaches the next power of two, at most 12.
std::vector<uint8_t> PackCodes(const std::vector<int>& codes, int minCodeSize);

// The bytes as data sub-blocks of at most blockSize bytes, with the
// terminating empty block.
std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& data, std::size_t blockSize = 255);

struct GifImage {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels; // width x height indices, rows top to bottom as shown
    std::vector<GifRgb> localTable; // empty: none
    bool interlaced = false; // rows are then sent in the four-pass order
    LzwOptions lzw;
    std::size_t blockSize = 255;
};

class GifWriter {
public:
    // version is "87a" or "89a".
    explicit GifWriter(const char* version = "89a");

    // The logical screen, with a global colour table when one is given. A
    // table whose size is not a power of two from 2 to 256 is padded with black.
    GifWriter& Screen(uint16_t width, uint16_t height, const std::vector<GifRgb>& globalTable = {});
    GifWriter& Extension(uint8_t label, const std::vector<uint8_t>& data);
    GifWriter& GraphicControl(uint16_t delay, int transparentIndex = -1);
    GifWriter& Comment(const char* text);
    GifWriter& Application(const char* identifier, const std::vector<uint8_t>& data);
    // The image descriptor and the local table.
    GifWriter& Descriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height, bool interlaced,
        const std::vector<GifRgb>& localTable = {});
    // The minimum code size byte and the code stream as sub-blocks.
    GifWriter& Data(uint8_t minCodeSize, const std::vector<uint8_t>& codeStream, std::size_t blockSize = 255);
    // Descriptor and encoded data of a whole image.
    GifWriter& Image(const GifImage& image);
    GifWriter& Raw(const std::vector<uint8_t>& bytes);
    GifWriter& Trailer();

    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    void Table(const std::vector<GifRgb>& table);
    void Word(uint16_t value);

    std::vector<uint8_t> bytes;
};

// The size field (0 to 7) of a table padded as Screen and Descriptor pad it.
int GifTableSizeField(std::size_t entries);
