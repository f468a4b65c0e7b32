#pragma once

// The TNEF streams the benchmarks read: `attachments` attachments of `size`
// bytes each, named attachment-N.bin, written once into `dir`.
#include "tests/support/tnef_writer.h"

#include <filesystem>
#include <string>

inline std::string BenchAttachmentName(int i) { return "attachment-" + std::to_string(i) + ".bin"; }

inline std::filesystem::path BenchStream(
    const std::filesystem::path& dir, const char* name, int attachments, std::size_t size)
{
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    if (std::filesystem::exists(path))
        return path;
    TnefWriter writer;
    writer.MessageHeader();
    std::string bytes(size, '\0');
    for (int i = 0; i < attachments; ++i) {
        for (std::size_t j = 0; j < size; ++j)
            bytes[j] = char((j * 131 + i) & 0xFF);
        writer.File(BenchAttachmentName(i), bytes);
    }
    writer.WriteTo(path);
    return path;
}
