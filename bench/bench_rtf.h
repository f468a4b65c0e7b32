#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Mail-like RTF: words drawn from a small vocabulary, paragraphs, font and
// style changes, escaped letters; it compresses about as real bodies do.
inline std::string MakeRtfBody(std::size_t size)
{
    static const char* const Words[]
        = { "the", "quarterly", "figures", "attached", "please", "review", "before", "Friday", "meeting",
              "budget", "\\'e9t\\'e9", "report", "regards", "\\b important\\b0", "with", "and", "customer",
              "{\\i note}", "shipment", "invoice", "2026", "total", "\\u8364?", "order" };
    constexpr std::size_t WordCount = sizeof Words / sizeof Words[0];
    std::string rtf
        = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier;}}\r\n";
    uint32_t seed = 12345;
    while (rtf.size() < size) {
        seed = seed * 1103515245 + 12345;
        rtf += Words[(seed >> 16) % WordCount];
        rtf += (seed >> 8) % 13 == 0 ? "\\par\r\n\\pard\\f0\\fs20 " : " ";
    }
    rtf.resize(size - 1);
    return rtf + "}";
}
