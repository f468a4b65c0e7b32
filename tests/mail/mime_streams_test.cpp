#include "mail/mime_streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Bytes whose every position is told apart from its neighbours.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7919u) >> 3);
    return bytes;
}

// Everything the stream gives, read `piece` bytes at a time.
std::string ReadAll(GMimeStream* stream, std::size_t piece)
{
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        const ssize_t got = g_mime_stream_read(stream, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        out.append(buffer.data(), std::size_t(got));
    }
    return out;
}

// A file read through the stream gives its bytes whatever the size of the
// reads (small ones are served from the read-ahead, large ones directly),
// also through substreams and after seeking back into bytes read before.
TEST(FileStream, GivesTheFilesBytesInPiecesOfAnySize)
{
    EnsureGMime();
    const std::string bytes = Pattern(300001);
    std::FILE* file = std::tmpfile();
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fflush(file);
    for (const std::size_t piece :
        { std::size_t(1), std::size_t(4096), std::size_t(70000), std::size_t(1 << 20) }) {
        GObjectRef<GMimeStream> stream = NewFileStream(fileno(file), bytes.size());
        EXPECT_EQ(ReadAll(stream.get(), piece), bytes) << piece;
        GObjectRef<GMimeStream> middle(g_mime_stream_substream(stream.get(), 131000, 140000));
        EXPECT_EQ(ReadAll(middle.get(), piece), bytes.substr(131000, 9000)) << piece;
        ASSERT_EQ(g_mime_stream_seek(stream.get(), 5, GMIME_STREAM_SEEK_SET), 5);
        EXPECT_EQ(ReadAll(stream.get(), piece), bytes.substr(5)) << piece;
    }
    std::fclose(file);
}

} // namespace
