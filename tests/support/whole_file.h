#pragma once

// A file's bytes read or written at once, for tests that set up inputs and
// check outputs on disk.

#include <filesystem>
#include <string>

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Replaces the file with the bytes (nothing happens when it cannot be written).
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);
