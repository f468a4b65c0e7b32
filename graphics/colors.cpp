/*
 * Holds the colour table and turns a colour number into the packed RGB value that is drawn.
 */
#include "graphics/colors.h"

const RgbColor StandardColors[StandardColorCount] = {
    { 0, 0, 0 }, // 0 black
    { 0, 96, 0 }, // 1
    { 112, 0, 0 }, // 2
    { 128, 128, 128 }, // 3 shadow grey
    { 0, 176, 0 }, // 4
    { 176, 0, 0 }, // 5
    { 176, 96, 32 }, // 6
    { 0, 255, 0 }, // 7
    { 255, 0, 0 }, // 8
    { 192, 192, 192 }, // 9 face grey
    { 240, 176, 96 }, // 10
    { 112, 112, 255 }, // 11
    { 208, 144, 48 }, // 12
    { 224, 224, 224 }, // 13 light grey
    { 255, 255, 0 }, // 14
    { 255, 255, 255 }, // 15 white
};

uint32_t StandardColorValue(uint32_t colorNumber)
{
    // The masked index keeps the lookup inside the table for any number: 19 & 15 is 3, the shadow
    // grey.
    const RgbColor& color = StandardColors[StandardColorIndex(colorNumber)];
    return PaletteRgb(color.red, color.green, color.blue);
}
