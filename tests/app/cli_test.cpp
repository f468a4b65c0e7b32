// tobrin-cli run as a process: exit codes, messages, files written.
#include "tests/app/cli_test_support.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Adds nothing to the base; Write, Run, RunRedirected and dir come from CliProcessTest. The
// subclass only gives these tests a suite name of their own.
class CliTest : public CliProcessTest { };

// Builds the stream most tests here share. The first two names differ only by a folder prefix, so
// both come down to notes.txt on disk and force the numbering. The sizes 11, 12 and 4 recur in the
// expected listings, so a change to any content must be carried through to them.
std::string ThreeFiles()
{
    // pic.png has to stay last: the truncation tests cut bytes off the end and rely on the cut
    // landing in this attachment while both notes files stay whole.
    return TnefWriter()
        .MessageHeader()
        .File("notes.txt", "some notes\n")
        .File("C:\\Temp\\notes.txt", "other notes\n")
        .File("pic.png", std::string("\x89PNG", 4))
        .Bytes();
}

} // namespace

TEST_F(CliTest, ListPlainAndJson)
{
    // One name holds quotes, a backslash and a real tab. Plain output doubles the backslash and
    // writes the tab as \t but leaves quotes alone; JSON must escape the quotes as well. The tab
    // that separates size from name therefore stays the only raw one on a line. The second file
    // covers size 0.
    Write("mail.dat", TnefWriter().File("a \"quoted\"\\name\t.txt", "12345").File("b.txt", "").Bytes());
    Result plain = Run({ "list", "mail.dat" });
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "5\ta \"quoted\"\\\\name\\t.txt\n0\tb.txt\n");
    EXPECT_EQ(plain.err, "");

    Result json = Run({ "list", "--json", "mail.dat" });
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
        "[\n  {\"name\": \"a \\\"quoted\\\"\\\\name\\t.txt\", \"size\": 5, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"b.txt\", \"size\": 0, \"checksum\": \"ok\"}\n]\n");

    // A stream without attachments must still give valid JSON, an array with nothing between its
    // brackets.
    Write("empty.dat", TnefWriter().Bytes());
    EXPECT_EQ(Run({ "list", "--json", "empty.dat" }).out, "[]\n");
}

