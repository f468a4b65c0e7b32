// Feeds arbitrary bytes to the GIF decoder. The sanitizers judge the reads;
// the checks below hold the image to its own promises.
#include "graphics/image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    CImage image;
    const bool decoded = image.ReadFromMemory(data, size);
    const uint8_t* pixels = image.GetPixels();
    if (decoded != (pixels != nullptr))
        std::abort();
    if (!pixels) {
        if (image.GetWidth() != 0 || image.GetHeight() != 0)
            std::abort();
        return 0;
    }
    const std::size_t count = std::size_t(image.GetWidth()) * image.GetHeight();
    if (count == 0 || count > CImage::MaxPixels || image.GetColorCount() > 256)
        std::abort();
    // The first and the last pixel: a buffer shorter than width x height shows.
    volatile uint8_t sink = uint8_t(pixels[0] + pixels[count - 1]);
    (void)sink;
    return 0;
}
