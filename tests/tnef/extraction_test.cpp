// The saving rules driven the way a program drives them: a reader hands
// each attachment to the extraction as it completes, messages among them
// are read in turn, and Finish commits or discards.
#include "tnef/extraction.h"
#include "tnef/tnef_reader.h"

#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Recorder : ExtractionReport {
    void Saved(const std::string& shownPath) override { saved.push_back(shownPath); }
    void Failed(const std::string& about, const std::string& reason) override
    {
        failed.emplace_back(about, reason);
    }
    std::vector<std::string> saved;
    std::vector<std::pair<std::string, std::string>> failed;
};

// Reads the message an attachment is into `saving`, and the messages it
// wants among its attachments in turn.
void ReadInto(const TnefAttachment& message, ExtractedMessage& saving)
{
    auto reader = std::make_unique<TnefReader>();
    reader->SetCompletionHook([&](TnefAttachment& attachment) {
        if (ExtractedMessage* inner = saving.Take(attachment))
            ReadInto(attachment, *inner);
        attachment.ReleaseData();
    });
    TnefAttachmentList list;
    const int result = reader->ReadEmbedded(message, list);
    saving.End(result, reader->TrailingBytes(), list);
}

std::string Message(const std::vector<std::pair<std::string, std::string>>& files)
{
    TnefWriter writer;
    writer.MessageHeader();
    for (const auto& [name, bytes] : files)
        writer.File(name, bytes);
    return writer.Bytes();
}

class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tobrin-extraction-XXXXXX";
        base = mkdtemp(pattern);
        fs::create_directory(base / "out");
    }
    void TearDown() override { fs::remove_all(base); }

    // Reads the stream from a file as extract does and finishes the run;
    // answers what Finish answered.
    bool Extract(
        const std::string& stream, const ExtractionOptions& options, const std::vector<MadeFile>& made = {})
    {
        WriteWholeFile(base / "winmail.dat", stream);
        return ExtractWritten(options, made);
    }
    // The same with the stream written before.
    bool ExtractWritten(const ExtractionOptions& options, const std::vector<MadeFile>& made = {})
    {
        const fs::path path = base / "winmail.dat";
        Extraction extraction((base / "out").string(), options, report);
        EXPECT_TRUE(extraction.IsReady());
        TnefReader reader;
        reader.SetDataLeftInFile(true);
        reader.SetDataWriter(&extraction);
        reader.SetCompletionHook([&](TnefAttachment& attachment) {
            if (ExtractedMessage* inner = extraction.Take(attachment))
                ReadInto(attachment, *inner);
            attachment.ReleaseData();
        });
        std::FILE* file = std::fopen(path.c_str(), "rb");
        TnefAttachmentList list;
        const int result = reader.Read(file, list);
        std::fclose(file);
        return extraction.Finish(result, made);
    }

    // Every path under out/, relative to it.
    std::set<std::string> Tree() const
    {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(base / "out"))
            paths.insert(entry.path().lexically_relative(base / "out").string());
        return paths;
    }
    std::string Shown(const std::string& name) const { return (base / "out").string() + "/" + name; }

    fs::path base;
    Recorder report;
};

MadeFile Made(const std::string& name, const std::string& bytes, bool checksumOk = true)
{
    return MadeFile { name, HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())),
        checksumOk };
}

} // namespace

// One run never saves a name twice: repeated names, a message's folder
// meeting a file (or another message's folder), and the made file after
// the attachments are all numbered; each folder numbers its own names.
TEST_F(ExtractionTest, NumbersNamesAcrossTheRunAndItsFolders)
{
    TnefWriter writer;
    writer.MessageHeader()
        .File("a.txt", "first")
        .File("dir\\a.txt", "second")
        .File("fwd", "a file")
        .File("fwd.dat", Message({ { "a.txt", "inner one" }, { "a.txt", "inner two" } }))
        .File("fwd.msg", Message({ { "b.txt", "bee" } }))
        .File("invite.ics", "carried");
    ExtractionOptions options;
    options.recursive = true;
    const std::string calendar = "BEGIN:VCALENDAR";
    ASSERT_TRUE(Extract(writer.Bytes(), options, { Made("invite.ics", calendar) }));

    EXPECT_EQ(Tree(),
        (std::set<std::string> { "a.txt", "a (2).txt", "fwd", "fwd.dat", "fwd (2)", "fwd (2)/a.txt",
            "fwd (2)/a (2).txt", "fwd.msg", "fwd (3)", "fwd (3)/b.txt", "invite.ics", "invite (2).ics" }));
    EXPECT_EQ(ReadWholeFile(base / "out" / "a (2).txt"), "second");
    EXPECT_EQ(ReadWholeFile(base / "out" / "fwd (2)" / "a (2).txt"), "inner two");
    EXPECT_EQ(ReadWholeFile(base / "out" / "invite (2).ics"), calendar);
    EXPECT_EQ(report.saved.front(), Shown("a.txt"));
    EXPECT_EQ(report.saved.back(), Shown("invite (2).ics"));
    EXPECT_TRUE(report.failed.empty());
}

