// Checksums checked per attribute and kept per attachment, attachments a
// damaged stream broke off, and the three ways of reading (whole, piece by
// piece with a completion hook, and counting without keeping bytes).
#include "tests/support/tnef_writer.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The defaulted comparison covers all four fields, which lets the tests compare whole vectors of
// attachments in one check.
struct Seen {
    std::string name;
    uint32_t size;
    bool checksumOk;
    bool complete;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints readable attachments when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& a)
{
    return out << "{" << a.name << ", " << a.size << (a.checksumOk ? ", ok" : ", mismatch")
               << (a.complete ? "" : ", incomplete") << "}";
}

// Streamed: counted, with every property block walked as it streams past.
// InFile: from a real file, the bytes left in it.
enum class Mode { Whole, Hooked, Counted, Streamed, InFile };

// A file holding the bytes, open for reading at its start.
std::FILE* RealFile(const std::string& bytes)
{
    // A memory file has a real descriptor, which a stream from fmemopen lacks, so bytes left in
    // the file can be reached through it.
    int fd = memfd_create("stream", MFD_CLOEXEC);
    // A short write counts as a failure too. The seek is needed because writing left the offset at
    // the end, where a reader would find nothing.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())
        || lseek(fd, 0, SEEK_SET) != 0)
        return nullptr;
    // The stream takes over the descriptor, so the fclose in ReadAs closes both and the memory is
    // released with them.
    return fdopen(fd, "rb");
}

// Turns a mode into reader settings, checks the result code itself and returns the list even when
// the read failed, because the damaged streams are judged by what remains in it. Whole is the
// reader with its settings left alone.
std::vector<Seen> ReadAs(Mode mode, const std::string& bytes, int expected)
{
    std::FILE* file = mode == Mode::InFile ? RealFile(bytes)
                                           : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataLeftInFile(mode == Mode::InFile);
    // By the time the hook runs the bytes must be in place; an attachment of size 0 has a null
    // pointer instead.
    if (mode == Mode::Hooked)
        reader.SetCompletionHook([](TnefAttachment& a) { EXPECT_EQ(a.Data() != nullptr, a.Size() != 0); });
    if (mode == Mode::Counted || mode == Mode::Streamed)
        reader.SetDataKept(false);
    // Streamed is Counted with the limit at 0, so that no property block is short enough to be
    // held whole.
    if (mode == Mode::Streamed)
        reader.SetStreamedBlockLimit(0);
    EXPECT_EQ(reader.Read(file, list), expected);
    std::fclose(file);
    std::vector<Seen> seen;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        // Counting gives sizes without bytes, so the pointer must be null even where the size is
        // not 0.
        if (mode == Mode::Counted || mode == Mode::Streamed) {
            EXPECT_EQ(a->Data(), nullptr);
        }
        seen.push_back({ a->Name(), a->Size(), a->ChecksumOk(), a->IsComplete() });
    }
    return seen;
}

// The checksum is the sum of the bytes, so a few characters can't reach this value: "abc" gives 97
// + 98 + 99 = 294, against 48879 here.
constexpr uint16_t Wrong = 0xBEEF;

// The name is the third of six properties, so a reader has to step over a number and a 48-byte
// binary value to find it, and go on past it to the end.
TnefPropertyBlock LongName(const std::string& name)
{
    TnefPropertyBlock block;
    block.AddLong(0x0E21, 7)
        .AddBinary(0x3702, std::string(48, '\x05'))
        .AddString8(0x3707, name)
        .AddLong(0x0FFE, 7)
        .AddLong(0x0FF4, 2)
        .AddLong(0x0FF5, 3);
    return block;
}

} // namespace

