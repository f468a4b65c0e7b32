#pragma once

#include <cstddef>
#include <cstdint>

// One palettized image: a colour map of up to 256 RGB entries and one colour
// index byte per pixel, rows top to bottom without padding. Filled by
// decoding GIF87a / GIF89a data; only the first image of a stream is kept.
//
// The pixels, when there are any, hold exactly width x height bytes; an
// image without pixels has the size 0 x 0. Pixels that the data never
// reaches are 0.
class CImage {
public:
    // The largest image kept, in pixels; larger ones are read past.
    static constexpr std::size_t MaxPixels = std::size_t(16) << 20;

    CImage() = default;
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    void Reset();

    // Decodes the GIF stream in the block. True when the stream's first
    // image was found and its pixels are stored; false for data that is not
    // GIF, holds no image, or whose first image is empty, too large or could
    // not be allocated. No message is reported.
    bool ReadFromMemory(const void* data, std::size_t size);

    const uint8_t* GetRed() const { return red; }
    const uint8_t* GetGreen() const { return green; }
    const uint8_t* GetBlue() const { return blue; }
    uint16_t GetColorCount() const { return colorCount; }
    uint16_t GetWidth() const { return width; }
    uint16_t GetHeight() const { return height; }
    const uint8_t* GetPixels() const { return pixels; }

private:
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
    uint16_t colorCount = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* pixels = nullptr;
};
