// tobrin-cli on Internet messages and mboxes: a message's one TNEF part is
// answered as its stream would be; several parts, or an mbox's, each under
// its label; a message without one is said.
#include "tests/app/cli_test_support.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that the command-line program handles TNEF carried inside mail as it handles a bare
// stream. The builders here make streams, which the tests wrap in messages or mboxes, write to the
// fixture's folder and run commands on. A single part is compared with the same stream run
// directly; several parts are checked for their labels, their folders and how damage to one
// affects the rest. Saved turns out/ into text that can be compared, and ClearOut must run between
// extractions whose results are compared separately.
std::string TwoFiles()
{
    return TnefWriter()
        .MessageHeader()
        .MessageText(TnefWriter::Subject, "Quarterly figures")
        .MessageText(TnefWriter::Body, "The figures are attached.")
        .File("report.pdf", "%PDF-1.4 figures")
        .File("notes.txt", "alpha\r\nbeta\r\n")
        .Bytes();
}

std::string OneFile(const std::string& name, const std::string& bytes)
{
    return TnefWriter().MessageHeader().File(name, bytes).Bytes();
}

// Replaces every `from` in `text` by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty: an empty string matches at each position and the loop would
    // not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Adds to the process fixture a run whose input is a real pipe, and a way to read and reset the
// out/ folder.
class CliMailTest : public CliProcessTest {
protected:
    // Runs with standard input a pipe fed from the file "stdin".
    Result RunPiped(const std::vector<std::string>& args, const std::string& input)
    {
        // The input goes through a file, so its bytes never pass through shell quoting.
        Write("stdin", input);
        std::string command = "cd '" + dir.string() + "' && cat stdin | '" + TOBRIN_CLI + "'";
        // Single quotes keep spaces and other shell characters literal; an argument must not
        // itself contain a single quote.
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        // The redirections bind to the last command of the pipeline, and a pipeline's status is
        // that of its last command, so both the output and the status are the program's and not
        // cat's. The files land in the test folder because of the cd.
        int status = std::system((command + " >stdout 2>stderr").c_str());
        // The output files are read at once, as the next piped run overwrites them. A shell that
        // did not exit normally gives -1, which matches no exit status.
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "stdout"),
            ReadWholeFile(dir / "stderr") };
    }

    // Every file under out/, as "path: bytes" lines in order.
    std::string Saved()
    {
        std::vector<std::string> lines;
        // The iterator throws if out/ does not exist, so the folder has to be there even when
        // nothing was saved.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
            if (entry.is_regular_file())
                lines.push_back(
                    fs::relative(entry.path(), dir / "out").string() + ": " + ReadWholeFile(entry.path()));
            else if (fs::is_empty(entry.path()))
                lines.push_back(fs::relative(entry.path(), dir / "out").string() + "/ (empty)");
        }
        // Directory iteration has no fixed order; sorting makes the text comparable between runs.
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    void ClearOut()
    {
        fs::remove_all(dir / "out");
        // The folder is made again straight away because Saved needs it to exist.
        fs::create_directory(dir / "out");
    }
};

