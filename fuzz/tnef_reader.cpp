// Any byte string through the TNEF reader: a defined result code, attachments
// whose bytes and names can be read, and no sanitizer report.
#include "tnef/tnef_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    TnefAttachmentList list;
    TnefReader reader;
    int result = reader.Read(file, list);
    std::fclose(file);
    switch (result) {
    case TnefOk:
    case TnefNoSignature:
    case TnefBadSignature:
    case TnefNoKey:
    case TnefTooLong:
    case TnefTruncated:
    case TnefNoMemory:
    case TnefBadLevel:
    case TnefNoAttachment:
        break;
    default:
        std::abort();
    }
    volatile uint32_t sum = 0;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        if (std::strlen(a->Name()) > 255)
            std::abort();
        for (uint32_t i = 0; i < a->Size(); i += 4096)
            sum = sum + a->Data()[i];
    }
    return 0;
}
