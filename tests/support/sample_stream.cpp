/*
 * Builds one small sample TNEF stream in memory: a letter from Ann to Bob with three attachments.
 * The picture is drawn pixel by pixel, passed through a temporary PNG file and read back as bytes.
 * The third attachment carries its real name in a property block, since its title holds only a
 * short ASCII form. The texts, dates and key are constants, so nothing in the letter depends on
 * the clock.
 */
#include "tests/support/sample_stream.h"

#include "tests/support/png_writer.h"
#include "tests/support/tnef_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

const char* ReadMe = "This is a sample TNEF stream made by Tobrin's own fixture writer.\n"
                     "It holds three attachments: this text, a small picture and a file\n"
                     "whose name has letters outside ASCII.\n";

// A 24 x 16 envelope: grey paper, a darker flap, a red seal.
std::string EnvelopePng()
{
    // The loops below start at 1 and stop one short of each edge, which leaves a white margin one
    // pixel wide.
    const int width = 24;
    const int height = 16;
    std::vector<uint32_t> pixels(width * height, PixelRgb(255, 255, 255));
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            // Two slanting strokes, not a filled shape: a pixel is dark when its distance from the
            // nearer side is within one of the row number. On row 8 that gives columns 8 to 10 and
            // 13 to 15.
            bool flap = y <= 8 && (x - 1 >= y - 1) && (width - 2 - x >= y - 1)
                && (x - 1 <= y + 1 || width - 2 - x <= y + 1);
            pixels[y * width + x] = flap ? PixelRgb(96, 96, 112) : PixelRgb(208, 208, 216);
        }
    }
    // Drawn after the paper, which would otherwise paint over it.
    for (int y = 7; y <= 9; ++y)
        for (int x = 11; x <= 12; ++x)
            pixels[y * width + x] = PixelRgb(200, 32, 32);
    PixelBuffer buffer { pixels.data(), width, height, std::size_t(width) };

    // This must be a writable array, because mkstemp puts the chosen name in place of the X's.
    char path[] = "/tmp/tobrin-sample-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    WritePng(path, buffer);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path);
    return bytes.str();
}

// The chained calls yield a reference to the local block; returning by value copies it before the
// block goes.
TnefPropertyBlock LongName(const std::u16string& name)
{
    TnefPropertyBlock block;
    block.AddLong(0x0E21, 2).AddUnicode(0x3707, name);
    // Trailing properties keep the long name clear of the block's end.
    return block.AddLong(0x0FFE, 7).AddLong(0x0FF4, 2).AddLong(0x0FF5, 3).AddLong(0x0E20, 42);
}

} // namespace

std::string SampleStream()
{
    TnefPropertyBlock umlauts = LongName(u"Gr\u00fc\u00dfe aus Z\u00fcrich \u2013 \u00dcbersicht.txt");
    // The letter the attachments came with, as Outlook writes one.
    TnefPropertyBlock to;
    to.AddLong(0x0C15, 1)
        .AddUnicode(0x3001, u"Bob Jones")
        .AddString8(0x3002, "SMTP")
        .AddString8(0x3003, "bob@example.com");
    // The letter's texts are bytes in code page 1252, as declared in the header, so \xfc is a u
    // with umlaut; the third file's contents are UTF-8 instead. That literal is split after \x9f
    // because the following e would be read as another hex digit.
    return TnefWriter(0x5E11)
        .MessageHeader(1252)
        .Recipients({ to })
        .Sender("Ann Smith", "SMTP:ann@example.com")
        .MessageText(TnefWriter::Subject, "Pictures from Z\xfcrich")
        .Date(TnefWriter::DateSent, 2026, 5, 14, 8, 45, 0)
        .MessageText(TnefWriter::Body,
            "Dear Bob,\r\n\r\nhere are the notes and a picture from the trip to Z\xfcrich. The read-me "
            "says what each file is.\r\n\r\nBest wishes,\r\nAnn\r\n")
        .File("read-me.txt", ReadMe)
        .File("envelope.png", EnvelopePng())
        .File("GRE~1.TXT",
            "Liebe Gr\xc3\xbc\xc3\x9f"
            "e aus Z\xc3\xbcrich!\n",
            &umlauts)
        .Bytes();
}
