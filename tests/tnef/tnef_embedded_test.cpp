// Attachments that are TNEF streams themselves: read from the bytes their
// parent holds, and kept while the rest is only counted.
#include "tests/support/tnef_writer.h"
#include "tnef/attachment_files.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The tests count on this shape: exactly two files, b.txt last, with three and four bytes of data.
// Because b.txt's data ends the stream, cutting bytes from the end damages that attribute.
std::string Inner()
{
    return TnefWriter().MessageHeader().File("a.txt", "aaa").File("b.txt", "bbbb").Bytes();
}

// Data a.dat (plain), data msg.dat (a message), object obj.msg (a message),
// binary bin.dat (plain, in a block larger than `padding`).
std::string Outer(std::size_t padding = 0)
{
    // The same property number carries a message as an object here and plain bytes as a binary
    // below, so obj.msg and bin.dat differ in both the property's type and its content.
    TnefPropertyBlock object;
    object.AddObject(0x3701, Inner());
    TnefPropertyBlock binary;
    // With the default of 0 the value is empty; the counting test passes 4096 and then expects
    // exactly 4096 as the size of bin.dat.
    binary.AddBinary(0x3701, std::string(padding, 'p'));
    return TnefWriter()
        .MessageHeader()
        .File("a.dat", "plain")
        .File("msg.dat", Inner())
        .BeginAttachment()
        .Title("obj.msg")
        .Properties(object)
        .BeginAttachment()
        .Title("bin.dat")
        .Properties(binary)
        .Bytes();
}

// The values are copied out of the list, which ends with ReadCounting, so the name is a string of
// its own and the data pointer is reduced to whether there was one.
struct Seen {
    std::string name;
    uint32_t size;
    bool held;
    bool message;
    bool checksumOk;
};

// Returns the reader's result and appends to `seen` without clearing it, so a caller passes an
// empty vector for each read.
int ReadCounting(const std::string& bytes, bool messagesKept, uint32_t streamedLimit, std::vector<Seen>& seen)
{
    // fmemopen takes a pointer to non-const, but a stream opened with "rb" doesn't write, so the
    // caller's string stays as it was.
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataKept(false);
    reader.SetMessagesKept(messagesKept);
    reader.SetStreamedBlockLimit(streamedLimit);
    int result = reader.Read(file, list);
    // The file is closed before the list is looked at: names, sizes and checksums must come from
    // what Read stored.
    std::fclose(file);
    for (TnefAttachment* a = list.First(); a; a = list.Next(a))
        seen.push_back(
            { a->Name(), a->Size(), a->Data() != nullptr, IsEmbeddedMessage(*a), a->ChecksumOk() });
    return result;
}

} // namespace

TEST(TnefEmbedded, OnlyMessagesAreKeptWhileCounting)
{
    // A limit of 0 makes the property blocks stream past, while 1 MiB leaves room to hold the
    // 4096-byte block whole. Both must give the same list.
    for (uint32_t streamedLimit : { 0u, 1024u * 1024 }) {
        std::vector<Seen> seen;
        ASSERT_EQ(ReadCounting(Outer(4096), true, streamedLimit, seen), TnefOk);
        ASSERT_EQ(seen.size(), 4u);
        // Both messages must report the size of the inner stream alone, whether it was stored as
        // attachment data or as an object property.
        const uint32_t innerSize = uint32_t(Inner().size());
        const struct {
            const char* name;
            uint32_t size;
            bool message;
        } expected[] = {
            { "a.dat", 5, false },
            { "msg.dat", innerSize, true },
            { "obj.msg", innerSize, true },
            { "bin.dat", 4096, false },
        };
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].name, expected[i].name);
            EXPECT_EQ(seen[i].size, expected[i].size) << expected[i].name;
            // The expected `message` flag serves for `held` too, since in this mode an attachment
            // keeps its bytes exactly when it is a message.
            EXPECT_EQ(seen[i].held, expected[i].message) << expected[i].name;
            EXPECT_EQ(seen[i].message, expected[i].message) << expected[i].name;
            EXPECT_TRUE(seen[i].checksumOk) << expected[i].name;
        }
        // Without the option nothing is held, and the sizes are the same.
        std::vector<Seen> counted;
        ASSERT_EQ(ReadCounting(Outer(4096), false, streamedLimit, counted), TnefOk);
        for (std::size_t i = 0; i < counted.size(); ++i) {
            EXPECT_FALSE(counted[i].held);
            EXPECT_EQ(counted[i].size, seen[i].size);
        }
    }
    // A mismatch in a kept message's attribute is still found.
    std::string bytes = TnefWriter().File("m.dat", Inner()).Bytes();
    // An attribute ends with its two checksum bytes, so this flips a bit of the stored checksum
    // and leaves the message itself whole.
    bytes[bytes.size() - 1] ^= 0x01;
    std::vector<Seen> seen;
    // The mismatch doesn't fail the read; it shows in the attachment's own flag.
    ASSERT_EQ(ReadCounting(bytes, true, 0, seen), TnefOk);
    EXPECT_TRUE(seen[0].held);
    EXPECT_FALSE(seen[0].checksumOk);
}