TEST_F(CliTest, FailuresNameTheFileAndTheReason)
{
    Write("text.txt", "hello, not tnef");
    // An attribute ends in a two-byte checksum, so dropping three bytes removes that and the last
    // of the four data bytes of pic.png.
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    // Status 1 means the file or stream failed, 2 that the command line was wrong. An empty -C
    // argument counts as no directory, and --strict with a missing file gives 1 because the option
    // itself is accepted.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    } cases[] = {
        { { "list", "missing.dat" }, 1, "tobrin-cli: missing.dat: No such file or directory" },
        { { "list", "text.txt" }, 1, "tobrin-cli: text.txt: not a TNEF stream\n" },
        { { "list", "cut.dat" }, 1, "tobrin-cli: cut.dat: the file ends inside an attribute\n" },
        { { "extract", "cut.dat" }, 1, "the file ends inside an attribute" },
        { {}, 2, "no command given" },
        { { "frobnicate", "x" }, 2, "unknown command frobnicate" },
        { { "list" }, 2, "no FILE given" },
        { { "list", "--bogus", "x" }, 2, "unknown option --bogus" },
        { { "list", "a", "b" }, 2, "list takes one FILE" },
        { { "extract", "-C" }, 2, "-C needs a directory" },
        { { "extract", "-C", "", "cut.dat" }, 2, "-C needs a directory" },
        { { "list", "/" }, 1, "tobrin-cli: /: Is a directory\n" },
        { { "list", "--strict", "missing.dat" }, 1, "No such file or directory" },
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.errorPart;
        // Only a part is compared, since some rows give just the reason without the program and
        // file name in front. Rows that end in a newline also check that nothing follows the
        // reason on that line.
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(CliTest, ListShowsWhatWasReadBeforeDamage)
{
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    Result r = Run({ "list", "cut.dat" });
    EXPECT_EQ(r.status, 1);
    // Both notes files are complete and keep their sizes. The title of pic.png was read but its
    // data attribute never finished, so it is listed with size 0 instead of 3, and the status is
    // still 1.
    EXPECT_EQ(r.out, "11\tnotes.txt\n12\tC:\\\\Temp\\\\notes.txt\n0\tpic.png\n");
}

TEST_F(CliTest, ExtractNumbersRepeatedNamesInsideTheDirectory)
{
    Write("mail.dat", ThreeFiles());
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the process starts.
    std::ofstream(dir / "out" / "pic.png") << "existed before: replaced";
    Result r = Run({ "extract", "-C", "out", "mail.dat" });
    EXPECT_EQ(r.status, 0) << r.err;
    // The stored name C:\Temp\notes.txt loses its folders, collides with the first notes.txt of
    // the same run and becomes "notes (2).txt". The pic.png that was there beforehand does not
    // count as a collision: it is overwritten under its own name.
    EXPECT_EQ(r.out, "out/notes.txt\nout/notes (2).txt\nout/pic.png\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "some notes\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "notes (2).txt"), "other notes\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "pic.png"), std::string("\x89PNG", 4));

    // A second run replaces the files of the first instead of numbering on.
    r = Run({ "extract", "-C", "out", "mail.dat" });
    EXPECT_EQ(r.status, 0);
    // Still three entries: numbering looks at names used within one run, not at what the directory
    // holds. Otherwise "notes (3).txt" and the like would pile up.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3);
}

TEST_F(CliTest, ExtractChosenNamesFromStandardInput)
{
    // "-" reads the stream from standard input. Without -C the files go to the working directory,
    // which is why the printed path has no "out/" in front and the checks look in dir itself.
    Result r = Run({ "extract", "-", "pic.png" }, ThreeFiles());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pic.png\n");
    EXPECT_TRUE(fs::exists(dir / "pic.png"));
    EXPECT_FALSE(fs::exists(dir / "notes.txt"));
    for (const auto& entry : fs::directory_iterator(dir)) // no staged files left behind
        EXPECT_EQ(entry.path().filename().string().find(".tobrin-"), std::string::npos) << entry.path();

    // Asking for a name the stream lacks is a failure even though the stream itself is whole.
    r = Run({ "extract", "-", "nothing.here" }, ThreeFiles());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no attachment named nothing.here"), std::string::npos);
}

TEST_F(CliTest, DamagedStreamsExtractOnlyWithPartial)
{
    // Each cut ends inside the last attachment (pic.png): its bytes, its
    // checksum, or an attribute after its data; or inside the first
    // attribute of an attachment after it, which leaves pic.png whole.
    const std::string whole = ThreeFiles();
    // substr(6) drops the six-byte stream header (signature and key), leaving bare attributes that
    // can be joined to a stream already begun. Without it the second header would be read as an
    // attribute.
    const std::string withTail
        = whole + TnefWriter().Attribute(2, TnefWriter::Attachment, std::string(100, 'p')).Bytes().substr(6);
    // An attribute starts with nine bytes of level, id and length, so twelve bytes reach three
    // bytes into the body of the first one. That is enough to show that a new attachment has
    // begun, which proves pic.png complete.
    const std::string withNext = whole + TnefWriter().File("next.txt", "next").Bytes().substr(6, 12);
    const std::string notesSaved = "out/notes.txt\nout/notes (2).txt\n";
    const struct {
        const char* what;
        std::string bytes;
        // True only for the last cut. Extra attributes may follow an attachment's data, so pic.png
        // counts as whole only once the next attachment starts, not as soon as its data has been
        // read.
        bool picWhole;
    } cuts[] = {
        { "inside the data", whole.substr(0, whole.size() - 4), false },
        { "inside the checksum", whole.substr(0, whole.size() - 1), false },
        { "in an attribute after the data", withTail.substr(0, withTail.size() - 10), false },
        { "inside the next attachment's first attribute", withNext, true },
    };
    // Each cut starts from the same two old files, so the checks can tell a file that was replaced
    // from one left alone.
    for (const auto& cut : cuts) {
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        std::ofstream(dir / "out" / "notes.txt") << "old notes";
        std::ofstream(dir / "out" / "pic.png") << "old picture";
        Write("cut.dat", cut.bytes);
        EXPECT_EQ(Run({ "extract", "-C", "out", "cut.dat" }).status, 1) << cut.what;
        // Without --partial, damage at the end of the stream keeps even the complete notes.txt
        // from being saved. Nothing may be put in place until the whole stream has been read.
        EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "old notes") << cut.what;

        Result r = Run({ "extract", "--partial", "-C", "out", "cut.dat" });
        // --partial changes what is saved, not the verdict: the stream is still damaged, so the
        // status stays 1.
        EXPECT_EQ(r.status, 1) << cut.what;
        EXPECT_EQ(r.out, cut.picWhole ? notesSaved + "out/pic.png\n" : notesSaved) << cut.what;
        const bool reportedCut
            = r.err.find("pic.png: the stream ends inside this attachment: not saved") != std::string::npos;
        EXPECT_EQ(reportedCut, !cut.picWhole) << r.err;
        EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "some notes\n") << cut.what;
        // A cut attachment must leave the earlier file of that name untouched, not truncated or
        // deleted.
        EXPECT_EQ(
            ReadWholeFile(dir / "out" / "pic.png"), cut.picWhole ? std::string("\x89PNG", 4) : "old picture")
            << cut.what;
        // The count is the same for every cut: two notes files, plus pic.png either new or old. A
        // fourth entry would be a leftover staged file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3)
            << cut.what;
    }
}

