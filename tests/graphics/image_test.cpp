/*
 * Builds GIF streams in memory and checks what CImage makes of them: size, pixel indices, colour
 * tables and the return value of the read. Pictures come from Pattern or Random and go through
 * GifWriter and LzwEncode, while streams an encoder would not write are put together from raw
 * codes or bytes. PixelsOf copies the decoded indices out for comparison. The tests hold the
 * decoder to one rule for damaged input: a read either fails and leaves an empty image, or
 * succeeds with 0 in each pixel the data did not reach.
 */
#include "graphics/image.h"

#include "foundation/heap.h"
#include "tests/support/gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Entry i is (i, 255 - i, 7 * i modulo 256), so entry 1 is (1, 254, 7) and a swapped channel or a
// shifted index shows up. A count of 0 gives an empty table, which the tests use for a GIF without
// one.
std::vector<GifRgb> Ramp(std::size_t count)
{
    std::vector<GifRgb> table;
    for (std::size_t i = 0; i < count; ++i)
        table.push_back({ uint8_t(i), uint8_t(255 - i), uint8_t(i * 7) });
    return table;
}

// A deterministic picture with some runs and some noise.
Bytes Pattern(std::size_t width, std::size_t height, unsigned colors, uint32_t seed = 1)
{
    // Unsigned arithmetic wraps modulo 2 to the 32nd, so the same seed gives the same picture on
    // each platform.
    Bytes pixels(width * height);
    uint32_t state = seed;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // About one pixel in four gets noise; the others follow the plain pattern and form the
            // runs that LZW turns into longer strings.
            const unsigned noise = (state >> 16) % 4 == 0 ? (state >> 20) : 0;
            // Columns change value every third pixel and rows every second one: x 7, y 5 without
            // noise gives 2 + 2 = 4, which is 0 with 4 colours. The remainder keeps values below
            // colors, which must be 1 to 256 for the cast to lose nothing.
            pixels[y * width + x] = uint8_t((x / 3 + y / 2 + noise) % colors);
        }
    return pixels;
}

Bytes Random(std::size_t count, uint32_t seed)
{
    Bytes pixels(count);
    for (auto& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        p = uint8_t(seed >> 24);
    }
    return pixels;
}

// Returns a copy, so the result stays valid when the image is reset or read again. An image
// without pixels gives an empty vector.
Bytes PixelsOf(const CImage& image)
{
    if (!image.GetPixels())
        return {};
    // Widening the width first makes the product a size_t, so it cannot overflow int for large
    // images.
    return Bytes(image.GetPixels(), image.GetPixels() + std::size_t(image.GetWidth()) * image.GetHeight());
}

// The logical screen is exactly as large as the image. An empty global vector stands for a stream
// without a global table.
Bytes OneImageGif(const GifImage& image, const std::vector<GifRgb>& global, const char* version = "89a")
{
    return GifWriter(version).Screen(image.width, image.height, global).Image(image).Trailer().Bytes();
}

// A stream with one image whose data is the given code stream.
Bytes CodedGif(uint16_t width, uint16_t height, int minCodeSize, const Bytes& codeStream)
{
    // The codes are stored as given, without passing through LzwEncode, so a test can hand over
    // sequences that break the LZW rules. The minimum code size is also free and need not fit the
    // four colours of the table.
    return GifWriter()
        .Screen(width, height, Ramp(4))
        .Descriptor(0, 0, width, height, false)
        .Data(uint8_t(minCodeSize), codeStream)
        .Trailer()
        .Bytes();
}

} // namespace

