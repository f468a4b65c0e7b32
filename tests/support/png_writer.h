#pragma once

#include "platform/pixel_buffer.h"

#include <string>

// Writes a pixel buffer as an 8-bit RGB PNG file (uncompressed deflate
// blocks), so that a person can look at what a test drew. False when the
// file cannot be written.
bool WritePng(const std::string& path, const PixelBuffer& buffer);