TEST_F(CliMailTest, AMessagesOneTnefPartIsAnsweredAsItsStream)
{
    const std::string meeting = MeetingRequestStream({ { "agenda.txt", "1. budget" } });
    // Dropping the last 20 bytes makes the stream end early. The test fixes no wording for this;
    // it asks that the mail and the bare stream fail alike.
    const std::string cut = TwoFiles().substr(0, TwoFiles().size() - 20);
    const struct {
        const char* what;
        std::string stream;
        // A plain function pointer is enough because the lambdas capture nothing.
        std::string (*wrap)(const std::string& stream);
    } inputs[] = {
        { "Outlook's message", TwoFiles(),
            [](const std::string& s) { return OutlookMessage("Figures", s); } },
        { "a meeting request forwarded in a relabelled part", meeting,
            [](const std::string& s) {
                // The part sits two levels down, in a multipart inside a forwarded message, and
                // has the generic type application/octet-stream. Finding it takes a descent
                // through the nested message, and its declared type does not tell what it is.
                return MailMessage("Fwd: Budget review",
                    Multipart("mixed", "fw",
                        { TextPart("fyi"),
                            MessagePart(MailMessage("Budget review",
                                Multipart("alternative", "al",
                                    { TextPart("x"),
                                        TnefPart(s, "winmail.dat", "application/octet-stream") }))) }));
            } },
        { "a damaged stream", cut, [](const std::string& s) { return OutlookMessage("Cut", s); } },
    };
    // Each command runs on each input, including those it does not fit, such as `calendar` on a
    // message with two files, so refusals are compared as well as results.
    const std::vector<std::vector<std::string>> commands = {
        { "list" },
        { "list", "--json" },
        { "extract", "-C", "out" },
        { "show" },
        { "show", "--json" },
        { "body" },
        { "calendar" },
        { "contact" },
    };
    for (const auto& input : inputs) {
        Write("winmail.dat", input.stream);
        Write("mail.eml", input.wrap(input.stream));
        for (const std::vector<std::string>& command : commands) {
            std::vector<std::string> args = command;
            args.push_back("winmail.dat");
            Result bare = Run(args);
            // Taken before the folder is cleared for the run on the mail, so that each extraction
            // is seen alone.
            const std::string savedFromStream = Saved();
            ClearOut();
            args.back() = "mail.eml";
            Result mail = Run(args);
            const std::string what = std::string(input.what) + ": " + command[0];
            EXPECT_EQ(mail.status, bare.status) << what;
            // Output may name the input file. Putting the stream's name in place of the mail's
            // leaves that as the one permitted difference.
            EXPECT_EQ(Replaced(mail.out, "mail.eml", "winmail.dat"), bare.out) << what;
            EXPECT_EQ(Replaced(mail.err, "mail.eml", "winmail.dat"), bare.err) << what;
            EXPECT_EQ(Saved(), savedFromStream) << what;
            ClearOut();
            // A pipe cannot be rewound, so the program has to tell a message from a stream without
            // going back to the start. The error text is not compared here.
            if (command[0] == "calendar" || command[0] == "list") {
                args.back() = "-";
                Result piped = RunPiped(args, input.wrap(input.stream));
                EXPECT_EQ(piped.out, bare.out) << what << " from a pipe";
                EXPECT_EQ(piped.status, bare.status) << what << " from a pipe";
            }
        }
    }
}

