/*
 * Feeds whole, cut and malformed TNEF streams to TnefReader and checks the result code, the
 * attachments listed and the count of trailing bytes. TnefWriter makes the sound parts, and raw
 * bytes are appended where damage is wanted. The bytes go in through memory, where the length is
 * known, or through a pipe, where it is not; several tests run both ways because the outcome must
 * be the same. Contents copies a list into plain records for comparison. Tests that make
 * allocations fail build their bytes first, then arm HeapFailAfter, and disarm it with 0.
 */
#include "foundation/heap.h"
#include "tests/support/tnef_writer.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A copy of what the tests compare of one attachment. Equality covers the data too, not just the
// name and size.
struct Listed {
    std::string name;
    uint32_t size;
    std::string data;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& a)
{
    // The data is left out of failure messages, since one test holds 3,000,000 bytes of it. Two
    // records that print alike can therefore still differ in their bytes.
    return out << "{" << a.name << ", " << a.size << "}";
}

// The list belongs to the caller and is examined after the stream is closed, also when the result
// is an error.
int ReadMemory(const std::string& bytes, TnefAttachmentList& list)
{
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!file) // fmemopen refuses a size of 0
        file = std::fopen("/dev/null", "rb");
    TnefReader reader;
    int result = reader.Read(file, list);
    std::fclose(file);
    return result;
}

// The same bytes through a pipe, whose size cannot be known in advance, so
// the reader takes them attribute by attribute.
int ReadPipeWith(TnefReader& reader, const std::string& bytes, TnefAttachmentList& list)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // A second process does the writing because a pipe holds only a limited amount. One process
    // writing everything before reading would block for good on a large stream.
    pid_t child = fork();
    if (child == 0) {
        // With the child's read end closed, the parent holds the last one. When the reader stops
        // early and closes it, a blocked write ends instead of waiting forever.
        close(fds[0]);
        const char* at = bytes.data();
        std::size_t left = bytes.size();
        while (left) {
            // A write may take only part of the bytes, so the loop goes on from where it stopped.
            ssize_t n = write(fds[1], at, left);
            if (n <= 0)
                _exit(1);
            at += n;
            left -= std::size_t(n);
        }
        // Leaves without running the exit handlers or flushing the stdio buffers copied from the
        // test process.
        _exit(0);
    }
    // The reader sees the end of the stream only once no write end is open, so the parent's copy
    // has to go before reading.
    close(fds[1]);
    std::FILE* file = fdopen(fds[0], "rb");
    int result = reader.Read(file, list);
    // Closing comes before waiting: a child still writing to a full pipe would not finish while
    // the read end is open. Its exit status is ignored because an early stop by the reader can end
    // it abnormally.
    std::fclose(file);
    waitpid(child, nullptr, 0);
    return result;
}

// Has the same signature as ReadMemory, so a test can loop over the two functions.
int ReadPipe(const std::string& bytes, TnefAttachmentList& list)
{
    TnefReader reader;
    return ReadPipeWith(reader, bytes, list);
}

std::vector<Listed> Contents(const TnefAttachmentList& list)
{
    std::vector<Listed> out;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        const char* data = reinterpret_cast<const char*>(a->Data());
        // Missing data becomes an empty string, so an attachment without data and one with zero
        // bytes of it compare alike.
        out.push_back({ a->Name(), a->Size(), data ? std::string(data, a->Size()) : std::string() });
    }
    return out;
}

std::vector<Listed> ReadAll(const std::string& bytes, int expected = TnefOk)
{
    TnefAttachmentList list;
    // A wrong code does not stop the test, so the contents are still compared and reported.
    EXPECT_EQ(ReadMemory(bytes, list), expected);
    return Contents(list);
}

std::string Signature() { return Le32(TnefSignature); }

} // namespace

TEST(TnefReader, ResultCodes)
{
    // A writer given no attributes yields just the signature and key, the shortest stream that
    // reads as TnefOk.
    const std::string header = TnefWriter().Bytes();
    const std::string oneFile = TnefWriter().File("a.txt", "hello").Bytes();
    // Attachments begun before the damage stay listed, so a truncated stream can still count 1. A
    // length one above the limit is also beyond these few bytes, yet TnefTooLong is expected: the
    // limit counts before the missing data does.
    const struct {
        const char* what;
        std::string bytes;
        int code;
        uint32_t attachments;
    } cases[] = {
        { "empty file", "", TnefNoSignature, 0 },
        { "three bytes", Signature().substr(0, 3), TnefNoSignature, 0 },
        { "wrong signature", Le32(0x223E9F79), TnefBadSignature, 0 },
        { "signature without key", Signature(), TnefNoKey, 0 },
        { "half a key", Signature() + "x", TnefNoKey, 0 },
        { "header alone", header, TnefOk, 0 },
        { "one attachment", oneFile, TnefOk, 1 },
        { "one byte into an identifier", TnefWriter().BeginAttachment().Bytes() + "\x02\x0f", TnefTruncated,
            1 },
        { "level byte alone", header + "\x01", TnefTruncated, 0 },
        { "short checksum", oneFile.substr(0, oneFile.size() - 1), TnefTruncated, 1 },
        { "data before any attachment", TnefWriter().Data("x").Bytes(), TnefNoAttachment, 0 },
        { "length above 512 MiB", header + "\x01" + Le32(0x8008) + Le32(TnefMaxAttributeLength + 1),
            TnefTooLong, 0 },
        { "length beyond the file", header + "\x01" + Le32(0x8008) + Le32(1000) + "abc", TnefTruncated, 0 },
    };
    for (auto read : { ReadMemory, ReadPipe }) {
        for (const auto& c : cases) {
            TnefAttachmentList list;
            EXPECT_EQ(read(c.bytes, list), c.code) << c.what;
            EXPECT_EQ(list.Count(), c.attachments) << c.what;
        }
    }
}