// A commit that fails names the path it meant and the reason; the rest of
// the run is saved, and nothing under a refused name is touched.
TEST_F(ExtractionTest, FailedCommitsAreReportedWithTheirReasons)
{
    WriteWholeFile(base / "kept", "kept");
    fs::create_symlink(base / "kept", base / "out" / "a.txt");
    WriteWholeFile(base / "out" / "fwd", "not a folder");
    TnefWriter writer;
    writer.MessageHeader()
        .File("a.txt", "alpha")
        .File("fwd.dat", Message({ { "x.txt", "x" } }))
        .File("b.txt", "beta")
        .File("..", "nameless");
    ExtractionOptions options;
    options.recursive = true;
    EXPECT_FALSE(Extract(writer.Bytes(), options));

    const std::vector<std::pair<std::string, std::string>> expected {
        { Shown("a.txt"), "is a symbolic link, not followed" },
        { Shown("fwd"), "is not a directory, not replaced" },
        { "", "skipped an attachment of 8 bytes without a usable name" },
    };
    EXPECT_EQ(report.failed, expected);
    EXPECT_EQ(ReadWholeFile(base / "kept"), "kept");
    EXPECT_EQ(ReadWholeFile(base / "out" / "fwd"), "not a folder");
    EXPECT_EQ(Tree(), (std::set<std::string> { "a.txt", "b.txt", "fwd", "fwd.dat" }));
}

// Damage (a stream cut short, or with strict a checksum mismatch) discards
// every staged file unless partial asks for what was read whole.
TEST_F(ExtractionTest, DamagedStreamsSaveOnlyWithPartialAndOnlyWhatIsWhole)
{
    TnefWriter cut;
    cut.MessageHeader().File("a.txt", "alpha").BeginAttachment().Title("b.txt").Data("bbbbbbbb");
    const std::string truncated = cut.Bytes().substr(0, cut.Bytes().size() - 5);
    TnefWriter mismatch;
    mismatch.MessageHeader()
        .File("a.txt", "alpha")
        .BeginAttachment()
        .Title("c.txt")
        .AttributeWithChecksum(2, TnefWriter::AttachData, "bad", 0xBEEF);
    struct Case {
        const char* what;
        std::string stream;
        bool partial;
        bool strict;
        bool ok;
        std::set<std::string> tree;
        std::vector<std::pair<std::string, std::string>> failed;
    };
    const Case cases[] = {
        { "cut", truncated, false, false, false, {}, {} },
        { "cut, partial", truncated, true, false, false, { "a.txt" },
            { { "b.txt", "the stream ends inside this attachment: not saved" } } },
        { "mismatch", mismatch.Bytes(), false, false, true, { "a.txt", "c.txt" }, {} },
        { "mismatch, strict", mismatch.Bytes(), false, true, false, {}, {} },
        { "mismatch, strict, partial", mismatch.Bytes(), true, true, false, { "a.txt" },
            { { "c.txt", "checksum mismatch: not saved" } } },
    };
    for (const Case& c : cases) {
        fs::remove_all(base / "out");
        fs::create_directory(base / "out");
        report = Recorder();
        ExtractionOptions options;
        options.partial = c.partial;
        options.strict = c.strict;
        EXPECT_EQ(Extract(c.stream, options), c.ok) << c.what;
        EXPECT_EQ(Tree(), c.tree) << c.what; // no staged file left either
        EXPECT_EQ(report.failed, c.failed) << c.what;
    }
}

// Bytes staged as they are read, many buffers long, are saved whole. A
// write that fails then (here the file size limit) is tried again from the
// file, and its second failure is reported with its reason; nothing staged
// is left behind, and the other files are saved.
TEST_F(ExtractionTest, WritesThatFailWhileReadingAreTriedAgainAndReported)
{
    constexpr rlim_t SizeLimit = 64 * 1024;
    std::string big(3 * SizeLimit, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    const std::string fits(SizeLimit - 1, 'f');
    TnefWriter writer;
    writer.MessageHeader().File("fits.bin", fits).File("big.bin", big).File("b.txt", "beta");

    ASSERT_TRUE(Extract(writer.Bytes(), {}));
    EXPECT_TRUE(ReadWholeFile(base / "out" / "big.bin") == big);
    EXPECT_TRUE(ReadWholeFile(base / "out" / "fits.bin") == fits);
    fs::remove_all(base / "out");
    fs::create_directory(base / "out");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {
            SizeLimit, SizeLimit
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = ExtractWritten({});
        const std::vector<std::pair<std::string, std::string>> expected {
            { Shown("big.bin"), std::strerror(EFBIG) },
        };
        ::_exit(!ok && report.failed == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "big.bin was not reported as too large";
    EXPECT_EQ(Tree(), (std::set<std::string> { "b.txt", "fits.bin" }));
    EXPECT_TRUE(ReadWholeFile(base / "out" / "fits.bin") == fits);
}

// The window's saver: one run numbers its names, replaces what was there
// before it, and refuses a link.
TEST_F(ExtractionTest, DirectorySaverNumbersWithinItsRun)
{
    WriteWholeFile(base / "out" / "a.txt", "there before");
    fs::create_symlink(base / "elsewhere", base / "out" / "link");
    const int directory = ::open((base / "out").c_str(), O_RDONLY | O_DIRECTORY);
    {
        DirectorySaver saver(directory);
        for (const char* text : { "one", "two" }) {
            const std::string name = saver.Claim("a.txt");
            EXPECT_TRUE(saver.Save(name, HeldBytes(reinterpret_cast<const uint8_t*>(text), 3)));
        }
        errno = 0;
        EXPECT_FALSE(saver.Save(saver.Claim("link"), HeldBytes(reinterpret_cast<const uint8_t*>("x"), 1)));
        EXPECT_EQ(errno, ELOOP);
    }
    ::close(directory);
    EXPECT_EQ(ReadWholeFile(base / "out" / "a.txt"), "one");
    EXPECT_EQ(ReadWholeFile(base / "out" / "a (2).txt"), "two");
    EXPECT_EQ(Tree(), (std::set<std::string> { "a.txt", "a (2).txt", "link" }));
    EXPECT_FALSE(fs::exists(base / "elsewhere"));
}
