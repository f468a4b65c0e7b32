/*
 * Builds TNEF streams with TnefWriter, runs them through a TnefReader and checks the attachments
 * that come out: where their bytes are kept, what SaveTo puts on disk and what it refuses. The
 * helper Read parses in its constructor, from memory or from a file it unlinks first, and keeps
 * the list for the test. Other tests exercise file naming and the node list without a stream.
 * At(1) is the first attachment.
 */
#include "tests/support/tnef_writer.h"
#include "tnef/attachment_files.h"
#include "tnef/node_list.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether a stream is read from memory, its bytes held, or from a file in
// `folder` (then removed), its attachments' bytes left in it.
enum class Source { Held, InFile };

// The constructor does the whole parse, and result is the reader's return value, or -1 when no
// stream could be opened. Tests pass temporaries as bytes, which are gone once it returns, so the
// attachments have to own what they hold.
struct Read {
    TnefAttachmentList list;
    int result;
    explicit Read(const std::string& bytes, Source source = Source::Held, const char* folder = "/tmp",
        TnefDataWriter* writer = nullptr)
    {
        std::FILE* file = nullptr;
        if (source == Source::Held) {
            file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        } else {
            std::string path = std::string(folder) + "/tobrin-stream-XXXXXX";
            int fd = mkstemp(path.data());
            // A short write counts as a failure. The seek back is needed because fdopen starts at
            // the descriptor's current offset, which the write left at the end.
            if (fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())
                && lseek(fd, 0, SEEK_SET) == 0)
                file = fdopen(fd, "rb");
            ::unlink(path.c_str());
        }
        TnefReader reader;
        reader.SetDataLeftInFile(source == Source::InFile);
        reader.SetDataWriter(writer);
        result = file ? reader.Read(file, list) : -1;
        if (file)
            std::fclose(file);
    }
    // Empty for a missing attachment and also for one whose bytes were left in the file, where
    // Data is null; so it suits streams read as Held.
    std::string DataOf(uint32_t index) const
    {
        TnefAttachment* a = list.At(index);
        return a && a->Data() ? std::string(reinterpret_cast<const char*>(a->Data()), a->Size()) : "";
    }
};

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/tobrin-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

} // namespace

TEST(TnefData, BytesOnlyInTheAttachDataProperty)
{
    // 0x3701 is the property that carries an attachment's bytes. It appears here as binary, as an
    // object, and beside an attach data attribute that must take precedence.
    TnefPropertyBlock binary;
    binary.AddString8(0x3707, "binary.dat").AddBinary(0x3701, "binary bytes");
    TnefPropertyBlock object;
    object.AddObject(0x3701, "object bytes").AddLong(0x0E21, 1);
    TnefPropertyBlock both;
    both.AddBinary(0x3701, "property bytes");

    std::string bytes = TnefWriter()
                            .BeginAttachment()
                            .Title("BINARY.DAT")
                            .Properties(binary)
                            .BeginAttachment()
                            .Title("object.msg")
                            .Properties(object)
                            .BeginAttachment()
                            .Title("both.txt")
                            .Properties(both)
                            .Data("attach data wins")
                            .Bytes();
    Read read(bytes);
    ASSERT_EQ(read.result, TnefOk);
    ASSERT_EQ(read.list.Count(), 3u);
    EXPECT_EQ(read.DataOf(1), "binary bytes");
    EXPECT_EQ(read.DataOf(2), "object bytes");
    EXPECT_EQ(read.DataOf(3), "attach data wins");
}

TEST(TnefData, PropertyValueRunningPastTheBlockIsIgnored)
{
    TnefPropertyBlock block;
    // One entry laid out by hand: type, id, a count of one value, then a length of 1000 with five
    // bytes behind it. Believing the length would read 995 bytes too far, so the value is dropped
    // while the stream still reads as TnefOk.
    block.AddRaw(Le16(0x0102) + Le16(0x3701) + Le32(1) + Le32(1000) + "short");
    Read read(TnefWriter().BeginAttachment().Title("x").Properties(block).Bytes());
    EXPECT_EQ(read.result, TnefOk);
    EXPECT_EQ(read.list.First()->Size(), 0u);
}

TEST(TnefData, SaveToWritesExactlyTheBytes)
{
    for (Source source : { Source::Held, Source::InFile }) {
        TempDir dir;
        std::string payload("\0binary\r\n\xff", 10);
        Read read(TnefWriter().File("a.bin", payload).BeginAttachment().Title("empty").Bytes(), source);
        fs::path target = dir.path / "out.bin";
        {
            std::ofstream old(target);
            // Longer than the ten-byte payload, so writing over the old file without cutting it
            // would leave 90 of these behind. The scope closes the stream, which flushes it before
            // the save.
            old << std::string(100, 'o');
        }
        ASSERT_TRUE(read.list.At(1)->SaveTo(target.c_str()));
        EXPECT_EQ(FileText(target), payload);

        ASSERT_TRUE(read.list.At(2)->SaveTo(target.c_str()));
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(fs::file_size(target), 0u);

        EXPECT_FALSE(read.list.At(1)->SaveTo((dir.path / "missing" / "x").c_str()));
    }
}

