// Any byte string as a compressed RTF body, and as RTF to de-encapsulate
// (both the bytes themselves and what they decompress to): no sanitizer
// report, and no output longer than the stated factor of its input.
#include "tnef/compressed_rtf.h"
#include "tnef/rtf_deencapsulate.h"

#include <cstdlib>
#include <string>

namespace {

void CheckDeencapsulation(const char* rtf, std::size_t size)
{
    std::string out;
    RtfWrapped wrapped = DeencapsulateRtf(rtf, size, out);
    if (out.size() > size * MaxDeencapsulatedExpansion)
        std::abort();
    if (wrapped != RtfWrapsWhat(rtf, size) || (wrapped == RtfWrapped::Nothing && !out.empty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string rtf;
    CompressedRtfStatus status = DecompressRtf(data, size, rtf);
    if (rtf.size() > size * MaxRtfExpansion)
        std::abort();
    if (status == CompressedRtfStatus::NotCompressedRtf && !rtf.empty())
        std::abort();
    CheckDeencapsulation(reinterpret_cast<const char*>(data), size);
    CheckDeencapsulation(rtf.data(), rtf.size());
    return 0;
}
