#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

Utf8Char DecodeFirst(const std::string& bytes) { return Utf8Decode(bytes.data(), bytes.size(), 0); }

} // namespace

TEST(Utf8, DecodesValidSequencesAsOneCharacter)
{
    const struct {
        const char* bytes;
        uint32_t codePoint;
        std::size_t length;
    } cases[] = {
        { "A", 0x41, 1 }, // ASCII
        { "\x7F", 0x7F, 1 }, // largest one-byte form
        { "\xC2\x80", 0x80, 2 }, // smallest two-byte form
        { "\xC3\xA9", 0xE9, 2 }, // e acute
        { "\xDF\xBF", 0x7FF, 2 }, // largest two-byte form
        { "\xE0\xA0\x80", 0x800, 3 }, // smallest three-byte form
        { "\xE2\x82\xAC", 0x20AC, 3 }, // euro sign
        { "\xEF\xBF\xBD", 0xFFFD, 3 }, // replacement character
        { "\xF0\x90\x80\x80", 0x10000, 4 }, // smallest four-byte form
        { "\xF0\x9F\x98\x80", 0x1F600, 4 }, // an emoji
        { "\xF4\x8F\xBF\xBF", 0x10FFFF, 4 }, // largest code point
    };
    for (const auto& c : cases) {
        Utf8Char decoded = DecodeFirst(c.bytes);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << c.bytes;
        EXPECT_EQ(decoded.length, c.length) << c.bytes;
    }
}

// Each of these starts with a byte that does not begin a valid sequence, so
// that byte alone is taken as its Windows-1252 character.
TEST(Utf8, InvalidBytesAreWindows1252Characters)
{
    const struct {
        std::string bytes;
        uint32_t codePoint;
        const char* why;
    } cases[] = {
        { "\x80", 0x20AC, "lone continuation byte" },
        { "\x92s", 0x2019, "cp1252 right quote" },
        { "\xE9t\xE9", 0xE9, "latin-1 e acute followed by ASCII" },
        { "\xC3", 0xC3, "two-byte lead at the end" },
        { "\xE2\x82", 0xE2, "three-byte sequence cut short" },
        { "\xC0\x80", 0xC0, "overlong NUL" },
        { "\xC1\xBF", 0xC1, "overlong two-byte form" },
        { "\xE0\x9F\xBF", 0xE0, "overlong three-byte form" },
        { "\xF0\x8F\xBF\xBF", 0xF0, "overlong four-byte form" },
        { "\xED\xA0\x80", 0xED, "surrogate" },
        { "\xF4\x90\x80\x80", 0xF4, "above U+10FFFF" },
        { "\xF5\x80\x80\x80", 0xF5, "lead byte above F4" },
        { "\xFF", 0xFF, "y diaeresis" },
        { "\x81", 0x81, "undefined in cp1252" },
        { "\xC3(", 0xC3, "lead followed by ASCII" },
    };
    for (const auto& c : cases) {
        Utf8Char decoded = DecodeFirst(c.bytes);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << c.why;
        EXPECT_EQ(decoded.length, 1u) << c.why;
    }
}

TEST(Utf8, DecodeStaysInsideTheGivenCount)
{
    // The full euro sign is there, but only two of its bytes are counted.
    const char* text = "\xE2\x82\xAC";
    Utf8Char cut = Utf8Decode(text, 2, 0);
    EXPECT_EQ(cut.codePoint, 0xE2u);
    EXPECT_EQ(cut.length, 1u);
    EXPECT_EQ(Utf8Decode(text, 3, 3).length, 0u);
    EXPECT_EQ(Utf8Decode(text, 3, 7).length, 0u);
    EXPECT_EQ(Utf8Decode(nullptr, 3, 0).length, 0u);
}

TEST(Utf8, Windows1252Table)
{
    EXPECT_EQ(Cp1252ToCodePoint('a'), uint32_t('a'));
    EXPECT_EQ(Cp1252ToCodePoint(0x80), 0x20ACu);
    EXPECT_EQ(Cp1252ToCodePoint(0x8A), 0x0160u);
    EXPECT_EQ(Cp1252ToCodePoint(0x9F), 0x0178u);
    EXPECT_EQ(Cp1252ToCodePoint(0x9D), 0x009Du);
    EXPECT_EQ(Cp1252ToCodePoint(0xA0), 0x00A0u);
    EXPECT_EQ(Cp1252ToCodePoint(0xFC), 0x00FCu);
}

// "a" (1 byte), e acute (2 bytes, 1-2), a lone 0x80 (3), the euro sign
// (4-6), a cut-short E2 82 (7, 8: two single characters), "z" (9).
TEST(Utf8, BoundariesNeverSplitACharacter)
{
    const std::string text = "a\xC3\xA9\x80\xE2\x82\xAC\xE2\x82z";
    const std::size_t expected[] = { 0, 1, 1, 3, 4, 4, 4, 7, 8, 9, 10, 10, 10 };
    for (std::size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(Utf8Boundary(text.data(), text.size(), n), expected[n]) << "n = " << n;
    EXPECT_EQ(Utf8CharCount(text.data(), text.size()), 7u);
}

// Boundaries found from any n must agree with walking the text from its
// start, for every short byte string of these interesting bytes.
TEST(Utf8, BoundaryAgreesWithAWalkFromTheStart)
{
    const uint8_t alphabet[] = { 'a', 0x80, 0xA9, 0xBF, 0xC3, 0xE2, 0xF0, 0x9F, 0xFF };
    const std::size_t size = std::size(alphabet);
    for (std::size_t code = 0; code < size * size * size * size; ++code) {
        std::string text;
        for (std::size_t c = code; text.size() < 4; c /= size)
            text.push_back(static_cast<char>(alphabet[c % size]));
        bool isBoundary[5] = {};
        for (std::size_t at = 0; at <= text.size(); at += Utf8Decode(text.data(), text.size(), at).length) {
            isBoundary[at] = true;
            if (at == text.size())
                break;
        }
        for (std::size_t n = 0; n <= text.size(); ++n) {
            std::size_t boundary = Utf8Boundary(text.data(), text.size(), n);
            ASSERT_LE(boundary, n);
            ASSERT_TRUE(isBoundary[boundary]);
            for (std::size_t between = boundary + 1; between <= n; ++between)
                ASSERT_FALSE(isBoundary[between]) << "code " << code << " n " << n;
        }
    }
}

TEST(Utf8, EncodeRoundTripsAndRefusesNonCharacters)
{
    const uint32_t points[] = { 0, 0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFF, 0x10000, 0x10FFFF };
    for (uint32_t point : points) {
        char out[4] = {};
        std::size_t length = Utf8Encode(point, out);
        ASSERT_GE(length, 1u);
        Utf8Char back = Utf8Decode(out, length, 0);
        EXPECT_EQ(back.codePoint, point);
        EXPECT_EQ(back.length, length);
    }
    char out[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ(Utf8Encode(0xD800, out), 0u);
    EXPECT_EQ(Utf8Encode(0xDFFF, out), 0u);
    EXPECT_EQ(Utf8Encode(0x110000, out), 0u);
    EXPECT_EQ(std::memcmp(out, "xxxx", 4), 0);
}