TEST(CImage, DecodesAHandMadeStream)
{
    // 2 x 2 pixels 0 1 / 2 3 with a 4-entry global table, minimum code size 2.
    // Codes: clear 4 and 0, 1, 2 at 3 bits; the table then holds 8 entries, so
    // 3 and the end code 5 take 4 bits: 0x44 0x34 0x05, least significant bit first.
    const Bytes gif = {
        'G',
        'I',
        'F',
        '8',
        '7',
        'a', // signature and version
        0x02,
        0x00,
        0x02,
        0x00,
        0x81,
        0x00,
        0x00, // screen 2 x 2, global table of 4
        0x00,
        0x00,
        0x00,
        0xFF,
        0x00,
        0x00,
        0x00,
        0xFF,
        0x00,
        0x00,
        0x00,
        0xFF, // black, red, green, blue
        0x2C,
        0x00,
        0x00,
        0x00,
        0x00,
        0x02,
        0x00,
        0x02,
        0x00,
        0x00, // image at 0,0 of 2 x 2
        0x02,
        0x03,
        0x44,
        0x34,
        0x05,
        0x00, // code size, one 3-byte sub-block, terminator
        0x3B,
    };
    // Ties PackCodes to the bytes worked out by hand, since later tests rely on it to build their
    // streams.
    EXPECT_EQ(PackCodes({ 4, 0, 1, 2, 3, 5 }, 2), (Bytes { 0x44, 0x34, 0x05 }));

    CImage image;
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(PixelsOf(image), (Bytes { 0, 1, 2, 3 }));
    // Stops the test on a wrong count, because the next lines index into the tables.
    ASSERT_EQ(image.GetColorCount(), 4);
    // Entries 1, 2 and 3 are pure red, green and blue, so each channel array is checked at the
    // entry where it alone is 0xFF.
    EXPECT_EQ(image.GetRed()[1], 0xFF);
    EXPECT_EQ(image.GetGreen()[2], 0xFF);
    EXPECT_EQ(image.GetBlue()[3], 0xFF);
    EXPECT_EQ(image.GetBlue()[2], 0x00);

    image.Reset();
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetColorCount(), 0);
    // The colour arrays must still be readable after Reset, with the old red of entry 1 gone.
    EXPECT_EQ(image.GetRed()[1], 0);
}

TEST(CImage, ClearCodeInTheMiddleResetsTheCodeWidth)
{
    // 3 x 2 pixels 0 1 2 / 3 1 2. Codes 4 0 1 2 at 3 bits, 3 and a clear (4)
    // at 4 bits; after the clear 1 2 and the end code 5 are back at 3 bits.
    const Bytes codes = { 0x44, 0x34, 0x14, 0x15 };
    // 4 codes of 3 bits, 2 of 4 bits and 3 of 3 bits make 29 bits, hence four bytes. The clear
    // code itself is still sent at the old width of 4; a decoder that narrowed too early or too
    // late would misread what follows.
    EXPECT_EQ(PackCodes({ 4, 0, 1, 2, 3, 4, 1, 2, 5 }, 2), codes);
    const Bytes gif = CodedGif(3, 2, 2, codes);

    CImage image;
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    EXPECT_EQ(PixelsOf(image), (Bytes { 0, 1, 2, 3, 1, 2 }));
}