TEST(TnefEmbedded, ReadFromTheParentsBytesWithoutCopies)
{
    const std::string bytes = Outer();
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    ASSERT_EQ(reader.Read(file, list), TnefOk);
    std::fclose(file);
    // At() counts from 1, so these are msg.dat and obj.msg: a message held as plain data and one
    // held as an object.
    for (uint32_t index : { 2u, 3u }) {
        const TnefAttachment& parent = *list.At(index);
        ASSERT_TRUE(IsEmbeddedMessage(parent)) << index;
        TnefAttachmentList inner;
        TnefReader innerReader;
        ASSERT_EQ(innerReader.ReadEmbedded(parent, inner), TnefOk);
        ASSERT_EQ(inner.Count(), 2u);
        EXPECT_STREQ(inner.At(1)->Name(), "a.txt");
        EXPECT_STREQ(inner.At(2)->Name(), "b.txt");
        const TnefAttachment& b = *inner.At(2);
        // The length comes from Size(), as the bytes run on into the rest of the parent's stream
        // and have no terminator to rely on.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), "bbbb");
        EXPECT_TRUE(b.ChecksumOk());
        // The bytes lie inside the parent's.
        EXPECT_GE(b.Data(), parent.Data());
        // The end of b's data may equal the parent's end but not pass it; together with the check
        // above, this shows that the data was not copied elsewhere.
        EXPECT_LE(b.Data() + b.Size(), parent.Data() + parent.Size());
    }
    // The inner attachments keep the bytes alive after the parent lets go.
    TnefAttachmentList inner;
    TnefReader innerReader;
    ASSERT_EQ(innerReader.ReadEmbedded(*list.At(2), inner), TnefOk);
    // Deleting the first attachment until none is left drops every parent, including the one
    // `inner` was read from. The check after the loop then reads bytes that the inner attachments
    // alone must hold.
    while (list.First())
        list.Delete(list.First());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inner.At(1)->Data()), 3), "aaa");

    // What is not a whole stream says why, as a file would.
    const std::string cut = Inner().substr(0, Inner().size() - 3);
    // A stream opens with a four-byte signature and a two-byte key. Zero or three bytes are too
    // few for a signature, "not tnef" has four bytes that are the wrong ones, and five bytes hold
    // the signature but half the key.
    const struct {
        std::string bytes;
        int result;
    } cases[] = {
        { "", TnefNoSignature },
        { std::string("\x78\x9f\x3e", 3), TnefNoSignature },
        { "not tnef", TnefBadSignature },
        { std::string("\x78\x9f\x3e\x22\x01", 5), TnefNoKey },
        { cut, TnefTruncated },
    };
    for (const auto& c : cases) {
        // The outer stream is well formed in each case, so its Read succeeds and the error can
        // come only from reading the attachment's bytes as a stream.
        std::string outer = TnefWriter().File("x", c.bytes).Bytes();
        file = fmemopen(const_cast<char*>(outer.data()), outer.size(), "rb");
        TnefAttachmentList one;
        ASSERT_EQ(reader.Read(file, one), TnefOk);
        std::fclose(file);
        TnefAttachmentList none;
        EXPECT_EQ(TnefReader().ReadEmbedded(*one.First(), none), c.result) << c.bytes.size();
    }
}

TEST(AttachmentFiles, FolderNames)
{
    // The rows fix these rules: what stands before the last backslash or colon goes, and the space
    // after "Re:" stays; just the last extension is cut, so "archive.tar.gz" gives "archive.tar";
    // a leading dot doesn't start an extension; a line break turns into an underscore; a name of
    // dots alone gives an empty string.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        { "fwd.dat", "fwd" },
        { "C:\\mail\\Re: lunch.msg", " lunch" },
        { "notes", "notes" },
        { "archive.tar.gz", "archive.tar" },
        { ".hidden", ".hidden" },
        { "...", "" },
        { "..", "" },
        { "a\nb.msg", "a_b" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderNameOf(c.name), c.expected) << c.name;
}
