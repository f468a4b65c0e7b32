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

std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ CrcPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

const std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// The dictionary holds the last 4 KiB of what was written, after a start of
// zeros and the preset text. So a reference is a distance back into the
// output, and the output itself serves as the dictionary: only the first
// 4 KiB of output can reach back into the start.
class Expander {
public:
    Expander(std::string& out, std::size_t sizeHint)
        : out(out)
    {
        std::memset(start, 0, DictionarySize - PresetLength);
        std::memcpy(start + DictionarySize - PresetLength, PresetText, PresetLength);
        out.resize(sizeHint + MaxRunOutput);
    }

    // False when the stream ends before its end marker.
    bool Run(const uint8_t* in, std::size_t size);

private:
    // One control byte with 8 references of the longest length.
    static constexpr std::size_t MaxRunOutput = 8 * (0xF + ReferenceLengthBias);

    void MakeRoom()
    {
        if (out.size() - written < MaxRunOutput)
            out.resize(out.size() * 2 + MaxRunOutput);
    }
    void Copy(std::size_t distance, unsigned length);

    std::string& out;
    std::size_t written = 0;
    uint8_t start[DictionarySize];
};

void Expander::Copy(std::size_t distance, unsigned length)
{
    char* base = out.data();
    char* to = base + written;
    if (distance <= written) {
        const char* from = to - distance;
        if (distance >= length)
            std::memcpy(to, from, length);
        else
            for (unsigned i = 0; i < length; ++i)
                to[i] = from[i];
    } else {
        // Reaches back before the output: into the zeros and the preset.
        for (unsigned i = 0; i < length; ++i) {
            std::size_t back = distance - i;
            to[i] = back > written ? char(start[DictionarySize - (back - written)])
                                   : base[written + i - distance];
        }
    }
    written += length;
}

bool Expander::Run(const uint8_t* in, std::size_t size)
{
    std::size_t pos = 0;
    bool ended = false;
    while (pos < size && !ended) {
        MakeRoom();
        uint8_t control = in[pos++];
        for (int bit = 0; bit < 8 && pos < size; ++bit, control >>= 1) {
            if (!(control & 1)) {
                out[written++] = char(in[pos++]);
                continue;
            }
            if (size - pos < 2) {
                pos = size;
                break;
            }
            unsigned reference = (unsigned(in[pos]) << 8) | in[pos + 1];
            pos += 2;
            std::size_t read = reference >> 4;
            std::size_t write = (PresetLength + written) & DictionaryMask;
            std::size_t distance = (write - read) & DictionaryMask;
            if (distance == 0) {
                ended = true;
                break;
            }
            Copy(distance, (reference & 0xF) + ReferenceLengthBias);
        }
    }
    out.resize(written);
    return ended;
}

} // namespace

uint32_t CompressedRtfCrc(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = CrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

CompressedRtfStatus DecompressRtf(const uint8_t* data, std::size_t size, std::string& out)
{
    out.clear();
    if (size < CompressedRtfHeaderSize)
        return CompressedRtfStatus::NotCompressedRtf;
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
    if (form != FormCompressed || compressedSize < CompressedRtfHeaderSize - SizeFieldLength)
        return CompressedRtfStatus::NotCompressedRtf;

    std::size_t declared = compressedSize - (CompressedRtfHeaderSize - SizeFieldLength);
    bool complete = declared <= available;
    std::size_t length = complete ? declared : available;
    std::size_t hint = rawSize < length * MaxRtfExpansion ? rawSize : length * MaxRtfExpansion;
    bool ended = Expander(out, hint).Run(contents, length);
    if (!complete || !ended)
        return CompressedRtfStatus::Truncated;
    return CompressedRtfCrc(contents, length) == crc ? CompressedRtfStatus::Ok
                                                     : CompressedRtfStatus::CrcMismatch;
}