TEST(TnefIntegrity, ChecksumsAreKeptPerAttachment)
{
    const std::string block = LongName("long name.txt").Bytes();
    TnefPropertyBlock dataOnly;
    // The text is 14 bytes long, which is the size the property-only case expects.
    dataOnly.AddBinary(0x3701, "property bytes");
    // The flag covers the attributes that supplied the attachment's present name and data. A bad
    // title clears it, but once a long name with a good checksum replaces that title, it is true
    // again. Wrong checksums on the message class or the rendering data leave it alone. Titles
    // given as a string of length 6 include the terminating zero after "a.txt".
    const struct {
        const char* what;
        std::string bytes;
        Seen expected;
    } cases[] = {
        { "all match", TnefWriter().File("a.txt", "abc").Bytes(), { "a.txt", 3, true, true } },
        { "data mismatch",
            TnefWriter()
                .BeginAttachment()
                .Title("a.txt")
                .AttributeWithChecksum(2, TnefWriter::AttachData, "abc", Wrong)
                .Bytes(),
            { "a.txt", 3, false, true } },
        { "title mismatch",
            TnefWriter()
                .BeginAttachment()
                .AttributeWithChecksum(2, TnefWriter::AttachTitle, std::string("a.txt", 6), Wrong)
                .Data("abc")
                .Bytes(),
            { "a.txt", 3, false, true } },
        { "a long name replaces a title that mismatched",
            TnefWriter()
                .BeginAttachment()
                .AttributeWithChecksum(2, TnefWriter::AttachTitle, std::string("a.txt", 6), Wrong)
                .Data("abc")
                .Attribute(2, TnefWriter::Attachment, block)
                .Bytes(),
            { "long name.txt", 3, true, true } },
        { "long name mismatch",
            TnefWriter()
                .BeginAttachment()
                .Title("a.txt")
                .Data("abc")
                .AttributeWithChecksum(2, TnefWriter::Attachment, block, Wrong)
                .Bytes(),
            { "long name.txt", 3, false, true } },
        { "property-only data mismatch",
            TnefWriter()
                .BeginAttachment()
                .Title("p.bin")
                .AttributeWithChecksum(2, TnefWriter::Attachment, dataOnly.Bytes(), Wrong)
                .Bytes(),
            { "p.bin", 14, false, true } },
        { "other attributes do not count",
            TnefWriter()
                .AttributeWithChecksum(1, TnefWriter::MessageClass, "IPM.Note", Wrong)
                .AttributeWithChecksum(2, TnefWriter::AttachRenddata, "xxxx", Wrong)
                .Title("a.txt")
                .Data("abc")
                .Bytes(),
            { "a.txt", 3, true, true } },
    };
    // Four of the five modes run here; Streamed has its turn in the test of large blocks.
    for (Mode mode : { Mode::Whole, Mode::Hooked, Mode::Counted, Mode::InFile }) {
        // The expected result is TnefOk throughout, as a wrong checksum marks the attachment and
        // lets the reading go on.
        for (const auto& c : cases)
            EXPECT_EQ(ReadAs(mode, c.bytes, TnefOk), std::vector<Seen> { c.expected })
                << c.what << " mode " << int(mode);
    }
}

TEST(TnefIntegrity, TheAttachmentADamagedStreamBrokeOffIsIncomplete)
{
    const std::string two
        = TnefWriter().MessageHeader().File("one.txt", "first").File("two.txt", "second").Bytes();
    // The last attribute ends in "second" and two checksum bytes, so four bytes less leaves
    // "seco". The attachment stays in the list under its name, but its partial data isn't counted:
    // size 0, incomplete.
    const std::string cutInData = two.substr(0, two.size() - 4);
    // The header promises 100 bytes and three follow. Level 1 marks the attribute as the
    // message's, so the attachment before it has already ended and is complete.
    const std::string messageAfter = two + "\x01" + Le32(TnefWriter::MessageClass) + Le32(100) + "IPM";
    // Dropping the first six bytes, the signature and the key, leaves bare attributes that can be
    // appended to a stream already begun.
    const std::string third = TnefWriter().File("three.txt", "third").Bytes().substr(6);
    // Twelve bytes hold the level, the identifier and the length (1 + 4 + 4) and three bytes of
    // data. That is enough to tell that a new attachment starts, so two.txt is complete and the
    // third one isn't listed.
    const std::string attachmentAfter = two + third.substr(0, 12);
    // Three bytes are the level and half of the identifier. The data of two.txt was read in full,
    // hence its size of 6, yet it counts as incomplete.
    const std::string headAfter = two + third.substr(0, 3);
    const struct {
        const char* what;
        std::string bytes;
        int code;
        std::vector<Seen> expected;
    } cases[] = {
        { "cut inside the data", cutInData, TnefTruncated,
            { { "one.txt", 5, true, true }, { "two.txt", 0, true, false } } },
        { "cut in a message attribute after it", messageAfter, TnefTruncated,
            { { "one.txt", 5, true, true }, { "two.txt", 6, true, true } } },
        { "cut inside the next attachment's first attribute", attachmentAfter, TnefTruncated,
            { { "one.txt", 5, true, true }, { "two.txt", 6, true, true } } },
        // Whose attribute was cut cannot be told.
        { "cut inside the identifier of the next attribute", headAfter, TnefTruncated,
            { { "one.txt", 5, true, true }, { "two.txt", 6, true, false } } },
        { "a stray level after it (a tail)", two + "\x07", TnefOk,
            { { "one.txt", 5, true, true }, { "two.txt", 6, true, true } } },
    };
    for (Mode mode : { Mode::Whole, Mode::Hooked, Mode::Counted, Mode::InFile }) {
        for (const auto& c : cases)
            EXPECT_EQ(ReadAs(mode, c.bytes, c.code), c.expected) << c.what << " mode " << int(mode);
    }
}