// Each case varies one or two properties of the encoder, and the decoded indices must equal the
// source exactly.
TEST(CImage, RoundTripsEncodedImages)
{
    const struct {
        const char* name;
        uint16_t width, height;
        unsigned colors;
        // Codes start one bit wider than this, so 11 starts at 12 bits, the widest a GIF code can
        // be, and the width never grows in that case.
        int minCodeSize;
        bool interlaced;
        // Upper limit of data bytes in a sub-block; 255 is the most its length byte can state.
        // With 1 or 2, codes often straddle sub-blocks and the bit reader must carry bits across.
        std::size_t blockSize;
        // 0 sends no periodic clear codes.
        std::size_t clearEvery;
        // When false, the encoder goes on with the full table, so the decoder must keep reading
        // 12-bit codes without adding entries.
        bool clearWhenFull;
        bool random;
    } cases[] = {
        { "logo-like 86 x 76, 16 colours", 86, 76, 16, 4, false, 255, 0, true, false },
        { "one pixel", 1, 1, 2, 2, false, 255, 0, true, false },
        { "one row", 300, 1, 4, 2, false, 255, 0, true, false },
        { "one column", 1, 300, 4, 2, false, 255, 0, true, false },
        { "one colour (strings built from themselves)", 120, 90, 1, 2, false, 255, 0, true, false },
        { "256 colours", 64, 64, 256, 8, false, 255, 0, true, false },
        { "minimum code size 11", 40, 30, 256, 11, false, 255, 0, true, false },
        { "sub-blocks of 1 byte", 33, 17, 16, 4, false, 1, 0, true, false },
        { "sub-blocks of 2 bytes", 33, 17, 16, 4, false, 2, 0, true, false },
        { "a clear code every 7 codes", 50, 40, 8, 3, false, 255, 7, true, false },
        { "table filled, then cleared", 160, 160, 256, 8, false, 255, 0, true, true },
        { "table filled and kept full to the end", 160, 160, 256, 8, false, 255, 0, false, true },
        { "interlaced", 31, 29, 16, 4, true, 255, 0, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifImage source;
        source.width = c.width;
        source.height = c.height;
        // Random bytes hardly compress: 160 x 160 is 25600 pixels, enough codes to use up the 4096
        // table entries. Random covers all byte values and ignores colors, so it suits only the
        // 256-colour cases.
        source.pixels = c.random ? Random(std::size_t(c.width) * c.height, c.width)
                                 : Pattern(c.width, c.height, c.colors);
        source.interlaced = c.interlaced;
        source.blockSize = c.blockSize;
        source.lzw.minCodeSize = c.minCodeSize;
        source.lzw.clearEvery = c.clearEvery;
        source.lzw.clearWhenFull = c.clearWhenFull;
        // A GIF colour table has at least 2 entries, so the one-colour case still gets 2.
        const Bytes gif = OneImageGif(source, Ramp(std::min(c.colors < 2 ? 2u : c.colors, 256u)));

        CImage image;
        ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(PixelsOf(image), source.pixels);
    }
}

TEST(CImage, InterlacedRowsArriveInPassOrder)
{
    // Sent row k holds the value k; the decoder places the sent rows.
    const struct {
        uint16_t height;
        // For height 5 the rows are sent in the order 0, 4, 2, 1, 3. Shown row 1 is therefore sent
        // fourth and holds 3, and shown row 4 is sent second and holds 1.
        Bytes shownFromSent; // per shown row, the sent row that lands there
    } cases[] = {
        { 8, { 0, 4, 2, 5, 1, 6, 3, 7 } }, // rows stored in the order 0, 4, 2, 6, 1, 3, 5, 7
        { 2, { 0, 1 } },
        { 1, { 0 } },
        { 3, { 0, 2, 1 } }, // pass 1 has no row, pass 2 row 2, pass 3 row 1
        { 5, { 0, 3, 2, 4, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const uint16_t width = 3;
        Bytes sent;
        for (uint16_t k = 0; k < c.height; ++k)
            sent.insert(sent.end(), width, uint8_t(k));
        // Descriptor and Data are called directly so that the rows go out in the order built here.
        // The 3 given to Data must match the one given to LzwEncode; it covers the row values 0 to
        // 7.
        const Bytes gif = GifWriter()
                              .Screen(width, c.height, Ramp(8))
                              .Descriptor(0, 0, width, c.height, true)
                              .Data(3, LzwEncode(sent, { 3 }))
                              .Trailer()
                              .Bytes();
        CImage image;
        ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
        Bytes expected;
        for (uint8_t k : c.shownFromSent)
            expected.insert(expected.end(), width, k);
        EXPECT_EQ(PixelsOf(image), expected);
    }
}

TEST(CImage, TakesTheTableThatAppliesToTheFirstImage)
{
    const struct {
        const char* name;
        // Entry counts; 0 leaves the table out.
        std::size_t global, local;
        uint16_t expectedCount;
        bool fromLocal;
    } cases[] = {
        { "global only", 16, 0, 16, false },
        { "global of 256", 256, 0, 256, false },
        { "local wins over global", 16, 4, 4, true },
        { "local without global", 0, 8, 8, true },
        { "no table at all", 0, 0, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GifRgb> global = Ramp(c.global);
        // All local entries are (9, 8, 7). Global entry 1 is (1, 254, 7), so red and green tell
        // the two tables apart.
        std::vector<GifRgb> local(c.local, GifRgb { 9, 8, 7 });
        GifImage source;
        source.width = 4;
        source.height = 3;
        source.pixels = Pattern(4, 3, 2);
        source.localTable = local;
        const Bytes gif = OneImageGif(source, global);

        CImage image;
        // The read must succeed without any colour table too, and then report a count of 0.
        ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
        ASSERT_EQ(image.GetColorCount(), c.expectedCount);
        if (c.expectedCount > 1) {
            const GifRgb expected = c.fromLocal ? local[1] : global[1];
            EXPECT_EQ(image.GetRed()[1], expected.r);
            EXPECT_EQ(image.GetGreen()[1], expected.g);
            EXPECT_EQ(image.GetBlue()[1], expected.b);
        }
        if (c.global == 256) {
            // Looks at the last entry of a full table: 255 * 7 = 1785, which is 249 as a byte.
            EXPECT_EQ(image.GetBlue()[255], uint8_t(255 * 7));
        }
    }
}

TEST(CImage, ExtensionsAndStrayBytesBeforeTheImageChangeNothing)
{
    GifImage source;
    source.width = 9;
    source.height = 5;
    source.pixels = Pattern(9, 5, 4);
    const Bytes plain = OneImageGif(source, Ramp(4));
    // The 300 bytes of 0x2C would each look like the start of an image to a decoder that searched
    // for the introducer instead of stepping over sub-blocks by length. The stray bytes are none
    // of the block introducers 0x2C, 0x21 and 0x3B.
    const Bytes busy
        = GifWriter("89a")
              .Screen(9, 5, Ramp(4))
              .Application("NETSCAPE2.0", { 1, 0, 0 })
              .Comment("a comment holding the introducer bytes , ! and ;")
              .GraphicControl(10, 2)
              .Extension(0x01, Bytes(300, 0x2C)) // plain text, two sub-blocks of image introducers
              .Extension(0x42, {}) // an unknown label with no data
              .Raw({ 0x00, 0x17, 0xFF }) // stray bytes between blocks are passed over
              .Image(source)
              .Trailer()
              .Bytes();
    CImage a, b;
    ASSERT_TRUE(a.ReadFromMemory(plain.data(), plain.size()));
    ASSERT_TRUE(b.ReadFromMemory(busy.data(), busy.size()));
    EXPECT_EQ(PixelsOf(b), PixelsOf(a));
    EXPECT_EQ(b.GetWidth(), 9);
    EXPECT_EQ(b.GetColorCount(), 4);
}

// The second image differs in size, position, table and code size, so anything taken from it would
// show. The 20 x 20 screen also shows that the reported size is the image's own.
TEST(CImage, KeepsOnlyTheFirstImage)
{
    GifImage first;
    first.width = 4;
    first.height = 3;
    first.pixels = Pattern(4, 3, 4);
    GifImage second;
    second.left = 2;
    second.width = 7;
    second.height = 5;
    second.pixels = Pattern(7, 5, 16, 9);
    second.localTable = std::vector<GifRgb>(16, GifRgb { 1, 2, 3 });
    second.lzw.minCodeSize = 4;
    const Bytes gif = GifWriter().Screen(20, 20, Ramp(4)).Image(first).Image(second).Trailer().Bytes();

    CImage image;
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(PixelsOf(image), first.pixels);
    EXPECT_EQ(image.GetColorCount(), 4);
    EXPECT_EQ(image.GetRed()[1], 1); // the global ramp, not the second image's table
    // Red is 1 in both tables, so blue decides: 7 in the ramp, 3 in the local table.
    EXPECT_EQ(image.GetBlue()[1], 7);
}

TEST(CImage, ReadingAgainReplacesTheImage)
{
    GifImage source;
    source.width = 5;
    source.height = 5;
    source.pixels = Pattern(5, 5, 4);
    const Bytes gif = OneImageGif(source, Ramp(4));
    // 14 bytes are more than the 13 of a GIF header and screen descriptor, so the length alone
    // gives no reason to refuse it.
    const Bytes notGif = { 'J', 'U', 'N', 'K', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0 };

    CImage image;
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    // A failed read also drops the picture held before, and the same object must accept a good
    // stream afterwards.
    EXPECT_FALSE(image.ReadFromMemory(notGif.data(), notGif.size()));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetColorCount(), 0);
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    EXPECT_EQ(PixelsOf(image), source.pixels);
}

TEST(CImage, MalformedStreams)
{
    const Bytes zeros4 = { 0, 0, 0, 0 };
    auto header = [](uint16_t w, uint16_t h) { return GifWriter().Screen(w, h, Ramp(4)); };
    // Missing headers, tables, descriptors or code size bytes and bad dimensions make the read
    // fail. Once the code size byte is there, faults in the code data only end decoding early and
    // the read succeeds. The size limit lies at 4096 * 4096 = 16777216 pixels; 4097 * 4096 is
    // refused.
    const struct {
        const char* name;
        Bytes gif;
        bool decodes;
        uint16_t width, height;
        // Pixels before the bad code are kept. After 4, 1 the next free entry is 6, so 7 stops
        // decoding at 1, 0, 0, 0, whereas 6 means the previous string plus its first value and
        // gives 1, 1, 1. A sub-block shorter than its length byte says contributes nothing.
        Bytes pixels; // when it decodes
    } cases[] = {
        { "empty block", {}, false, 0, 0, {} },
        { "signature only", { 'G', 'I', 'F', '8', '9', 'a' }, false, 0, 0, {} },
        { "not GIF", { 'P', 'N', 'G', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B }, false, 0, 0, {} },
        { "global table cut short", { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x87, 0, 0, 1, 2, 3 }, false,
            0, 0, {} },
        { "no image", header(2, 2).Trailer().Bytes(), false, 0, 0, {} },
        { "0 x 0 image",
            header(2, 2).Descriptor(0, 0, 0, 0, false).Data(2, LzwEncode({ 0, 1 })).Trailer().Bytes(), false,
            0, 0, {} },
        { "0 x 10 image",
            header(2, 2).Descriptor(0, 0, 0, 10, false).Data(2, LzwEncode({ 0, 1 })).Trailer().Bytes(), false,
            0, 0, {} },
        { "65535 x 65535 image",
            header(2, 2).Descriptor(0, 0, 65535, 65535, false).Data(2, LzwEncode({ 0, 1 })).Trailer().Bytes(),
            false, 0, 0, {} },
        { "just over 16 M pixels",
            header(2, 2).Descriptor(0, 0, 4097, 4096, false).Data(2, LzwEncode({ 0, 1 })).Trailer().Bytes(),
            false, 0, 0, {} },
        { "descriptor cut short", header(2, 2).Raw({ 0x2C, 0, 0, 0, 0, 2, 0 }).Bytes(), false, 0, 0, {} },
        { "local table cut short", header(2, 2).Raw({ 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x82, 1, 2, 3 }).Bytes(),
            false, 0, 0, {} },
        { "no code size byte", header(2, 2).Descriptor(0, 0, 2, 2, false).Bytes(), false, 0, 0, {} },
        { "minimum code size 12", CodedGif(2, 2, 12, PackCodes({ 4096, 0, 1, 2, 3, 4097 }, 12)), true, 2, 2,
            zeros4 },
        { "minimum code size 1", CodedGif(2, 2, 1, PackCodes({ 2, 0, 1, 1, 0, 3 }, 1)), true, 2, 2, zeros4 },
        { "minimum code size 0", CodedGif(2, 2, 0, Bytes { 0x55, 0x55 }), true, 2, 2, zeros4 },
        { "minimum code size 255", CodedGif(2, 2, 255, Bytes { 0x55, 0x55 }), true, 2, 2, zeros4 },
        { "first code refers to itself", CodedGif(2, 2, 2, PackCodes({ 4, 6, 6, 5 }, 2)), true, 2, 2,
            zeros4 },
        { "first code is the end code", CodedGif(2, 2, 2, PackCodes({ 4, 5, 1, 1 }, 2)), true, 2, 2, zeros4 },
        { "code beyond the next free entry", CodedGif(2, 2, 2, PackCodes({ 4, 1, 7, 2, 5 }, 2)), true, 2, 2,
            { 1, 0, 0, 0 } },
        { "code far beyond the table", CodedGif(2, 2, 2, PackCodes({ 4, 1, 2, 3, 15, 0, 5 }, 2)), true, 2, 2,
            { 1, 2, 3, 0 } },
        { "the next free code is the previous string and its first value",
            CodedGif(3, 1, 2, PackCodes({ 4, 1, 6, 5 }, 2)), true, 3, 1, { 1, 1, 1 } },
        { "no end code and no terminator",
            header(2, 2).Descriptor(0, 0, 2, 2, false).Raw({ 2, 2, 0x44, 0x34 }).Bytes(), true, 2, 2,
            { 0, 1, 2, 3 } },
        { "first sub-block cut short",
            header(2, 2).Descriptor(0, 0, 2, 2, false).Raw({ 2, 10, 0x44, 0x34, 0x05 }).Bytes(), true, 2, 2,
            zeros4 },
        { "no sub-block at all", header(2, 2).Descriptor(0, 0, 2, 2, false).Raw({ 2, 0 }).Trailer().Bytes(),
            true, 2, 2, zeros4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so that reading one byte past the end is caught.
        const Bytes data(c.gif.begin(), c.gif.end());
        CImage image;
        // For the empty block the size is 0 and the pointer may be null.
        EXPECT_EQ(image.ReadFromMemory(data.data(), data.size()), c.decodes);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetPixels() != nullptr, c.decodes);
        if (c.decodes) {
            EXPECT_EQ(PixelsOf(image), c.pixels);
        }
    }
}

// Exactly at the size limit, with codes for only three pixels. The size comes from the image
// descriptor, although the screen is just 2 x 2.
TEST(CImage, LargestImageIsKept)
{
    const Bytes gif = GifWriter()
                          .Screen(2, 2, Ramp(4))
                          .Descriptor(0, 0, 4096, 4096, false)
                          .Data(2, LzwEncode({ 3, 2, 1 }))
                          .Trailer()
                          .Bytes();
    CImage image;
    ASSERT_TRUE(image.ReadFromMemory(gif.data(), gif.size()));
    EXPECT_EQ(image.GetWidth(), 4096);
    EXPECT_EQ(image.GetPixels()[2], 1);
    EXPECT_EQ(image.GetPixels()[3], 0);
    // Touches the last pixel, index 16777215, to check that the zero fill reaches the end.
    EXPECT_EQ(image.GetPixels()[4096 * 4096 - 1], 0);
}

TEST(CImage, TruncatedAnywhere)
{
    GifImage source;
    source.width = 13;
    source.height = 11;
    source.pixels = Pattern(13, 11, 16, 3);
    source.lzw.minCodeSize = 4;
    source.interlaced = true;
    // Short sub-blocks make cuts fall between blocks as well as inside them.
    source.blockSize = 20;
    const Bytes full = GifWriter()
                           .Screen(13, 11, Ramp(16))
                           .Comment("before")
                           .Image(source)
                           .Comment("after")
                           .Trailer()
                           .Bytes();

    for (std::size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(size));
        CImage image;
        const bool decoded = image.ReadFromMemory(cut.data(), cut.size());
        // Where the read starts to succeed is left open; return value and pixels only have to
        // agree.
        EXPECT_EQ(decoded, image.GetPixels() != nullptr);
        if (!decoded)
            continue;
        // Whatever was decoded is right, and the rest is 0.
        ASSERT_EQ(image.GetWidth(), 13);
        ASSERT_EQ(image.GetHeight(), 11);
        const Bytes got = PixelsOf(image);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // A 0 may be a real value or a pixel not reached, so only other values are compared.
            // Interlacing scatters the missing rows over the picture, hence the check by position
            // and not by prefix.
            if (got[i] != 0) {
                ASSERT_EQ(got[i], source.pixels[i]) << "pixel " << i;
            }
        }
        // The 11 bytes after the data are the sub-block terminator (1), the comment "after" (2 for
        // introducer and label, 1 length, 5 text, 1 terminator) and the trailer (1).
        if (size + 11 >= full.size()) { // all of the image's data bytes are there
            EXPECT_EQ(got, source.pixels);
        }
    }
}

// The intact second image is there to show that a failed allocation ends the read, with no move on
// to the next image.
TEST(CImage, FailedPixelAllocationLeavesNoImage)
{
    GifImage first;
    first.width = 6;
    first.height = 6;
    first.pixels = Pattern(6, 6, 4);
    GifImage second = first;
    second.width = 3;
    second.height = 3;
    second.pixels = Pattern(3, 3, 4);
    const Bytes gif = GifWriter().Screen(6, 6, Ramp(4)).Image(first).Image(second).Trailer().Bytes();

    CImage image;
    HeapFailAfter(1);
    // EXPECT and not ASSERT, because ASSERT would leave the function on failure and skip the call
    // that switches the heap failure off, which would then affect later tests.
    EXPECT_FALSE(image.ReadFromMemory(gif.data(), gif.size()));
    HeapFailAfter(0);
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
}