TEST(TnefReader, BytesThatCannotBeginAnAttributeAreATail)
{
    const std::string header = TnefWriter().Bytes();
    const std::string two = TnefWriter().MessageHeader().File("a.txt", "hello").File("b.txt", "bye").Bytes();
    const std::string base64 = "TVqQAAMAAAAEAAAA//8AALgAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAA\r\n";
    // Level 2, then an identifier whose type no attribute has.
    const std::string notAType = std::string("\x02") + Le32(0x7A3B8010);
    // Padding alone leaves a tail of 0, but its bytes count once other text follows, hence 2 +
    // base64.size(). In the last row the checksum is the sum of the data bytes, 0x7A + 0x7A =
    // 0xF4, and the attachment after the stray attribute must still be found.
    const struct {
        const char* what;
        std::string bytes;
        int code;
        uint32_t attachments;
        uint64_t tail;
    } cases[] = {
        { "line end after the last attribute", two + "\r\n", TnefOk, 2, 0 },
        { "NUL padding after the last attribute", two + std::string(7, '\0'), TnefOk, 2, 0 },
        { "stray byte", two + "x", TnefOk, 2, 1 },
        { "base64 text", two + base64, TnefOk, 2, base64.size() },
        { "text after padding", two + "\r\n" + base64, TnefOk, 2, 2 + base64.size() },
        { "level 3 right after the header", header + "\x03" + Le32(0x8010) + Le32(0) + Le16(0), TnefOk, 0,
            11 },
        { "no attribute type, a length past the end", two + notAType + Le32(5000) + "abcdef", TnefOk, 2, 15 },
        { "no attribute type, a length above the limit", two + notAType + Le32(0xFFFFFFF0), TnefOk, 2, 9 },
        { "no attribute type, its checksum cut", two + notAType + Le32(3) + "abc" + "\x01", TnefOk, 2, 13 },
        // An attribute of a known type cut short is damage, not a tail.
        { "an attribute cut short", two + "\x02" + Le32(TnefWriter::AttachRenddata) + Le32(14) + "ab",
            TnefTruncated, 2, 0 },
        // A stray header whose length fits the stream is passed over.
        { "no attribute type, a length that fits",
            TnefWriter()
                .File("a.txt", "hello")
                .Raw(notAType + Le32(2) + "zz" + Le16(0xF4))
                .File("b.txt", "bye")
                .Bytes(),
            TnefOk, 2, 0 },
    };
    for (auto read : { ReadMemory, ReadPipe }) {
        for (const auto& c : cases) {
            std::FILE* file = nullptr;
            TnefAttachmentList list;
            TnefReader reader;
            int result;
            if (read == ReadMemory) {
                file = fmemopen(const_cast<char*>(c.bytes.data()), c.bytes.size(), "rb");
                result = reader.Read(file, list);
                std::fclose(file);
            } else {
                result = ReadPipeWith(reader, c.bytes, list);
            }
            EXPECT_EQ(result, c.code) << c.what;
            EXPECT_EQ(list.Count(), c.attachments) << c.what;
            EXPECT_EQ(reader.TrailingBytes(), c.tail) << c.what;
            // Holds for the truncated row too: the third attachment's opening attribute is cut, so
            // it is not listed, and the two before it are whole.
            for (TnefAttachment* a = list.First(); a; a = list.Next(a))
                EXPECT_TRUE(a->IsComplete()) << c.what << " " << a->Name();
        }
    }
}

TEST(TnefReader, OversizedLengthIsRefusedBeforeAllocating)
{
    // 400 MiB is under the 512 MiB limit, so only comparing the length with the bytes left in the
    // file can refuse it.
    std::string bytes = TnefWriter().BeginAttachment().Bytes() + "\x02" + Le32(TnefWriter::AttachData)
        + Le32(400u * 1024 * 1024) + "tiny";
    HeapFailAfter(2); // the attachment comes first; an allocation for the data would fail with 27
    TnefAttachmentList list;
    // TnefTruncated shows that the length was refused without trying to allocate. Only the memory
    // path is used, since a pipe cannot tell how much is left.
    EXPECT_EQ(ReadMemory(bytes, list), TnefTruncated);
    HeapFailAfter(0);
}