TEST_F(CliMailTest, AnMboxsPartsAreListedUnderTheirLabels)
{
    // The second message has no TNEF part, and the third has two with the same file name, the
    // second of them in quoted-printable.
    const std::string mbox = Mbox({ OutlookMessage("One", TwoFiles()), MailMessage("Plain", TextPart("none")),
        MailMessage("Three",
            Multipart("mixed", "t",
                { TextPart("From the desk of Ann"), TnefPart(OneFile("a.txt", "A")),
                    TnefPart(OneFile("b.txt", "BB"), "winmail.dat", "application/octet-stream",
                        MailEncoding::QuotedPrintable) })) });
    Write("inbox", mbox);
    Result plain = Run({ "list", "inbox" });
    EXPECT_EQ(plain.status, 0);
    // A label is the message's number in the mbox and the part's name. The plain message gives no
    // rows but still counts, so the numbers go from 1 to 3. The repeated winmail.dat becomes
    // "winmail (2).dat", and 13 is "alpha" and "beta" with their line ends, 7 + 6 bytes.
    EXPECT_EQ(plain.out,
        "16\t1/winmail.dat/report.pdf\n"
        "13\t1/winmail.dat/notes.txt\n"
        "1\t3/winmail.dat/a.txt\n"
        "2\t3/winmail (2).dat/b.txt\n");
    // A message without TNEF is passed over silently as long as others in the mbox have some.
    EXPECT_EQ(plain.err, "");

    Result json = Run({ "list", "--json", "inbox" });
    EXPECT_EQ(json.status, 0);
    // In JSON the parts become objects that hold their own attachments, so the names stay bare
    // instead of carrying the label as a prefix.
    EXPECT_EQ(json.out,
        "[\n"
        "  {\"part\": \"1/winmail.dat\", \"attachments\": [\n"
        "    {\"name\": \"report.pdf\", \"size\": 16, \"checksum\": \"ok\"},\n"
        "    {\"name\": \"notes.txt\", \"size\": 13, \"checksum\": \"ok\"}\n"
        "  ]},\n"
        "  {\"part\": \"3/winmail.dat\", \"attachments\": [\n"
        "    {\"name\": \"a.txt\", \"size\": 1, \"checksum\": \"ok\"}\n"
        "  ]},\n"
        "  {\"part\": \"3/winmail (2).dat\", \"attachments\": [\n"
        "    {\"name\": \"b.txt\", \"size\": 2, \"checksum\": \"ok\"}\n"
        "  ]}\n"
        "]\n");

    Result extract = Run({ "extract", "-C", "out", "inbox" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    // Folders take the label without its extension: "3/winmail (2).dat" is saved under "3/winmail
    // (2)".
    EXPECT_EQ(extract.out,
        "out/1/winmail/report.pdf\nout/1/winmail/notes.txt\nout/3/winmail/a.txt\nout/3/winmail (2)/b.txt\n");
    // The blank line comes from notes.txt, which ends in a line break before Saved adds its own.
    // "winmail (2)" sorts before "winmail/" because a space precedes a slash.
    EXPECT_EQ(Saved(),
        "1/winmail/notes.txt: alpha\r\nbeta\r\n\n1/winmail/report.pdf: %PDF-1.4 figures\n"
        "3/winmail (2)/b.txt: BB\n3/winmail/a.txt: A\n");
}

TEST_F(CliMailTest, SeveralPartsOfOneMessageEachGetAFolder)
{
    Write("mail.eml",
        MailMessage("Two",
            Multipart("mixed", "two",
                { TnefPart(OneFile("a.txt", "A")), TnefPart(OneFile("a.txt", "second A"), "") })));
    Result list = Run({ "list", "mail.eml" });
    // In a single message there is no number before the label; the part names alone keep the two
    // a.txt apart.
    EXPECT_EQ(list.out, "1\twinmail.dat/a.txt\n8\twinmail (2).dat/a.txt\n");
    // A requested name is looked for in all parts: a.txt is saved from both, while missing.txt,
    // found in neither, is reported once and makes the status 1 without stopping the rest.
    Result extract = Run({ "extract", "-C", "out", "mail.eml", "a.txt", "missing.txt" });
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.err, "tobrin-cli: mail.eml: no attachment named missing.txt\n");
    EXPECT_EQ(Saved(), "winmail (2)/a.txt: second A\nwinmail/a.txt: A\n");
    ClearOut();
    Result one = Run({ "extract", "mail.eml", "a.txt" }); // into the current folder
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "winmail/a.txt\nwinmail (2)/a.txt\n");
}

TEST_F(CliMailTest, DamageStaysWithinItsPart)
{
    const std::string whole = OneFile("kept.txt", "kept");
    // The 100 bytes of content cannot fit into the 60 kept, so the stream breaks off before the
    // file is complete.
    const std::string cut = OneFile("lost.txt", std::string(100, 'x')).substr(0, 60);
    Write("inbox", Mbox({ OutlookMessage("Cut", cut), OutlookMessage("Whole", whole) }));
    Result list = Run({ "list", "inbox" });
    EXPECT_EQ(list.status, 1);
    // The sound message is still listed after the damaged one, and the error carries the label of
    // the part it concerns. The status is 1 even though some rows were printed.
    EXPECT_EQ(list.out, "4\t2/winmail.dat/kept.txt\n");
    EXPECT_EQ(list.err, "tobrin-cli: inbox: 1/winmail.dat: the file ends inside an attribute\n");
    Result extract = Run({ "extract", "-C", "out", "inbox" });
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.err, "tobrin-cli: inbox: 1/winmail.dat: the file ends inside an attribute\n");
    // The damaged part's folders go again: nothing was saved in them.
    EXPECT_EQ(Saved(), "2/winmail/kept.txt: kept\n");
}