// Bytes left in the file are not held; they are copied from it when saved,
// after the file was closed and removed, and across file systems too (where
// the kernel refuses to copy, they are read and written). A message among
// the attachments is held, so it can be read in turn.
TEST(TnefData, BytesLeftInTheFileAreCopiedWhenSaved)
{
    std::string big(300'000, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 1000 shifts the pattern each thousand bytes,
    // so a block copied from the wrong place shows up.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 1000);
    const std::string message = TnefWriter().File("inner.txt", "inside").Bytes();
    const std::string stream = TnefWriter()
                                   .MessageHeader()
                                   .File("big.bin", big)
                                   .File("fwd.dat", message)
                                   .File("small", "s")
                                   .Bytes();
    // The target folder is under /tmp in both rounds, so a stream kept in /dev/shm gives the copy
    // across file systems. Where that folder does not exist, only the first round runs.
    for (const char* folder : { "/tmp", "/dev/shm" }) {
        if (!fs::is_directory(folder))
            continue;
        TempDir dir;
        Read read(stream, Source::InFile, folder);
        ASSERT_EQ(read.result, TnefOk) << folder;
        EXPECT_EQ(read.list.At(1)->Data(), nullptr) << folder;
        EXPECT_GE(read.list.At(1)->Bytes().fd, 0) << folder;
        ASSERT_NE(read.list.At(2)->Data(), nullptr) << folder;
        EXPECT_TRUE(IsEmbeddedMessage(*read.list.At(2))) << folder;
        const std::string expected[] = { big, message, "s" };
        for (uint32_t i = 1; i <= 3; ++i) {
            const fs::path target = dir.path / ("out" + std::to_string(i));
            ASSERT_TRUE(read.list.At(i)->SaveTo(target.c_str())) << folder << " " << i;
            EXPECT_EQ(FileText(target), expected[i - 1]) << folder << " " << i;
        }
        ASSERT_TRUE(WritePrivateFile(AT_FDCWD, (dir.path / "private").c_str(), read.list.At(1)->Bytes()));
        EXPECT_EQ(FileText(dir.path / "private"), big) << folder;
    }
}

// Keeps what a reader hands its data writer: the bytes of each attribute
// it took, and whether the stream held them all.
struct TakenBytes : TnefDataWriter {
    // A refused attribute gets no entry at all, so taken and wholes line up by index for the
    // accepted ones.
    bool Begin(uint32_t size) override
    {
        if (size == declinedSize)
            return false;
        taken.emplace_back();
        return true;
    }
    void Write(const uint8_t* bytes, std::size_t count) override
    {
        taken.back().append(reinterpret_cast<const char*>(bytes), count);
    }
    void End(bool whole) override { wholes.push_back(whole); }
    uint32_t declinedSize = 0;
    std::vector<std::string> taken;
    std::vector<bool> wholes;
};

// The data writer gets the bytes left in the file as they pass, across many
// buffers and from any offset, and they stay in the file. It never gets a
// message's (held, to be read in turn); an item's placeholder it may get,
// but the item's bytes are its stream, not written. Bytes it declines are
// only left in the file; a stream cut short ends what it was given unwhole.
TEST(TnefData, TheDataWriterTakesBytesLeftInTheFileAsTheyPass)
{
    std::string big(300'001, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 13 + i / 4096);
    const std::string message = TnefWriter().File("inner.txt", "inside").Bytes();
    const std::string stream = TnefWriter()
                                   .MessageHeader()
                                   .File("big.bin", big)
                                   .File("fwd.dat", message)
                                   .File("s", "s")
                                   .File("declined.txt", "declined")
                                   .Item("note", TnefWriter().MessageHeader().Bytes())
                                   .Bytes();
    TakenBytes writer;
    writer.declinedSize = 8;
    Read read(stream, Source::InFile, "/tmp", &writer);
    ASSERT_EQ(read.result, TnefOk);
    EXPECT_EQ(writer.taken, (std::vector<std::string> { big, "s", ItemPlaceholder + '\0' }));
    EXPECT_EQ(writer.wholes, (std::vector<bool> { true, true, true }));
    const bool written[] = { true, false, true, false, false };
    for (uint32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(read.list.At(i)->BytesWritten(), written[i - 1]) << i;
    EXPECT_EQ(read.list.At(1)->Data(), nullptr);
    EXPECT_GE(read.list.At(1)->Bytes().fd, 0);
    EXPECT_GE(read.list.At(4)->Bytes().fd, 0);
    EXPECT_TRUE(IsEmbeddedMessage(*read.list.At(2)));

    // The file shrinks while it is read, under the next attachment's bytes.
    TakenBytes cutWriter;
    const std::string shrinking = TnefWriter().MessageHeader().File("a", "a").File("big.bin", big).Bytes();
    std::FILE* file = std::tmpfile();
    ASSERT_EQ(std::fwrite(shrinking.data(), 1, shrinking.size(), file), shrinking.size());
    // Also flushes what stdio still holds, so the file has its full length before ftruncate cuts
    // it through the descriptor.
    std::rewind(file);
    TnefReader reader;
    reader.SetDataLeftInFile(true);
    reader.SetDataWriter(&cutWriter);
    // Runs when an attachment is complete, first after a, before big.bin has been read through.
    // The length is worked out from the original size, so a second call would cut nothing more.
    reader.SetCompletionHook(
        [&](TnefAttachment&) { ASSERT_EQ(::ftruncate(fileno(file), off_t(shrinking.size() - 200'000)), 0); });
    TnefAttachmentList list;
    EXPECT_EQ(reader.Read(file, list), TnefTruncated);
    std::fclose(file);
    ASSERT_EQ(cutWriter.taken.size(), 2u);
    // How much arrived before the cut is not fixed, so the check is that it is a proper prefix:
    // the right bytes, but fewer of them.
    EXPECT_EQ(cutWriter.taken[1], big.substr(0, cutWriter.taken[1].size()));
    EXPECT_LT(cutWriter.taken[1].size(), big.size());
    EXPECT_EQ(cutWriter.wholes, (std::vector<bool> { true, false }));
    EXPECT_FALSE(list.At(2)->IsComplete());
}

// A write that fails midway (here the file size limit) leaves the file that
// was there as it was, with no staged file beside it; a replaced file keeps
// its permission bits.
TEST(TnefData, SaveToKeepsTheOldFileWhenTheWriteFails)
{
    for (Source source : { Source::Held, Source::InFile }) {
        TempDir dir;
        constexpr rlim_t SizeLimit = 4096;
        const std::string payload(3 * SizeLimit, 'n');
        Read read(TnefWriter().File("big.bin", payload).Bytes(), source);
        const fs::path target = dir.path / "out.bin";
        std::ofstream(target) << "the old file";
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

        // The size limit is set in a child because it stays for the life of a process: the hard
        // limit is lowered too and an ordinary user cannot raise it again. The child leaves by
        // _exit, so it does not run TempDir's destructor on the parent's folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default SIGXFSZ ends the process; ignored, the write fails with EFBIG instead,
            // which the child reports as exit code 1.
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit {
                SizeLimit, SizeLimit
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(read.list.First()->SaveTo(target.c_str()) ? 0 : errno == EFBIG ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the save did not fail for the size limit";
        EXPECT_EQ(FileText(target), "the old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

        // The child shared the file offset of any descriptor it inherited, so with InFile this
        // save must not depend on where the child stopped reading.
        ASSERT_TRUE(read.list.First()->SaveTo(target.c_str()));
        EXPECT_EQ(FileText(target), payload);
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
}

TEST(TnefData, SaveToRefusesLinksFifosAndDevices)
{
    TempDir dir;
    Read read(TnefWriter().File("a", "new bytes").Bytes());
    const TnefAttachment& attachment = *read.list.First();

    fs::path victim = dir.path / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, dir.path / "link");
    EXPECT_FALSE(attachment.SaveTo((dir.path / "link").c_str()));
    EXPECT_EQ(FileText(victim), "keep");

    // Opening a FIFO for writing normally waits for a reader, and there is none here.
    fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(attachment.SaveTo(fifo.c_str())); // must not block

    EXPECT_FALSE(attachment.SaveTo("/dev/null"));
    EXPECT_FALSE(attachment.SaveTo(dir.path.c_str()));
}

TEST(AttachmentFiles, SaveNames)
{
    // Only the last path part counts, with both slashes and a drive letter as separators, so a\..
    // comes down to .. and gives no name. Each replaced character becomes one underscore however
    // many bytes it has: E2 80 AE, three bytes, gives a single one. The later rows sit on the
    // edges of the ranges: U+202A is replaced, U+2029 and U+202F are kept.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        { "report.pdf", "report.pdf" },
        { "C:\\Users\\me\\report.pdf", "report.pdf" },
        { "../../etc/passwd", "passwd" },
        { "D:name.txt", "name.txt" },
        { "dir/", "" },
        { "..", "" },
        { "a\\..", "" },
        { "", "" },
        { "tab\tline\nreturn\r.txt", "tab_line_return_.txt" },
        { "\x1b[31mred\x7f.txt", "_[31mred_.txt" },
        { "caf\xc3\xa9.txt", "caf\xc3\xa9.txt" },
        // C1 controls and the bidirectional overrides, embeddings and
        // isolates, each one "_"; the characters beside them stay.
        { "evil\xe2\x80\xaetxt.exe", "evil_txt.exe" },
        { "\xc2\x9b"
          "31m\xc2\x80\xc2\x9f\xc2\xa0.txt",
            "_31m__\xc2\xa0.txt" },
        { "\xe2\x80\xaa\xe2\x80\xa9\xe2\x80\xaf.txt", "_\xe2\x80\xa9\xe2\x80\xaf.txt" },
        { "\xe2\x81\xa6"
          "a\xe2\x81\xa9\xe2\x81\xa5\xe2\x81\xaa.txt",
            "_a_\xe2\x81\xa5\xe2\x81\xaa.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveNameOf(c.name), c.expected) << c.name;
}

TEST(AttachmentFiles, RunNamesAreNumberedBeforeTheExtension)
{
    // The object remembers the names it gave, so the rows depend on their order: a (2).txt was
    // given in the second step, and asking for it later yields a (2) (2).txt. The number goes
    // before the last dot, except that a leading dot, as in .profile, starts no extension.
    RunFileNames names;
    const struct {
        const char* asked;
        const char* given;
    } sequence[] = {
        { "a.txt", "a.txt" },
        { "a.txt", "a (2).txt" },
        { "a.txt", "a (3).txt" },
        { "a (2).txt", "a (2) (2).txt" },
        { "archive.tar.gz", "archive.tar.gz" },
        { "archive.tar.gz", "archive.tar (2).gz" },
        { ".profile", ".profile" },
        { ".profile", ".profile (2)" },
        { "README", "README" },
        { "README", "README (2)" },
    };
    for (const auto& step : sequence)
        EXPECT_EQ(names.Claim(step.asked), step.given) << step.asked;
}

TEST(AttachmentFiles, NumberedLongNamesKeepTheirExtensionWithin255Bytes)
{
    // 249 bytes of stem, then ".pdf": 253 bytes; " (2)" no longer fits.
    const std::string stem(249, 's');
    RunFileNames names;
    EXPECT_EQ(names.Claim(stem + ".pdf"), stem + ".pdf");
    // 247 bytes of stem, 4 for the number and 4 for the extension make exactly 255.
    EXPECT_EQ(names.Claim(stem + ".pdf"), stem.substr(0, 247) + " (2).pdf");
    EXPECT_EQ(names.Claim(stem + ".pdf"), stem.substr(0, 247) + " (3).pdf");

    // The stem is cut at a character boundary: 125 two-byte characters.
    std::string wide;
    for (int i = 0; i < 125; ++i)
        wide += "\xc3\xa9";
    EXPECT_EQ(names.Claim(wide + ".txt"), wide + ".txt");
    std::string second = names.Claim(wide + ".txt");
    EXPECT_LE(second.size(), 255u);
    // Again 247 bytes are left for the stem, but that is an odd number and would split a two-byte
    // character, so 246 are kept and the name has 254.
    EXPECT_EQ(second, wide.substr(0, 246) + " (2).txt");
}

TEST(CNodeList, RingOperations)
{
    // Counts destructions through a counter outside the list, so it can still be read when the
    // list and its nodes are gone.
    struct Counted : CListNode {
        explicit Counted(int* counter)
            : deaths(counter)
        {
        }
        ~Counted() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    {
        CNodeList list;
        EXPECT_EQ(list.First(), nullptr);
        EXPECT_EQ(list.At(1), nullptr);
        auto* a = new Counted(&deaths);
        auto* b = new Counted(&deaths);
        auto* c = new Counted(&deaths);
        list.Append(a);
        list.Append(b);
        // A null is ignored: the count below is 3 after four calls.
        list.Append(nullptr);
        list.Append(c);
        EXPECT_EQ(list.Count(), 3u);
        EXPECT_EQ(list.Cursor(), c);
        // Null asks for the first node, and the last one has no successor even though the nodes
        // form a ring. At counts from 1, and 0 also gives the first.
        EXPECT_EQ(list.Next(nullptr), a);
        EXPECT_EQ(list.Next(a), b);
        EXPECT_EQ(list.Next(c), nullptr);
        EXPECT_EQ(list.At(0), a);
        EXPECT_EQ(list.At(3), c);
        EXPECT_EQ(list.At(4), nullptr);

        // Remove only unlinks, and the caller then owns the node; Delete below unlinks and
        // destroys.
        list.Remove(b);
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.Next(a), c);
        EXPECT_FALSE(b->IsLinked());
        delete b;
        EXPECT_EQ(deaths, 1);

        list.Delete(a);
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(list.First(), c);
    }
    // The list deleted the one node it still held, c.
    EXPECT_EQ(deaths, 3);
}
