#pragma once

#include <cstddef>
#include <cstdint>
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

// Replaces `out` with the decompressed RTF. Whatever decompressed is kept
// even when the status is not Ok.
CompressedRtfStatus DecompressRtf(const uint8_t* data, std::size_t size, std::string& out);

// The CRC-32 form the header uses (reflected, polynomial 0xEDB88320,
// starting at 0, no final inversion).
uint32_t CompressedRtfCrc(const uint8_t* data, std::size_t size);
