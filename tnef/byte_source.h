#pragma once

#include "tnef/tnef_block.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// The file a stream is read from, kept open (a descriptor of its own) for
// as long as attachments whose bytes were left in it live.
class TnefSourceFile {
public:
    explicit TnefSourceFile(int fd)
        : descriptor(fd)
    {
    }
    ~TnefSourceFile();
    TnefSourceFile(const TnefSourceFile&) = delete;
    TnefSourceFile& operator=(const TnefSourceFile&) = delete;
    int Descriptor() const { return descriptor; }

private:
    int descriptor;
};

// Where a stream's bytes come from: a file read through a buffer (its
// descriptor directly when the FILE holds nothing read ahead, so a pipe's
// bytes are taken as they arrive), a whole stream read into one block, or
// bytes already held in memory. Whoever reads through it never needs to
// know which; it counts every byte it hands out.
class TnefByteSource {
public:
    TnefByteSource() = default;
    ~TnefByteSource() { Close(); }
    TnefByteSource(const TnefByteSource&) = delete;
    TnefByteSource& operator=(const TnefByteSource&) = delete;

    // Reads from a file open for binary reading, from where it stands.
    void OpenFile(std::FILE* file);
    // Reads `size` bytes held in memory; `block`, when given, is the block
    // they lie in, and shares of them hold it (one reference is taken).
    void OpenMemory(TnefBlock* block, const uint8_t* bytes, std::size_t size);
    // Lets go of the file and of any block.
    void Close();

    // When the size is known and at most `limit`, reads what is left with
    // one read into one block, which is then read as memory. False when
    // that block cannot be had.
    bool LoadWhole(uint64_t limit);
    // Whether the bytes are in memory (shares of them cost no copy).
    bool InMemory() const { return memory != nullptr; }
    // Whether bytes in memory may be shared (they lie in a block).
    bool CanShare() const { return memory && block; }
    bool SizeKnown() const { return sizeKnown; }
    // Bytes left before the end, when the size is known.
    uint64_t Left() const { return left; }
    // Bytes handed out (or passed over) since the source was opened.
    uint64_t Consumed() const { return consumed; }

    // Reads exactly `count` bytes; false when the stream ends first (what
    // there was is consumed).
    bool Read(void* to, std::size_t count);
    bool ReadByte(uint8_t& byte) { return Read(&byte, 1); }
    // Hands out up to `most` of the next bytes where they stand (valid until
    // the next call); 0 at the end of the stream.
    std::size_t Piece(const uint8_t*& at, std::size_t most);
    // Passes over `count` bytes, adding them to `sum` when given; without a
    // sum the bytes of a seekable file are not read at all. False when the
    // stream ends first.
    bool Pass(uint64_t count, uint32_t* sum);
    // The next `count` bytes as a share of the block (CanShare() only).
    TnefShare Share(uint32_t count);
    // Reads to the end; answers how many bytes were left.
    uint64_t CountRest();

    // A descriptor of its own on the file read, for bytes left in it to be
    // copied later: only for a regular file read through its descriptor.
    std::shared_ptr<TnefSourceFile> RangeFile() const;
    // Where the next byte stands in that file.
    uint64_t FileOffset() const;

    // The errno of a failed read (0 when none): the stream then looks cut
    // short, and this names the real reason.
    int ReadError() const { return readError; }

private:
    std::size_t ReadSome(void* to, std::size_t count);
    std::size_t ReadFromFile(void* to, std::size_t count);
    bool Refill();
    bool SeekOver(uint64_t count);
    void Took(uint64_t count);
    int DirectDescriptor() const;

    std::FILE* file = nullptr;
    int descriptor = -1; // read directly when the FILE buffers nothing
    bool seekable = false;
    TnefBlock* block = nullptr; // the memory's block, one reference held
    const uint8_t* memory = nullptr;
    std::size_t memoryPos = 0;
    std::size_t memoryEnd = 0;

    static constexpr std::size_t BufferSize = 128 * 1024;
    std::unique_ptr<uint8_t[]> buffer; // made on the first read from a file
    std::size_t bufferPos = 0;
    std::size_t bufferEnd = 0;

    bool sizeKnown = false;
    uint64_t left = 0;
    uint64_t consumed = 0;
    int readError = 0;
};
