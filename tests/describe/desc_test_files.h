/*
 * Supplies the description tests with scratch files, whole-file byte access and a way to drain a
 * CDescFile into keyword and value pairs. ReadTextLines and ReadFileLines both end in
 * ReadAllLines, so one expected list can check memory text and a file on disk.
 */
#pragma once

// Temporary files and whole-document reads for the description tests.

#include "describe/desc_file.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using DescLines = std::vector<std::pair<std::string, std::string>>;

inline std::string DescTempPath(const std::string& name)
{
    // The process id keeps test programs that run side by side apart; within one process the names
    // have to differ.
    return "/tmp/tobrin-describe-" + std::to_string(getpid()) + "-" + name;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

inline std::string CurrentKeyword(const CDescFile& file)
{
    // Built from pointer and length, so the result does not depend on a terminator after the
    // keyword.
    return std::string(file.GetKeyword(), file.GetKeywordLength());
}

// Every remaining line of an open reader as (keyword, value).
inline DescLines ReadAllLines(CDescFile& file)
{
    DescLines lines;
    while (file.NextLine())
        lines.emplace_back(CurrentKeyword(file), file.GetValue());
    return lines;
}

inline DescLines ReadTextLines(const std::string& text)
{
    CDescFile file;
    file.OpenText(text.c_str(), true);
    return ReadAllLines(file);
}

inline DescLines ReadFileLines(const std::string& name, const std::string& bytes)
{
    std::string path = DescTempPath(name);
    WriteBytes(path, bytes);
    CDescFile file;
    DescLines lines;
    // A file that cannot be opened gives an empty list, the same as a file without lines.
    if (file.OpenFile(path.c_str(), true))
        lines = ReadAllLines(file);
    file.Close();
    std::remove(path.c_str());
    return lines;
}
