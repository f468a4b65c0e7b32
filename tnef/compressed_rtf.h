#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The RTF body of a MAPI message (PR_RTF_COMPRESSED): a 16-byte header
// (compressed size, raw size, form, CRC) and either the RTF itself ("MELA")
// or an LZ77 stream over a 4 KiB dictionary that starts with a preset RTF
// header ("LZFu"), checked by a CRC-32 of the compressed bytes.

enum class CompressedRtfStatus {
    Ok,
    CrcMismatch, // decompressed, but the CRC of the compressed bytes differs
    Truncated, // the data ends before its own size or end marker
    NotCompressedRtf, // no header, or a form that is neither of the two
};

constexpr std::size_t CompressedRtfHeaderSize = 16;
// The decompressed text is never longer than this many times the input:
// a reference of 2 bytes gives at most 17, and every 8 tokens cost one
// control byte more.
constexpr std::size_t MaxRtfExpansion = 9;

// Runs the LZ77 tokens into a string that serves as the dictionary too.
class RtfExpander {
public:
    // `sizeHint` is believed only up to a point: the output grows by what
    // decompresses, so a false claim costs nothing.
    RtfExpander(std::string& out, std::size_t sizeHint);
    // Runs the tokens of `in`; without `final`, stops before a run of tokens
    // that could reach past its end. Answers how many bytes were used (all
    // of them once the end marker is found).
    std::size_t Run(const uint8_t* in, std::size_t size, bool final);
    bool Ended() const { return ended; }
    std::size_t Written() const { return written; }
    // Cuts the output to what was written.
    void Close();

private:
    std::string& out;
    std::size_t written = 0;
    bool ended = false;
};

// Decompresses an RTF body as its bytes arrive, piece by piece, holding no
// more than a few bytes of them.
class RtfDecompressor {
public:
    // Starts a body of `totalSize` bytes.
    void Begin(std::size_t totalSize);
    // Lets the output reuse the memory of `text`.
    void Adopt(std::string& text) { out.swap(text); }
    void Feed(const uint8_t* bytes, std::size_t count);
    // What decompressed so far: Size() bytes at Text().
    const char* Text() const { return out.data(); }
    std::size_t Size() const;
    // Decompresses no further: the rest is only checked against the CRC (a
    // body ended early then tells only by its size and CRC).
    void StopExpanding();
    // Replaces `result` with what decompressed (kept even when the status
    // is not Ok) once every byte was fed.
    CompressedRtfStatus Finish(std::string& result);

private:
    enum class Form { Unknown, Uncompressed, Compressed, Neither };
    void ReadHeader();

    std::size_t total = 0;
    std::size_t fed = 0;
    std::string header;
    std::string pending; // bytes of a run of tokens not complete yet
    std::string out;
    Form form = Form::Unknown;
    uint32_t compressedSize = 0;
    uint32_t rawSize = 0;
    uint32_t expectedCrc = 0;
    uint32_t crc = 0;
    std::size_t available = 0;
    uint64_t contentsLeft = 0;
    bool complete = false;
    bool stopped = false;
    std::optional<RtfExpander> expander;
};

// Replaces `out` with the decompressed RTF. Whatever decompressed is kept
// even when the status is not Ok.
CompressedRtfStatus DecompressRtf(const uint8_t* data, std::size_t size, std::string& out);

// The CRC-32 form the header uses (reflected, polynomial 0xEDB88320,
// starting at 0, no final inversion).
uint32_t CompressedRtfCrc(const uint8_t* data, std::size_t size);
// Adds bytes to a running CRC of that form.
uint32_t CompressedRtfCrcAdd(uint32_t crc, const uint8_t* data, std::size_t size);
