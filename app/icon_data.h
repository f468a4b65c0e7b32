#pragma once

#include <cstdint>

// The programs' window icon, compiled in: the 48 x 48 picture of the desktop
// icon set, 0xAARRGGBB pixels, rows top down. Written by tools/make_icons.cpp.
constexpr int32_t ProgramIconSide = 48;
extern const uint32_t ProgramIconPixels[ProgramIconSide * ProgramIconSide];
