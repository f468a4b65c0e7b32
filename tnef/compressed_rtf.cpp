#include "tnef/compressed_rtf.h"

#include "tnef/tnef_properties.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t FormCompressed = 0x75465A4C; // "LZFu"
constexpr uint32_t FormUncompressed = 0x414C454D; // "MELA"
// The compressed size counts the header after its own field.
constexpr uint32_t SizeFieldLength = 4;

constexpr std::size_t DictionarySize = 4096;
constexpr std::size_t DictionaryMask = DictionarySize - 1;
constexpr unsigned ReferenceLengthBias = 2;

constexpr char PresetText[]
    = "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
      "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
      "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr std::size_t PresetLength = sizeof PresetText - 1;
static_assert(PresetLength == 207);

constexpr uint32_t CrcPolynomial = 0xEDB88320;

// Tables for reading the CRC eight bytes at a time: table k gives the CRC
// of a byte followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeCrcTables()
{
    CrcTables tables {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ CrcPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}

const CrcTables Crc = MakeCrcTables();

// The dictionary holds the last 4 KiB of what was written, after a start of
// zeros and the preset text. So a reference is a distance back into the
// output, and the output itself serves as the dictionary: only the first
// 4 KiB of output can reach back into that start.

// One control byte with 8 references of the longest length.
constexpr std::size_t MaxRunOutput = 8 * (0xF + ReferenceLengthBias);
// Copies write up to this many bytes past their end.
constexpr std::size_t CopySlack = 16;
// Eight tokens take at most this many bytes of input.
constexpr std::size_t MaxRunInput = 16;

// Copies `length` bytes (2 to 17) from `distance` bytes back, in chunks
// whose sources are already written; may write junk up to CopySlack bytes
// past the end, which later output overwrites.
inline void CopyBack(char* to, std::size_t distance, unsigned length)
{
    const char* from = to - distance;
    if (distance >= 16) {
        std::memcpy(to, from, 16);
    } else if (distance >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + 8, from + 8, 8);
    } else {
        for (unsigned i = 0; i < length; ++i)
            to[i] = from[i];
        return;
    }
    if (length > 16)
        to[16] = from[16];
}

// A reference from the first 4 KiB of output, reaching into the start.
// Sources before the output lie in the start; the others are output,
// including bytes this same copy has just written.
void CopyFromStart(
    char* base, std::size_t written, std::size_t distance, unsigned length, const uint8_t* start)
{
    for (unsigned i = 0; i < length; ++i) {
        int64_t source = int64_t(written + i) - int64_t(distance);
        base[written + i] = source < 0 ? char(start[int64_t(DictionarySize) + source]) : base[source];
    }
}

// The size the header claims is believed only this far at first: the
// output then grows by what decompresses, so a false claim costs nothing.
constexpr std::size_t MaxTrustedHint = 64 * 1024;

// Runs the LZ77 stream into `out`; false when it ends before its end marker.
bool Expand(const uint8_t* in, std::size_t size, std::size_t sizeHint, std::string& out)
{
    uint8_t start[DictionarySize];
    std::memset(start, 0, DictionarySize - PresetLength);
    std::memcpy(start + DictionarySize - PresetLength, PresetText, PresetLength);

    // Every byte is written before it is read, so what a reused string
    // held stays in place rather than being cleared first.
    const std::size_t first = sizeHint < MaxTrustedHint ? sizeHint : MaxTrustedHint;
    if (out.size() < first + MaxRunOutput + CopySlack)
        out.resize(first + MaxRunOutput + CopySlack);
    char* base = out.data();
    std::size_t capacity = out.size();
    std::size_t written = 0;
    std::size_t pos = 0;
    while (pos < size) {
        if (capacity - written < MaxRunOutput + CopySlack) {
            out.resize(capacity * 2 + MaxRunOutput + CopySlack);
            base = out.data();
            capacity = out.size();
        }
        unsigned control = in[pos++];
        bool whole = size - pos >= MaxRunInput; // no token of this run can run past the end
        if (whole && control == 0) { // eight literals
            std::memcpy(base + written, in + pos, 8);
            written += 8;
            pos += 8;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit, control >>= 1) {
            if (!whole && pos >= size)
                break;
            if (!(control & 1)) {
                base[written++] = char(in[pos++]);
                continue;
            }
            if (!whole && size - pos < 2) {
                pos = size;
                break;
            }
            unsigned reference = (unsigned(in[pos]) << 8) | in[pos + 1];
            pos += 2;
            std::size_t distance = (PresetLength + written - (reference >> 4)) & DictionaryMask;
            if (distance == 0) { // a reference to where writing is: the end
                out.resize(written);
                return true;
            }
            unsigned length = (reference & 0xF) + ReferenceLengthBias;
            if (distance <= written)
                CopyBack(base + written, distance, length);
            else
                CopyFromStart(base, written, distance, length, start);
            written += length;
        }
    }
    out.resize(written);
    return false;
}

} // namespace

uint32_t CompressedRtfCrc(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0;
    std::size_t i = 0;
    for (; size - i >= 8; i += 8) {
        uint32_t low = crc ^ ReadLe32(data + i);
        uint32_t high = ReadLe32(data + i + 4);
        crc = Crc[7][low & 0xFF] ^ Crc[6][(low >> 8) & 0xFF] ^ Crc[5][(low >> 16) & 0xFF] ^ Crc[4][low >> 24]
            ^ Crc[3][high & 0xFF] ^ Crc[2][(high >> 8) & 0xFF] ^ Crc[1][(high >> 16) & 0xFF]
            ^ Crc[0][high >> 24];
    }
    for (; i < size; ++i)
        crc = Crc[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

CompressedRtfStatus DecompressRtf(const uint8_t* data, std::size_t size, std::string& out)
{
    if (size < CompressedRtfHeaderSize) {
        out.clear();
        return CompressedRtfStatus::NotCompressedRtf;
    }
    uint32_t compressedSize = ReadLe32(data);
    uint32_t rawSize = ReadLe32(data + 4);
    uint32_t form = ReadLe32(data + 8);
    uint32_t crc = ReadLe32(data + 12);
    const uint8_t* contents = data + CompressedRtfHeaderSize;
    std::size_t available = size - CompressedRtfHeaderSize;

    if (form == FormUncompressed) {
        std::size_t length = rawSize < available ? rawSize : available;
        out.assign(reinterpret_cast<const char*>(contents), length);
        return length == rawSize ? CompressedRtfStatus::Ok : CompressedRtfStatus::Truncated;
    }
    if (form != FormCompressed || compressedSize < CompressedRtfHeaderSize - SizeFieldLength) {
        out.clear();
        return CompressedRtfStatus::NotCompressedRtf;
    }

    std::size_t declared = compressedSize - (CompressedRtfHeaderSize - SizeFieldLength);
    bool complete = declared <= available;
    std::size_t length = complete ? declared : available;
    std::size_t hint = rawSize < length * MaxRtfExpansion ? rawSize : length * MaxRtfExpansion;
    bool ended = Expand(contents, length, hint, out);
    if (!complete || !ended)
        return CompressedRtfStatus::Truncated;
    return CompressedRtfCrc(contents, length) == crc ? CompressedRtfStatus::Ok
                                                     : CompressedRtfStatus::CrcMismatch;
}
