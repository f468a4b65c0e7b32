// Compressed RTF bodies: both forms, the checksum, streams cut short.
#include "tests/support/tnef_writer.h"
#include "tnef/compressed_rtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Text with runs that repeat further back than the 4 KiB dictionary holds.
std::string LongRtf()
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ";
    for (int i = 0; i < 3000; ++i)
        rtf += "line " + std::to_string(i * 7919 % 1000)
            + (i % 3 ? "\\par\r\n" : " aaaaaaaaaaaaaaaaaaaaaaaa\\tab ");
    return rtf + "}";
}

} // namespace

TEST(CompressedRtf, BothFormsGiveBackTheText)
{
    const std::string texts[] = {
        "",
        "x",
        "{\\rtf1\\ansi\\mac\\deff0\\deftab720 uses the preset}",
        "abababababababababababababababababababab", // references that overlap what they write
        LongRtf(),
    };
    for (const std::string& rtf : texts) {
        for (bool compressed : { true, false }) {
            SCOPED_TRACE(rtf.substr(0, 40) + (compressed ? " compressed" : " stored"));
            std::string stored = compressed ? CompressedRtf(rtf) : UncompressedRtf(rtf);
            std::string out = "old";
            EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::Ok);
            EXPECT_EQ(out, rtf);
            std::string reused(LongRtf().size() + 100, 'x'); // a longer text before
            DecompressRtf(BytesOf(stored), stored.size(), reused);
            EXPECT_EQ(reused, rtf);
        }
    }
    EXPECT_LT(CompressedRtf(LongRtf()).size(), LongRtf().size() / 2);
}

// The example of the published format description, made by another writer.
TEST(CompressedRtf, PublishedExample)
{
    const unsigned char example[] = { 0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75,
        0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32,
        0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a,
        0x80, 0x0f, 0xa0 };
    std::string out;
    EXPECT_EQ(DecompressRtf(example, sizeof example, out), CompressedRtfStatus::Ok);
    EXPECT_EQ(out, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
}

// A reference one byte back at the very start repeats the preset's last
// letter, through bytes the same reference writes.
TEST(CompressedRtf, OverlappingReferenceIntoThePreset)
{
    const std::string contents = "\x03\x0c\xe3\x0d\x40"; // a reference (206, 5), then the end at 212
    std::string stored = Le32(uint32_t(contents.size() + 12)) + Le32(5) + "LZFu"
        + Le32(CompressedRtfChecksum(contents)) + contents;
    std::string out;
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::Ok);
    EXPECT_EQ(out, "xxxxx");
}

TEST(CompressedRtf, ChecksumMismatchStillDecompresses)
{
    std::string rtf = LongRtf();
    std::string stored = CompressedRtf(rtf);
    stored[12] = char(stored[12] ^ 0x40);
    std::string out;
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::CrcMismatch);
    EXPECT_EQ(out, rtf);

    // A changed byte of the compressed stream, checksum as it was.
    stored = CompressedRtf("QWERTYUIOPASDFGHJKL"); // nothing the preset holds: literals only
    stored[20] = 'X';
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::CrcMismatch);
    EXPECT_NE(out.find('X'), std::string::npos);
}

TEST(CompressedRtf, CutShortAndForeignData)
{
    std::string rtf = LongRtf();
    std::string stored = CompressedRtf(rtf);
    std::string out;
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size() / 2, out), CompressedRtfStatus::Truncated);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(rtf.compare(0, out.size(), out), 0) << "what decompressed is the text's start";

    stored = UncompressedRtf(rtf);
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size() - 10, out), CompressedRtfStatus::Truncated);
    EXPECT_EQ(out, rtf.substr(0, rtf.size() - 10));

    // The end marker missing: the declared size holds only literals.
    std::string noEnd = std::string("\0abcdefgh", 9);
    stored
        = Le32(uint32_t(noEnd.size() + 12)) + Le32(8) + "LZFu" + Le32(CompressedRtfChecksum(noEnd)) + noEnd;
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::Truncated);
    EXPECT_EQ(out, "abcdefgh");

    const std::string foreign[] = { "", "short", Le32(20) + Le32(4) + "ZIP!" + Le32(0) + "data" };
    for (const std::string& bytes : foreign) {
        EXPECT_EQ(DecompressRtf(BytesOf(bytes), bytes.size(), out), CompressedRtfStatus::NotCompressedRtf);
        EXPECT_EQ(out, "");
    }
}

// The raw size in the header is a claim: a stream that says 4 GiB and ends
// after a few bytes takes memory for what decompressed, not for the claim.
TEST(CompressedRtf, MemoryFollowsWhatDecompressesNotTheClaimedSize)
{
    const std::string text = "{\\rtf1 tiny}";
    std::string stored = CompressedRtf(text) + std::string(4'000'000, '\x5A');
    const uint32_t compressedSize = uint32_t(stored.size() - 4);
    const uint32_t claimedSize = 0xFFFFFFF0;
    for (int i = 0; i < 4; ++i) {
        stored[std::size_t(i)] = char(compressedSize >> (8 * i));
        stored[std::size_t(4 + i)] = char(claimedSize >> (8 * i));
    }
    std::string out;
    EXPECT_EQ(DecompressRtf(BytesOf(stored), stored.size(), out), CompressedRtfStatus::CrcMismatch);
    EXPECT_EQ(out, text);
    EXPECT_LT(out.capacity(), 1'000'000u);
}

// A body fed piece by piece, as it streams past, decompresses as it does
// whole, whatever the pieces: intact, with a wrong CRC, cut short, stored.
TEST(CompressedRtf, PiecesDecompressAsTheWhole)
{
    const std::string rtf = LongRtf();
    std::string wrongCrc = CompressedRtf(rtf);
    wrongCrc[12] = char(wrongCrc[12] ^ 0x5A);
    const std::string bodies[] = {
        CompressedRtf(rtf),
        wrongCrc,
        CompressedRtf(rtf).substr(0, 5000),
        UncompressedRtf(rtf),
        CompressedRtf("ab"),
    };
    for (const std::string& stored : bodies) {
        std::string whole;
        const CompressedRtfStatus wholeStatus = DecompressRtf(BytesOf(stored), stored.size(), whole);
        for (std::size_t piece :
            { std::size_t(1), std::size_t(7), std::size_t(16), std::size_t(17), std::size_t(4099) }) {
            SCOPED_TRACE(std::to_string(stored.size()) + " bytes in pieces of " + std::to_string(piece));
            RtfDecompressor decompressor;
            decompressor.Begin(stored.size());
            for (std::size_t at = 0; at < stored.size(); at += piece)
                decompressor.Feed(BytesOf(stored) + at, std::min(piece, stored.size() - at));
            std::string out;
            EXPECT_EQ(decompressor.Finish(out), wholeStatus);
            EXPECT_EQ(out, whole);
        }
    }
}