TEST(TnefReader, OutOfMemoryForAttributeData)
{
    std::string bytes = TnefWriter().File("a.txt", "hello").Bytes();
    for (auto read : { ReadMemory, ReadPipe }) {
        // 1 makes the first allocation of the read fail. It is set anew for each path, as the loop
        // turns it off again at its end.
        HeapFailAfter(1);
        TnefAttachmentList list;
        EXPECT_EQ(read(bytes, list), TnefNoMemory);
        HeapFailAfter(0);
    }
}

TEST(TnefReader, AttachmentsInStreamOrderWithTheirBytes)
{
    std::string big(3'000'000, 'z'); // beyond the old 2,000,000-byte limit
    std::string bytes = TnefWriter()
                            .MessageHeader()
                            .File("one.txt", "first")
                            .File("two.bin", std::string("\0\1\2", 3))
                            .File("big.dat", big)
                            .Bytes();
    // The explicit length keeps the leading NUL; without it the string would be empty.
    std::vector<Listed> expected = { { "one.txt", 5, "first" }, { "two.bin", 3, std::string("\0\1\2", 3) },
        { "big.dat", 3'000'000, big } };
    EXPECT_EQ(ReadAll(bytes), expected);
}

TEST(TnefReader, MessageLevelAttributesNeverMakeAttachments)
{
    std::string bytes = TnefWriter()
                            .Attribute(1, TnefWriter::AttachRenddata, "xxxx")
                            .Attribute(1, TnefWriter::AttachData, "data")
                            .Attribute(1, TnefWriter::AttachTitle, "t.txt")
                            .Bytes();
    EXPECT_TRUE(ReadAll(bytes).empty());

    // A level 1 attribute after an attachment must not touch it either, even with the identifier
    // of attachment data.
    bytes = TnefWriter().File("a.txt", "abc").Attribute(1, TnefWriter::AttachData, "replaced?").Bytes();
    EXPECT_EQ(ReadAll(bytes), (std::vector<Listed> { { "a.txt", 3, "abc" } }));
}

TEST(TnefReader, LaterDataAndNamesReplaceEarlierOnes)
{
    std::string bytes = TnefWriter()
                            .BeginAttachment()
                            .Title("old.txt")
                            .Data("first")
                            .Data("second!")
                            .Title("new.txt")
                            .Bytes();
    // The size has to follow the replacement: 7 for the second data, not the 5 of the first.
    EXPECT_EQ(ReadAll(bytes), (std::vector<Listed> { { "new.txt", 7, "second!" } }));
}

TEST(TnefReader, EmptyAndUnnamedAttachments)
{
    std::string bytes = TnefWriter().BeginAttachment().Title("empty.txt").Data("").BeginAttachment().Bytes();
    // An attachment that is begun and given nothing more is still listed, with an empty name.
    EXPECT_EQ(ReadAll(bytes), (std::vector<Listed> { { "empty.txt", 0, "" }, { "", 0, "" } }));
}

TEST(TnefReader, ChecksumMismatchesStillRead)
{
    // The bytes of abc add up to 0x61 + 0x62 + 0x63 = 0x126, so 0xBEEF cannot match. The data is
    // kept and the read goes on to the title.
    std::string bytes = TnefWriter()
                            .BeginAttachment()
                            .AttributeWithChecksum(2, TnefWriter::AttachData, "abc", 0xBEEF)
                            .Title("x")
                            .Bytes();
    EXPECT_EQ(ReadAll(bytes), (std::vector<Listed> { { "x", 3, "abc" } }));
}

TEST(TnefReader, PipeAndFileGiveTheSameAttachments)
{
    // The data of 100,000 bytes is more than a Linux pipe holds by default, so it arrives in
    // pieces. The first title needs code page 1251, which brings name conversion into the
    // comparison.
    std::string bytes = TnefWriter()
                            .MessageHeader(1251)
                            .File("\xf4.txt", std::string(100'000, 'p'))
                            .File("b", "")
                            .File("c", std::string(40'000, 'c'))
                            .Bytes();
    TnefAttachmentList fromFile;
    TnefAttachmentList fromPipe;
    EXPECT_EQ(ReadMemory(bytes, fromFile), TnefOk);
    EXPECT_EQ(ReadPipe(bytes, fromPipe), TnefOk);
    EXPECT_EQ(Contents(fromPipe), Contents(fromFile));
    // Without this, two lists that are both empty would pass as equal.
    EXPECT_EQ(Contents(fromFile).size(), 3u);
}
