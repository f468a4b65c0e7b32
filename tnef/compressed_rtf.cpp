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

// The dictionary's start: zeros, then the preset text.
struct DictionaryStart {
    uint8_t bytes[DictionarySize];
    DictionaryStart()
    {
        std::memset(bytes, 0, DictionarySize - PresetLength);
        std::memcpy(bytes + DictionarySize - PresetLength, PresetText, PresetLength);
    }
};

const DictionaryStart Start;

} // namespace

RtfExpander::RtfExpander(std::string& output, std::size_t sizeHint)
    : out(output)
{
    // Every byte is written before it is read, so what a reused string
    // held stays in place rather than being cleared first.
    const std::size_t first = sizeHint < MaxTrustedHint ? sizeHint : MaxTrustedHint;
    if (out.size() < first + MaxRunOutput + CopySlack)
        out.resize(first + MaxRunOutput + CopySlack);
}

std::size_t RtfExpander::Run(const uint8_t* in, std::size_t size, bool final)
{
    char* base = out.data();
    std::size_t capacity = out.size();
    std::size_t pos = 0;
    while (pos < size && !ended) {
        // Without the end of the input, only runs that cannot reach past it.
        if (!final && size - pos <= MaxRunInput)
            break;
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
                ended = true;
                break;
            }
            unsigned length = (reference & 0xF) + ReferenceLengthBias;
            if (distance <= written)
                CopyBack(base + written, distance, length);
            else
                CopyFromStart(base, written, distance, length, Start.bytes);
            written += length;
        }
    }
    return ended ? size : pos;
}

void RtfExpander::Close() { out.resize(written); }

uint32_t CompressedRtfCrcAdd(uint32_t crc, const uint8_t* data, std::size_t size)
{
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

uint32_t CompressedRtfCrc(const uint8_t* data, std::size_t size)
{
    return CompressedRtfCrcAdd(0, data, size);
}

void RtfDecompressor::Begin(std::size_t totalSize)
{
    total = totalSize;
    fed = 0;
    header.clear();
    pending.clear();
    form = Form::Unknown;
    crc = 0;
    contentsLeft = 0;
    stopped = false;
    expander.reset();
}

std::size_t RtfDecompressor::Size() const
{
    if (form == Form::Uncompressed)
        return out.size();
    return expander ? expander->Written() : 0;
}

void RtfDecompressor::StopExpanding()
{
    if (form != Form::Compressed || stopped)
        return;
    stopped = true;
    expander->Close();
    pending.clear();
}

void RtfDecompressor::Feed(const uint8_t* bytes, std::size_t count)
{
    fed += count;
    if (header.size() < CompressedRtfHeaderSize) {
        const std::size_t take = CompressedRtfHeaderSize - header.size() < count
            ? CompressedRtfHeaderSize - header.size()
            : count;
        header.append(reinterpret_cast<const char*>(bytes), take);
        bytes += take;
        count -= take;
        if (header.size() < CompressedRtfHeaderSize)
            return;
        ReadHeader();
    }
    if (count > contentsLeft)
        count = std::size_t(contentsLeft);
    contentsLeft -= count;
    if (form == Form::Uncompressed) {
        out.append(reinterpret_cast<const char*>(bytes), count);
    } else if (form == Form::Compressed && count) {
        crc = CompressedRtfCrcAdd(crc, bytes, count);
        if (!stopped && !expander->Ended()) {
            pending.append(reinterpret_cast<const char*>(bytes), count);
            std::size_t used
                = expander->Run(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), false);
            pending.erase(0, used);
        }
    }
}

// Learns the form from the header, and how many of the bytes to come are its contents.
void RtfDecompressor::ReadHeader()
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());
    compressedSize = ReadLe32(bytes);
    rawSize = ReadLe32(bytes + 4);
    const uint32_t formWord = ReadLe32(bytes + 8);
    expectedCrc = ReadLe32(bytes + 12);
    available = total - CompressedRtfHeaderSize;
    if (formWord == FormUncompressed) {
        form = Form::Uncompressed;
        contentsLeft = rawSize < available ? rawSize : available;
        out.clear();
        return;
    }
    if (formWord != FormCompressed || compressedSize < CompressedRtfHeaderSize - SizeFieldLength) {
        form = Form::Neither;
        return;
    }
    form = Form::Compressed;
    const std::size_t declared = compressedSize - (CompressedRtfHeaderSize - SizeFieldLength);
    complete = declared <= available;
    contentsLeft = complete ? declared : available;
    const std::size_t hint
        = rawSize < contentsLeft * MaxRtfExpansion ? rawSize : std::size_t(contentsLeft) * MaxRtfExpansion;
    expander.emplace(out, hint);
}

CompressedRtfStatus RtfDecompressor::Finish(std::string& result)
{
    CompressedRtfStatus status = CompressedRtfStatus::NotCompressedRtf;
    if (form == Form::Uncompressed) {
        status = out.size() == rawSize ? CompressedRtfStatus::Ok : CompressedRtfStatus::Truncated;
    } else if (form == Form::Compressed) {
        if (!stopped && !expander->Ended())
            expander->Run(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), true);
        pending.clear();
        if (!stopped)
            expander->Close();
        if (!complete || (!stopped && !expander->Ended()) || fed < total)
            status = CompressedRtfStatus::Truncated;
        else
            status = crc == expectedCrc ? CompressedRtfStatus::Ok : CompressedRtfStatus::CrcMismatch;
    } else {
        out.clear();
    }
    expander.reset();
    result.swap(out);
    out.clear();
    return status;
}

CompressedRtfStatus DecompressRtf(const uint8_t* data, std::size_t size, std::string& out)
{
    if (size < CompressedRtfHeaderSize) {
        out.clear();
        return CompressedRtfStatus::NotCompressedRtf;
    }
    RtfDecompressor decompressor;
    decompressor.Begin(size);
    // The output string's memory is reused.
    decompressor.Adopt(out);
    decompressor.Feed(data, size);
    return decompressor.Finish(out);
}