TEST_F(CliMailTest, MessageCommandsTakeEachPartInTurn)
{
    const std::string meeting = MeetingRequestStream({});
    Write("inbox",
        Mbox({ OutlookMessage("Figures", TwoFiles()), OutlookMessage("Meeting", meeting),
            OutlookMessage("Contact", ContactMessageStream()) }));
    Write("meeting.dat", meeting);
    Write("figures.dat", TwoFiles());
    Write("contact.dat", ContactMessageStream());

    Result show = Run({ "show", "inbox" });
    EXPECT_EQ(show.status, 0);
    // Each part's text is what `show` prints for its stream alone, under a "Part:" line, with a
    // blank line between parts.
    EXPECT_EQ(show.out,
        "Part: 1/winmail.dat\n" + Run({ "show", "figures.dat" }).out + "\nPart: 2/winmail.dat\n"
            + Run({ "show", "meeting.dat" }).out + "\nPart: 3/winmail.dat\n"
            + Run({ "show", "contact.dat" }).out);
    Result json = Run({ "show", "--json", "inbox" });
    // An ASSERT, because the check of the ending below takes the last 7 characters, and substr
    // would throw on output shorter than that.
    ASSERT_EQ(json.out.rfind("[\n  {\n    \"part\": \"1/winmail.dat\",\n    \"class\": ", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\n  },\n  {\n    \"part\": \"2/winmail.dat\","), std::string::npos);
    EXPECT_EQ(json.out.substr(json.out.size() - 7), "\n  }\n]\n");

    Result body = Run({ "body", "inbox" });
    // A body is written for the first part alone; the warning on standard error gives the number
    // of parts and the label of the one chosen.
    EXPECT_EQ(body.out, Run({ "body", "figures.dat" }).out);
    EXPECT_EQ(body.err,
        "tobrin-cli: inbox: warning: 3 TNEF parts; the body written is the first's, 1/winmail.dat\n");

    // Drops the DTSTAMP lines, since they can hold the time of the run and so differ between two
    // runs on the same meeting. The other lines keep their line breaks, and a last line without
    // one is taken up to the end of the text.
    auto withoutStamps = [](const std::string& text) {
        std::string kept;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            if (text.compare(start, 8, "DTSTAMP:") != 0)
                kept += text.substr(start, end - start);
            start = end;
        }
        return kept;
    };
    Result calendar = Run({ "calendar", "inbox" });
    EXPECT_EQ(calendar.status, 0);
    // The parts that are not calendar items are passed over without failing the run, so the result
    // equals that of the meeting's stream alone. `contact` below does the same with the third
    // part.
    EXPECT_EQ(withoutStamps(calendar.out), withoutStamps(Run({ "calendar", "meeting.dat" }).out));
    Result contact = Run({ "contact", "inbox" });
    EXPECT_EQ(contact.out, Run({ "contact", "contact.dat" }).out);

    Write("figures", Mbox({ OutlookMessage("A", TwoFiles()), OutlookMessage("B", TwoFiles()) }));
    Result none = Run({ "calendar", "figures" });
    EXPECT_EQ(none.status, 1);
    // When no part fits, there is a single refusal that names the file, not one for each part.
    EXPECT_EQ(none.err, "tobrin-cli: figures: not a calendar item\n");
}

TEST_F(CliMailTest, AMessageWithoutTnefIsSaid)
{
    // The name winmail.dat does not make a part TNEF: this one holds the start of a PDF and must
    // be treated as if no TNEF were there.
    Write("plain.eml",
        MailMessage("Hello",
            Multipart("mixed", "p",
                { TextPart("hello"), TnefPart("%PDF-1.4", "winmail.dat", "application/octet-stream") })));
    Write("empty.mbox", Mbox({ MailMessage("Hello", TextPart("hello")) }));
    // The six commands must answer alike, with status 1, the same sentence and no output, for a
    // single message and for an mbox.
    for (const char* command : { "list", "extract", "show", "body", "calendar", "contact" }) {
        for (const char* file : { "plain.eml", "empty.mbox" }) {
            Result r = Run({ command, file });
            EXPECT_EQ(r.status, 1) << command << " " << file;
            EXPECT_EQ(r.err, std::string("tobrin-cli: ") + file + ": no TNEF part in this message\n")
                << command;
            EXPECT_EQ(r.out, "") << command;
        }
    }
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

} // namespace