// Stray bytes after a whole stream (text a mail program left there) are a
// tail: one warning, every attachment, exit 0; --strict makes them damage.
TEST_F(CliTest, BytesAfterTheStreamAreIgnoredWithOneWarning)
{
    std::string base64;
    for (int line = 0; line < 300; ++line)
        base64 += "TVqQAAMAAAAEAAAA//8AALgAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n";
    Write("mail.dat", ThreeFiles() + base64);
    // The ending is left off because it depends on the mode: ": ignored" normally, a bare newline
    // under --strict. The byte count is taken from the appended text, so that text can change
    // freely.
    const std::string warning = "tobrin-cli: mail.dat: " + std::to_string(base64.size())
        + " bytes after the end of the stream are not TNEF";
    const std::string listed = "11\tnotes.txt\n12\tC:\\\\Temp\\\\notes.txt\n4\tpic.png\n";

    Result list = Run({ "list", "mail.dat" });
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, listed);
    EXPECT_EQ(list.err, warning + ": ignored\n");
    // The same input through a pipe, where the size cannot be known up front; the message then
    // says "standard input" in place of a file name.
    Result piped = Run({ "list", "-" }, ThreeFiles() + base64);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err,
        "tobrin-cli: standard input: " + std::to_string(base64.size())
            + " bytes after the end of the stream are not TNEF: ignored\n");

    Result extract = Run({ "extract", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.out, "out/notes.txt\nout/notes (2).txt\nout/pic.png\n");
    EXPECT_EQ(extract.err, warning + ": ignored\n");

    // The earlier extraction filled this directory, so it must be emptied or the is_empty check
    // after the strict run would mean nothing.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    Result strictList = Run({ "list", "--strict", "mail.dat" });
    EXPECT_EQ(strictList.status, 1);
    // --strict changes the status and drops ": ignored", but the listing is still complete,
    // because the attachments were read before the stray bytes were met.
    EXPECT_EQ(strictList.out, listed);
    EXPECT_EQ(strictList.err, warning + "\n");
    Result strictExtract = Run({ "extract", "--strict", "-C", "out", "mail.dat" });
    EXPECT_EQ(strictExtract.status, 1);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(CliTest, NothingIsWrittenOutsideTheDirectory)
{
    // One name per way out of the directory: a parent path, an absolute path, a bare ".." and a
    // name already taken by a symbolic link. The first two are cut to their last component and
    // saved inside out; the other two are refused.
    Write("evil.dat",
        TnefWriter()
            .File("../escaped.txt", "a")
            .File("/tmp/absolute-tobrin.txt", "b")
            .File("..", "c")
            .File("link", "d")
            .Bytes());
    // The link dangles on purpose: target does not exist, so writing through the link would create
    // it, which the last check would notice.
    fs::create_symlink(dir / "target", dir / "out" / "link");
    Result r = Run({ "extract", "-C", "out", "evil.dat" });
    // Two refused attachments make the status 1, but they do not stop the other two from being
    // saved.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out/escaped.txt\nout/absolute-tobrin.txt\n");
    EXPECT_NE(r.err.find("without a usable name"), std::string::npos);
    EXPECT_NE(r.err.find("out/link: is a symbolic link, not followed"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST_F(CliTest, HelpAndVersion)
{
    Result help = Run({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tobrin-cli list"), std::string::npos);
    Result version = Run({ "--version" });
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // version number open.
    EXPECT_EQ(version.out.rfind("tobrin-cli ", 0), 0u);
}

TEST_F(CliTest, HostileNamesAreEscapedWhenShownAndTamedOnDisk)
{
    // The stored name is raw bytes in the given code page; the other columns are UTF-8. Some
    // literals are split because a hex escape would otherwise swallow a following hex digit, as in
    // \xdf before "e". In the invalid UTF-8 row the lone byte E9 is expected as U+00E9, while the
    // valid pair C3 A9 decodes normally.
    const struct {
        uint32_t codePage;
        std::string stored;
        std::string listed;
        std::string json;
        std::string onDisk;
    } cases[] = {
        { 1252, "a\nb.txt", "a\\nb.txt", "a\\nb.txt", "a_b.txt" },
        { 1252, "x.txt\n999\tfake.exe", "x.txt\\n999\\tfake.exe", "x.txt\\n999\\tfake.exe",
            "x.txt_999_fake.exe" },
        { 1252, "\x1b]0;owned\x07.txt", "\\x1b]0;owned\\x07.txt", "\\u001b]0;owned\\u0007.txt",
            "_]0;owned_.txt" },
        { 1252, "cr\r.txt", "cr\\r.txt", "cr\\r.txt", "cr_.txt" },
        { 1252, "del\x7f.txt", "del\\x7f.txt", "del\\u007f.txt", "del_.txt" },
        { 1252, "C:\\dir\\f.txt", "C:\\\\dir\\\\f.txt", "C:\\\\dir\\\\f.txt", "f.txt" },
        { 1252,
            "Gr\xfc\xdf"
            "e.txt",
            "Gr\xc3\xbc\xc3\x9f"
            "e.txt",
            "Gr\xc3\xbc\xc3\x9f"
            "e.txt",
            "Gr\xc3\xbc\xc3\x9f"
            "e.txt" },
        { 65001, "caf\xe9\xc3\xa9.txt", "caf\xc3\xa9\xc3\xa9.txt", "caf\xc3\xa9\xc3\xa9.txt",
            "caf\xc3\xa9\xc3\xa9.txt" },
        // A right-to-left override would show "evil\u202etxt.exe" as "evilexe.txt".
        { 65001, "evil\xe2\x80\xaetxt.exe", "evil\\u{202e}txt.exe", "evil\\u202etxt.exe", "evil_txt.exe" },
        { 65001, "\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\xaa.txt", "\\u{2066}x\\u{2069}\\u{202a}.txt",
            "\\u2066x\\u2069\\u202a.txt", "_x__.txt" },
        // U+009B is a terminal's CSI; 0x81 in Windows-1252 is U+0081.
        { 65001,
            "\xc2\x9b"
            "2J.txt",
            "\\u{9b}2J.txt", "\\u009b2J.txt", "_2J.txt" },
        { 1252, "a\x81\x9b.txt", "a\\u{81}\xe2\x80\xba.txt", "a\\u0081\xe2\x80\xba.txt",
            "a_\xe2\x80\xba.txt" },
    };
    for (const auto& c : cases) {
        Write("mail.dat", TnefWriter().MessageHeader(c.codePage).File(c.stored, "bytes").Bytes());
        Result plain = Run({ "list", "mail.dat" });
        EXPECT_EQ(plain.out, "5\t" + c.listed + "\n") << c.listed;
        Result json = Run({ "list", "--json", "mail.dat" });
        EXPECT_EQ(json.out, "[\n  {\"name\": \"" + c.json + "\", \"size\": 5, \"checksum\": \"ok\"}\n]\n");

        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        Result extract = Run({ "extract", "-C", "out", "mail.dat" });
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_EQ(extract.out, "out/" + c.onDisk + "\n");
        EXPECT_EQ(ReadWholeFile(dir / "out" / c.onDisk), "bytes") << c.onDisk;
    }
}

TEST_F(CliTest, ChecksumMismatchesAreReportedAndStrictTreatsThemAsDamage)
{
    // A TNEF checksum is the sum of the data bytes modulo 65536. For "bad" that is 98 + 97 + 100 =
    // 295, or 0x0127, so 0xBEEF cannot match. The newline in the title checks that the warning
    // escapes names too.
    Write("mail.dat",
        TnefWriter()
            .File("good.txt", "good")
            .BeginAttachment()
            .Title("bad\n.txt")
            .AttributeWithChecksum(2, TnefWriter::AttachData, "bad", 0xBEEF)
            .Bytes());
    const std::string warning = "tobrin-cli: bad\\n.txt: checksum mismatch: the data may be damaged\n";
    Result list = Run({ "list", "mail.dat" });
    // A mismatch alone is only a warning: the data is all there, so it is listed with its full
    // size and status 0.
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "4\tgood.txt\n3\tbad\\n.txt\n");
    EXPECT_EQ(list.err, warning);
    Result json = Run({ "list", "--json", "mail.dat" });
    EXPECT_NE(json.out.find("\"size\": 3, \"checksum\": \"mismatch\"}"), std::string::npos) << json.out;
    EXPECT_EQ(Run({ "list", "--strict", "mail.dat" }).status, 1);

    Result extract = Run({ "extract", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.err, warning);
    EXPECT_EQ(ReadWholeFile(dir / "out" / "bad_.txt"), "bad");
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");

    // Under --strict the bad attachment counts as damage and holds back good.txt as well, just as
    // a cut stream does.
    EXPECT_EQ(Run({ "extract", "--strict", "-C", "out", "mail.dat" }).status, 1);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    // With both options the good file is saved and the mismatched one is not, and the status
    // remains 1.
    Result partial = Run({ "extract", "--strict", "--partial", "-C", "out", "mail.dat" });
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.out, "out/good.txt\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(CliTest, FailuresOfTheStandardStreamsAreNamed)
{
    Write("mail.dat", ThreeFiles());
    // Two times an hour apart give the calendar command an event to print; together with the
    // message text below, event.dat serves both body and calendar.
    TnefPropertyBlock appointment;
    appointment.AddNamedSystimeIn(AppointmentSetGuid, 0x8001, 0x820D, FileTimeOf(2027, 1, 4, 9, 0, 0))
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8002, 0x820E, FileTimeOf(2027, 1, 4, 10, 0, 0));
    Write("event.dat",
        TnefWriter()
            .MessageHeader(1252, "IPM.Appointment")
            .MessageText(TnefWriter::Body, "agenda")
            .MessageProperties(appointment)
            .Bytes());
    const std::vector<std::string> commands[] = {
        { "list", "mail.dat" },
        { "show", "mail.dat" },
        { "show", "--json", "-r", "mail.dat" },
        { "body", "event.dat" },
        { "calendar", "event.dat" },
        { "--help" },
        { "--version" },
    };
    // /dev/full accepts the open and fails each write with ENOSPC. ">&-" starts the process with
    // descriptor 1 closed, so writes give EBADF.
    const struct {
        const char* redirection;
        const char* reason;
    } outputs[] = {
        { ">/dev/full", "No space left on device" },
        { ">&-", "Bad file descriptor" },
    };
    for (const auto& args : commands) {
        // Each writes something when its output works.
        ASSERT_NE(Run(args).out, "") << args[0];
        for (const auto& output : outputs) {
            Result r = RunRedirected(args, std::string("<stdin ") + output.redirection + " 2>stderr");
            EXPECT_EQ(r.status, 1) << args[0] << output.redirection;
            // An exact match: one line naming the stream and the system's reason, with no second
            // message after it.
            EXPECT_EQ(r.err, std::string("tobrin-cli: standard output: ") + output.reason + "\n")
                << args[0] << output.redirection;
        }
    }

    Result closedInput = RunRedirected({ "list", "-" }, "<&- >stdout 2>stderr");
    EXPECT_EQ(closedInput.status, 1);
    EXPECT_EQ(closedInput.err, "tobrin-cli: standard input: Bad file descriptor\n");

    // With standard output closed, no file opened later may take its place.
    Result closedOutput = RunRedirected({ "extract", "-C", "out", "mail.dat" }, "<stdin >&- 2>stderr");
    EXPECT_EQ(closedOutput.status, 1);
    EXPECT_EQ(closedOutput.err, "tobrin-cli: standard output: Bad file descriptor\n");
    // POSIX open returns the lowest free descriptor, so with 1 closed the first file opened could
    // receive the printed paths among its data. Exact contents show that this did not happen, and
    // that the files are saved even though the status is 1.
    EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "some notes\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "pic.png"), std::string("\x89PNG", 4));
}

TEST_F(CliTest, FileNamesFromTheCommandLineAreEscapedInMessages)
{
    // Holds an escape sequence and a UTF-8 right-to-left override, which a terminal would act on
    // if the name were echoed raw.
    const std::string junk = "junk\x1b[2J\xe2\x80\xae.dat";
    const std::string shownJunk = "junk\\x1b[2J\\u{202e}.dat";
    Write(junk, "not a stream");
    // Holds a tab, U+009B in UTF-8 and the byte FF, which is never valid UTF-8 and is therefore
    // shown as the byte escape \xff and not as a code point.
    const std::string missing = "gone\tnow\xc2\x9b\xff.dat";
    const std::string shownMissing = "gone\\tnow\\u{9b}\\xff.dat";
    for (const char* command : { "list", "extract", "show", "body", "calendar" }) {
        Result r = Run({ command, junk });
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "tobrin-cli: " + shownJunk + ": not a TNEF stream\n") << command;
        r = Run({ command, missing });
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "tobrin-cli: " + shownMissing + ": No such file or directory\n") << command;
        r = Run({ command, "--bad\x1b]0;t\x07" });
        EXPECT_EQ(r.status, 2) << command;
        // Only the start is compared, so further text may follow the first line of a usage error.
        EXPECT_EQ(r.err.rfind("tobrin-cli: unknown option --bad\\x1b]0;t\\x07\n", 0), 0u) << r.err;
    }
}

TEST_F(CliTest, EveryNameNotFoundIsReported)
{
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    Write("mail.dat", ThreeFiles());
    // Four combinations, whole or cut stream, with and without --partial. A missing name must be
    // reported in each, and the first one must not hide the second.
    for (const char* file : { "mail.dat", "cut.dat" }) {
        for (bool partial : { false, true }) {
            std::vector<std::string> args
                = { "extract", "-C", "out", file, "notes.txt", "no\tsuch", "missing" };
            if (partial)
                args.insert(args.begin() + 1, "--partial");
            Result r = Run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("no attachment named no\\tsuch\n"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("no attachment named missing\n"), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliTest, ReplacedFilesKeepTheirPermissions)
{
    Write("mail.dat", ThreeFiles());
    std::ofstream(dir / "out" / "notes.txt") << "private";
    // Owner-only access differs from what a newly created file gets under a usual umask, so the
    // final check can tell whether the old mode was carried over to the replacement.
    fs::permissions(dir / "out" / "notes.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Run({ "extract", "-C", "out", "mail.dat" }).status, 0);
    EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "some notes\n");
    EXPECT_EQ(
        fs::status(dir / "out" / "notes.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CliTest, SignalsRemoveStagedFilesAndExitWith128PlusTheSignal)
{
    // Two attachments complete (and staged), the third begun; then the signal.
    const std::string part = TnefWriter().File("a.txt", "aaa").File("b.txt", "bbb").BeginAttachment().Bytes();
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        Interrupted run;
        // The helper fills run through a reference because gtest's fatal assertions need a
        // function returning void. They leave only the helper, so this wrapper is what stops the
        // test here.
        ASSERT_NO_FATAL_FAILURE(InterruptWhenStaged({ "extract", "-C", "out", "-" }, part, 2, signal, run));
        EXPECT_EQ(run.staged, 2);
        int status = run.status;
        // The raw wait status must show a normal exit, not death by the signal, as only a process
        // that goes on running can clean up. The codes are 130 for SIGINT, 143 for SIGTERM and 129
        // for SIGHUP.
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(fs::is_empty(dir / "out")) << signal;
    }
}

TEST_F(CliTest, ANameKnownOnlyAtTheEndIsStillFound)
{
    // The code page comes after the attachments, so their names are final
    // only when the stream ends.
    Write(
        "mail.dat", TnefWriter().File("caf\xe9.txt", "cafe").File("b.txt", "b").MessageHeader(1251).Bytes());
    // Byte E9 is U+0439 in Windows-1251, in UTF-8 D0 B9, but U+00E9 in Windows-1252. Matching the
    // requested name before the code page is known would miss it or report it as absent.
    Result r = Run({ "extract", "-C", "out", "mail.dat", "caf\xd0\xb9.txt" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out/caf\xd0\xb9.txt\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "caf\xd0\xb9.txt"), "cafe");
    // One entry: b.txt was not asked for, so it must not be left behind, even though the choice
    // could be settled only at the end of the stream.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}