TEST(TnefIntegrity, HookSeesFinalNamesOnceTheCodePageIsKnown)
{
    // Without a code page yet, an 8-bit name waits for the end of the stream
    // (an attachment ends where the next one starts).
    const std::string late = TnefWriter().File("caf\xe9.txt", "x").File("b", "y").MessageHeader(1251).Bytes();
    const std::string early
        = TnefWriter().MessageHeader(1251).File("caf\xe9.txt", "x").File("b", "y").Bytes();
    // Looping over pointers lets the check below tell which stream is being read by comparing
    // addresses.
    for (const std::string* stream : { &late, &early }) {
        const std::string& bytes = *stream;
        std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        TnefAttachmentList list;
        TnefReader reader;
        std::vector<bool> finalInHook;
        reader.SetCompletionHook([&](TnefAttachment& a) { finalInHook.push_back(a.HasFinalName()); });
        EXPECT_EQ(reader.Read(file, list), TnefOk);
        std::fclose(file);
        // One entry for each attachment, in stream order. The accented name is final in the hook
        // only when the header came first; the second name is final in both streams.
        EXPECT_EQ(finalInHook, (std::vector<bool> { stream == &early, true }));
        // In code page 1251 byte E9 is a Cyrillic letter, which becomes the two UTF-8 bytes D0 B9.
        // After Read both streams give the same name.
        EXPECT_STREQ(list.First()->Name(), "caf\xd0\xb9.txt");
        EXPECT_TRUE(list.First()->HasFinalName());
    }
}

TEST(TnefIntegrity, SaveToRefusesAnIncompleteAttachment)
{
    const std::string cut = TnefWriter().File("a.txt", "abcdef").Bytes();
    // Despite its name, `cut` is the whole stream; this copy lacks the two checksum bytes and the
    // final "f" of the data.
    std::string bytes = cut.substr(0, cut.size() - 3);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    EXPECT_EQ(reader.Read(file, list), TnefTruncated);
    std::fclose(file);
    std::string path = testing::TempDir() + "tobrin-incomplete.txt";
    EXPECT_FALSE(list.First()->SaveTo(path.c_str()));
    // Opening for reading doesn't create a file, so a null here means that SaveTo left nothing
    // behind, not even an empty file. A file already at this path would fail the check.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

TEST(TnefIntegrity, ChecksumIsTheSumOfTheBytes)
{
    // Bytes of 255 would be added as -1 if they were taken as signed. Overwriting each seventh
    // byte makes the sum depend on where it starts; those values wrap, so position 259 holds 3.
    std::string bytes(1000, '\xff');
    for (std::size_t i = 0; i < bytes.size(); i += 7)
        bytes[i] = char(i);
    for (std::size_t start : { 0, 1, 5 }) {
        // The counts lie on both sides of 16 and include 0, which must leave the sum alone. The
        // furthest read ends at 5 + 990 = 995, inside the 1000 bytes.
        for (std::size_t count : { 0, 1, 15, 16, 17, 100, 990 }) {
            uint32_t expected = 0;
            for (std::size_t i = start; i < start + count; ++i)
                expected += static_cast<unsigned char>(bytes[i]);
            const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
            // Starting from 3 shows that the function adds to a running sum, as is needed when an
            // attribute arrives in pieces. With 990 bytes the sum passes 65535, so the value
            // compared here isn't cut to 16 bits.
            EXPECT_EQ(TnefChecksumAdd(3, at, count), expected + 3) << start << " " << count;
        }
    }
}

TEST(TnefIntegrity, LargePropertyBlocksAreWalkedAsTheyStreamPast)
{
    // A long name after 3 MB of property-only bytes, then the same bytes as
    // an object; names and sizes as when the block is held whole.
    const std::string big(3'000'000, 'b');
    TnefPropertyBlock binary;
    // The name is written after the three million bytes, so a reader that stops at the data would
    // report the title instead.
    binary.AddBinary(0x3701, big).AddLong(0x0E21, 7).AddString8(0x3707, "after the bytes.bin");
    binary.AddLong(0x0FFE, 7).AddLong(0x0FF4, 2).AddLong(0x0FF5, 3);
    TnefPropertyBlock object;
    // This block differs in two ways: its bytes are an object and its name is UTF-16.
    object.AddObject(0x3701, big).AddUnicode(0x3707, u"object.ole").AddLong(0x0FFE, 7).AddLong(0x0FF4, 2);
    object.AddLong(0x0FF5, 3);
    const std::string bytes = TnefWriter()
                                  .BeginAttachment()
                                  .Title("TITLE.BIN")
                                  .Properties(binary)
                                  .BeginAttachment()
                                  .Title("OBJECT.OLE")
                                  .Properties(object)
                                  .Bytes();
    // Both names come from the property blocks and replace the titles in capitals; the object's
    // size is that of its bytes alone.
    const std::vector<Seen> expected
        = { { "after the bytes.bin", 3'000'000, true, true }, { "object.ole", 3'000'000, true, true } };
    for (Mode mode : { Mode::Whole, Mode::Counted, Mode::Streamed })
        EXPECT_EQ(ReadAs(mode, bytes, TnefOk), expected) << int(mode);
}
