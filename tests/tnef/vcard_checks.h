#pragma once

// A vCard read back by a real vCard parser: vobject, through
// tests/tnef/vcard_fields.py, after its lines passed the content-line
// checks.

#include "tests/tnef/content_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The system's Python, for which Debian's python3-vobject is installed.
constexpr char VCardPython[] = "/usr/bin/python3";

inline std::string CommandOutput(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    status = pclose(pipe);
    return output;
}

// The card's lines as vobject reads them (see vcard_fields.py), after the
// card's own lines passed the content-line checks.
inline std::vector<std::string> ParsedCard(const std::string& card)
{
    ExpectContentLines(card);
    static int made = 0;
    std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("tobrin-card-" + std::to_string(getpid()) + "-" + std::to_string(++made) + ".vcf");
    std::ofstream(file, std::ios::binary) << card;
    int status = 0;
    std::string output = CommandOutput(std::string(VCardPython) + " '" + TOBRIN_SOURCE_DIR
            + "/tests/tnef/vcard_fields.py' '" + file.string() + "' 2>&1",
        status);
    std::filesystem::remove(file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << "\n" << card;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
