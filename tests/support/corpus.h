#pragma once

// Where the public sample streams lie: beside the project, or where
// TOBRIN_CORPUS points. Tests that read them skip when the folder is absent.

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path TnefCorpusDir()
{
    if (const char* dir = std::getenv("TOBRIN_CORPUS"))
        return std::filesystem::path(dir) / "tnef";
    return std::filesystem::path(TOBRIN_SOURCE_DIR) / ".." / "shared" / "corpus" / "tnef";
}
