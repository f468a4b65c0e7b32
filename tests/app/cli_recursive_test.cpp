// tobrin-cli list -r, extract -r and show -r run as processes: attachments
// that are messages of their own, as deep as they go.
#include "tests/app/cli_test_support.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/corpus.h"
#include "tests/support/tnef_writer.h"
#include "tests/tnef/ical_checks.h"
#include "tests/tnef/vcard_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs list, extract and show on messages nested in messages, and checks what they print and what
// lands on disk. Nested streams are built from the inside out, since a stream must be finished
// bytes before another can hold it. A test writes the outermost one with Write, calls Run, then
// compares the output with literals and the folder with Tree or ReadWholeFile. The runs of a test
// share the folder out, so EmptyOut goes between them where leftovers would blur the result. The
// cap below has to equal the tool's own limit.
constexpr unsigned DepthCap = 16;

// Declaring Run here hides the base class's version by name, so a test in this class cannot pass
// standard input through it by accident.
class CliRecursiveTest : public CliProcessTest {
protected:
    // No stdin file: it would stand among the files the tests compare.
    Result Run(const std::vector<std::string>& args) { return RunWithoutInput(args); }

    // The folder is made again after the removal because the tests expect it to be there: some put
    // files straight into it before the tool runs.
    void EmptyOut()
    {
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
    }

    // Every path under the test's folder, relative to it, but the run's own files.
    std::set<std::string> Tree() const
    {
        // Paths that begin with mail are left out, which covers mail.dat and mail2.dat. The test
        // is on the start of the relative path, so a saved out/mail.txt would still show. An input
        // written under another name would appear in the set, and so does the folder out itself.
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string path = fs::relative(entry.path(), dir).string();
            if (path != "stdout" && path != "stderr" && path.rfind("mail", 0) != 0)
                paths.insert(path);
        }
        return paths;
    }
};

// A message holding the files given, by name and bytes.
std::string Message(const std::vector<std::pair<std::string, std::string>>& files)
{
    // The files keep their given order, which the tests rely on for the order of listed lines and
    // for which file a cut at the end damages.
    TnefWriter writer;
    writer.MessageHeader();
    for (const auto& [name, bytes] : files)
        writer.File(name, bytes);
    return writer.Bytes();
}

// An attachment whose bytes are only its object property (a 16-byte
// interface id, then the bytes), as mail programs store a message.
TnefWriter& ObjectAttachment(TnefWriter& writer, const std::string& title, const std::string& bytes)
{
    // No attachment data attribute is written, so a reader has to find the bytes in property
    // 0x3701. The caller's writer is extended and returned, so calls can be chained and the writer
    // must outlive the result.
    TnefPropertyBlock properties;
    properties.AddObject(0x3701, bytes);
    return writer.BeginAttachment().Title(title).Properties(properties);
}

// top.txt; fwd.dat, a message holding a.txt and (as an object) msg2.dat,
// a message holding deep.txt.
struct TwoLevels {
    // The member initializer fills msg2 before the constructor body runs, and the body needs it to
    // build fwd, then mail. The streams are kept because the tests compare saved files with them
    // and take the expected sizes from them.
    std::string msg2 = Message({ { "deep.txt", "deep" } });
    std::string fwd;
    std::string mail;
    TwoLevels()
    {
        TnefWriter inner;
        inner.MessageHeader().File("a.txt", "aaa");
        fwd = ObjectAttachment(inner, "msg2.dat", msg2).Bytes();
        mail = TnefWriter().MessageHeader().File("top.txt", "t").File("fwd.dat", fwd).Bytes();
    }
};

} // namespace

TEST_F(CliRecursiveTest, TwoLevelsListedAndExtracted)
{
    const TwoLevels streams;
    Write("mail.dat", streams.mail);
    // The sizes come from the built streams, so a change in the writer does not break the
    // literals. For msg2.dat this also fixes that the interface id in front of the object is not
    // counted.
    const std::string fwd = std::to_string(streams.fwd.size());
    const std::string msg2 = std::to_string(streams.msg2.size());
    EXPECT_EQ(Run({ "list", "mail.dat" }).out, "1\ttop.txt\n" + fwd + "\tfwd.dat\n");

    // The order is depth first: a message's own line, then its contents with the message's name as
    // a path prefix, before the next attachment beside it.
    Result plain = Run({ "list", "-r", "mail.dat" });
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out,
        "1\ttop.txt\n" + fwd + "\tfwd.dat\n3\tfwd.dat/a.txt\n" + msg2 + "\tfwd.dat/msg2.dat\n"
            + "4\tfwd.dat/msg2.dat/deep.txt\n");

    // An entry gets an attachments array when it was read as a message; plain files have none. The
    // indent grows by two spaces a level, so deep.txt stands at six.
    Result json = Run({ "list", "--recursive", "--json", "mail.dat" });
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
        "[\n"
        "  {\"name\": \"top.txt\", \"size\": 1, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"fwd.dat\", \"size\": "
            + fwd
            + ", \"checksum\": \"ok\", \"attachments\": [\n"
              "    {\"name\": \"a.txt\", \"size\": 3, \"checksum\": \"ok\"},\n"
              "    {\"name\": \"msg2.dat\", \"size\": "
            + msg2
            + ", \"checksum\": \"ok\", \"attachments\": [\n"
              "      {\"name\": \"deep.txt\", \"size\": 4, \"checksum\": \"ok\"}\n"
              "    ]}\n"
              "  ]}\n"
              "]\n");

    // The folder for a message takes its file name without the extension, so fwd.dat and the
    // folder fwd can stand side by side.
    Result extract = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(
        extract.out, "out/top.txt\nout/fwd.dat\nout/fwd/a.txt\nout/fwd/msg2.dat\nout/fwd/msg2/deep.txt\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd.dat"), streams.fwd);
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "a.txt"), "aaa");
    // The saved object must equal the embedded stream exactly, so the interface id is stripped on
    // disk too.
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "msg2.dat"), streams.msg2);
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "msg2" / "deep.txt"), "deep");
    const std::set<std::string> expected = { "out", "out/top.txt", "out/fwd.dat", "out/fwd", "out/fwd/a.txt",
        "out/fwd/msg2.dat", "out/fwd/msg2", "out/fwd/msg2/deep.txt" };
    EXPECT_EQ(Tree(), expected);

    // A second run replaces what the first wrote, folders included.
    std::ofstream(dir / "out" / "fwd" / "a.txt") << "changed";
    // The folders from the first run are used again and not numbered: a second folder such as fwd
    // (2) would show up in Tree.
    EXPECT_EQ(Run({ "extract", "-r", "-C", "out", "mail.dat" }).status, 0);
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "a.txt"), "aaa");
    EXPECT_EQ(Tree(), expected);

    // Without -r, or for an attachment not asked for, no folder.
    EmptyOut();
    EXPECT_EQ(Run({ "extract", "-C", "out", "mail.dat" }).out, "out/top.txt\nout/fwd.dat\n");
    EmptyOut();
    // Naming attachments narrows what is opened as well as what is saved: top.txt alone creates no
    // folder, while fwd.dat brings everything below it.
    EXPECT_EQ(Run({ "extract", "-r", "-C", "out", "mail.dat", "top.txt" }).out, "out/top.txt\n");
    // The set stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(Tree(), (std::set<std::string> { "out", "out/top.txt" }));
    EXPECT_EQ(Run({ "extract", "-r", "-C", "out", "mail.dat", "fwd.dat" }).out,
        "out/fwd.dat\nout/fwd/a.txt\nout/fwd/msg2.dat\nout/fwd/msg2/deep.txt\n");

    // show -r: the embedded messages' summaries, nested.
    Result show = Run({ "show", "-r", "--json", "mail.dat" });
    EXPECT_EQ(show.status, 0);
    const std::string summaryHead = "\"class\": \"IPM.Microsoft Mail.Note\",";
    // With -r the embedded entry turns from a count into an array of summaries. Fields stand at 2
    // spaces plus 4 for each level, so fwd.dat's are at 6 and msg2.dat's at 10.
    EXPECT_NE(show.out.find("  \"attachments\": 2,\n  \"embedded\": [\n    {\n      " + summaryHead),
        std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find(
                  "      \"attachments\": 2,\n      \"embedded\": [\n        {\n          " + summaryHead),
        std::string::npos)
        << show.out;
    EXPECT_NE(
        show.out.find(
            "          \"attachments\": 1,\n          \"embedded\": []\n        }\n      ]\n    }\n  ]\n}\n"),
        std::string::npos)
        << show.out;
    // Without -r the count covers direct children alone: 1, although a second message lies inside
    // fwd.dat.
    EXPECT_NE(Run({ "show", "--json", "mail.dat" }).out.find("  \"embedded\": 1\n}\n"), std::string::npos);
}

// Outlook's attached items: the placeholder beside each is never listed or
// saved; the items are read as messages, named and marked by kind.
// A forwarded message holding a file and an appointment of its own, as
// Outlook attaches them: the message is listed and saved as an Internet
// message, the appointment in it as its calendar file; -r still reads both
// items' attachments into folders named after them.
TEST_F(CliRecursiveTest, OutlookItemsAreMessages)
{
    // Innermost stream first. Its subject is what names the saved file Budget.ics and the folder
    // Budget further down.
    const std::string meeting = TnefWriter()
                                    .MessageHeader(1252, "IPM.Schedule.Meeting.Request")
                                    .MessageText(TnefWriter::Subject, "Budget")
                                    .File("agenda.txt", "agenda")
                                    .Bytes();
    // Recipients as rows of the recipient table, the message id among the
    // message's properties.
    TnefPropertyBlock bob;
    // Property 0x0C15 decides the header a recipient goes to: Bob's 1 has to come out as To,
    // Carol's 2 as Cc.
    bob.AddLong(0x0C15, 1)
        .AddUnicode(0x3001, u"Bob Jones")
        .AddString8(0x3002, "SMTP")
        .AddString8(0x3003, "bob@example.com");
    TnefPropertyBlock carol;
    // Carol's main address is of type EX, a directory path that is no use in an Internet message.
    // The expected Cc is the SMTP address from 0x39FE, so the writer has to prefer that one.
    carol.AddLong(0x0C15, 2)
        .AddUnicode(0x3001, u"Carol")
        .AddString8(0x3002, "EX")
        .AddString8(0x3003, "/o=Example/cn=carol")
        .AddString8(0x39FE, "carol@example.com");
    TnefPropertyBlock properties;
    // The HTML holds the byte E9 and 0x3FDE says code page 1252. The saved message must keep that
    // byte and label the part windows-1252, not convert it.
    properties.AddString8(0x1035, "<plans.1@example.com>")
        .AddBinary(0x1013, "<p>See the notes, caf\xE9.</p>")
        .AddLong(0x3FDE, 1252);
    const std::string forwarded = TnefWriter()
                                      .MessageHeader(1252, "IPM.Note")
                                      .Recipients({ bob, carol })
                                      .Sender("Ann Smith", "SMTP:ann@example.com")
                                      .MessageText(TnefWriter::Subject, "Plans for May")
                                      .Date(TnefWriter::DateSent, 2027, 1, 4, 9, 30, 0)
                                      .MessageText(TnefWriter::Body, "See the notes.")
                                      .MessageProperties(properties)
                                      .File("notes.txt", "notes")
                                      .Item("", meeting)
                                      .Bytes();
    Write("mail.dat", TnefWriter().MessageHeader().File("top.txt", "t").Item("Plans", forwarded).Bytes());
    // The appointment is listed and saved as the object "calendar" writes for it.
    Write("meeting.dat", meeting);
    const std::string invite = Run({ "calendar", "meeting.dat" }).out;
    // An empty result would make the later comparisons pass when both sides had failed, so the
    // test stops here.
    ASSERT_NE(invite, "");

    Result extract = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    // The outer item is saved as Plans.eml after the name it was attached under, not after its
    // subject, Plans for May. The folders drop the extension as they do for files.
    EXPECT_EQ(extract.out,
        "out/top.txt\nout/Plans.eml\nout/Plans/notes.txt\nout/Plans/Budget.ics\n"
        "out/Plans/Budget/agenda.txt\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "Plans" / "Budget.ics"), invite);
    const std::string eml = ReadWholeFile(dir / "out" / "Plans.eml");
    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(eml, parsed)) << eml;
    // The sizes are asserted before the lists are indexed, since reading element 0 of an empty
    // list would crash the test instead of failing it.
    ASSERT_EQ(parsed.from.size(), 1u);
    EXPECT_EQ(parsed.from[0].name, "Ann Smith");
    EXPECT_EQ(parsed.from[0].address, "ann@example.com");
    ASSERT_EQ(parsed.to.size(), 1u);
    EXPECT_EQ(parsed.to[0].name, "Bob Jones");
    EXPECT_EQ(parsed.to[0].address, "bob@example.com");
    ASSERT_EQ(parsed.cc.size(), 1u);
    EXPECT_EQ(parsed.cc[0].address, "carol@example.com");
    EXPECT_EQ(parsed.messageId, "plans.1@example.com");
    EXPECT_EQ(parsed.subject, "Plans for May");
    // This is 2027-01-04 09:30:00 UTC in Unix seconds: 1798761600 for the start of 2027, plus 3
    // days (259200) and 9.5 hours (34200).
    EXPECT_EQ(parsed.date, std::optional<int64_t>(1799055000));
    EXPECT_EQ(parsed.body.type, "multipart/mixed");
    ASSERT_FALSE(parsed.body.children.empty());
    EXPECT_EQ(parsed.body.children[0].type, "multipart/alternative");
    const std::vector<const MimeNode*> leaves = Leaves(parsed.body);
    // The leaves in tree order are the text and the HTML, both inside multipart/alternative, then
    // notes.txt and the calendar file beside it.
    ASSERT_EQ(leaves.size(), 4u) << eml;
    EXPECT_EQ(leaves[0]->type, "text/plain");
    EXPECT_EQ(Unix(leaves[0]->content), "See the notes.");
    EXPECT_EQ(leaves[1]->type, "text/html");
    EXPECT_EQ(leaves[1]->parameters.at("charset"), "windows-1252");
    EXPECT_EQ(leaves[1]->content, "<p>See the notes, caf\xE9.</p>");
    EXPECT_EQ(leaves[2]->fileName, "notes.txt");
    EXPECT_EQ(leaves[2]->content, "notes");
    EXPECT_EQ(leaves[3]->type, "text/calendar");
    EXPECT_EQ(leaves[3]->fileName, "Budget.ics");
    EXPECT_EQ(leaves[3]->content, invite);

    // The listed size has to be that of the saved .eml, not of the TNEF stream it was made from,
    // so list and extract must produce the same bytes for an item.
    const std::string emlSize = std::to_string(eml.size());
    Result flat = Run({ "list", "--json", "mail.dat" });
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(flat.out,
        "[\n  {\"name\": \"top.txt\", \"size\": 1, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"Plans.eml\", \"size\": "
            + emlSize + ", \"checksum\": \"ok\", \"item\": \"message\"}\n]\n");
    Result json = Run({ "list", "-r", "--json", "mail.dat" });
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
        "[\n  {\"name\": \"top.txt\", \"size\": 1, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"Plans.eml\", \"size\": "
            + emlSize
            + ", \"checksum\": \"ok\", \"item\": \"message\", \"attachments\": [\n"
              "    {\"name\": \"notes.txt\", \"size\": 5, \"checksum\": \"ok\"},\n"
              "    {\"name\": \"Budget.ics\", \"size\": "
            + std::to_string(invite.size())
            + ", \"checksum\": \"ok\", \"item\": \"appointment\", \"attachments\": [\n"
              "      {\"name\": \"agenda.txt\", \"size\": 6, \"checksum\": \"ok\"}\n"
              "    ]}\n"
              "  ]}\n"
              "]\n");

    EXPECT_NE(Run({ "show", "--json", "mail.dat" }).out.find("  \"embedded\": 1\n}\n"), std::string::npos);
    // The plain form indents by two spaces a level; the appointment sits two levels down, hence
    // the four spaces before Class.
    EXPECT_NE(Run({ "show", "-r", "mail.dat" }).out.find("    Class: IPM.Schedule.Meeting.Request\n"),
        std::string::npos);
}

// An attached appointment, task, contact and distribution list, each as
// Outlook attaches an item, are listed and saved as their users open them:
// the file "calendar" or "contact" writes for the item's stream, under the
// item's name with the form's extension (not doubled when it has it).
TEST_F(CliRecursiveTest, ItemsAreSavedInTheFormsTheyOpenIn)
{
    // One attached item: its stream, the name it is attached under, the name it must be saved
    // under, and the command whose output is the expected content.
    struct Case {
        std::string stream;
        std::string displayName;
        std::string savedName;
        const char* command;
        icalcomponent_kind component; // for a calendar file
    };
    // Report.ICS shows that the extension is matched without regard to case: it is neither doubled
    // nor rewritten. For the contact forms ICAL_NO_COMPONENT marks that there is no calendar part
    // to count.
    const Case cases[] = {
        { MeetingRequestStream({}), "Review", "Review.ics", "calendar", ICAL_VEVENT_COMPONENT },
        { TaskMessageStream(), "Report.ICS", "Report.ICS", "calendar", ICAL_VTODO_COMPONENT },
        { ContactMessageStream(), "Ann", "Ann.vcf", "contact", ICAL_NO_COMPONENT },
        { DistributionListStream(), "Team", "Team.vcf", "contact", ICAL_NO_COMPONENT },
    };
    TnefWriter writer;
    writer.MessageHeader().File("top.txt", "t");
    std::string listed = "1\ttop.txt\n";
    std::vector<std::string> forms;
    // Each pass adds the item to the outer message and also runs the matching command on the bare
    // stream, overwriting item.dat. That output is the reference for content and listed size; an
    // empty one would prove nothing, so it ends the test.
    for (const Case& each : cases) {
        writer.Item(each.displayName, each.stream);
        Write("item.dat", each.stream);
        forms.push_back(Run({ each.command, "item.dat" }).out);
        ASSERT_NE(forms.back(), "") << each.savedName;
        listed += std::to_string(forms.back().size()) + "\t" + each.savedName + "\n";
    }
    Write("mail.dat", writer.Bytes());

    Result list = Run({ "list", "mail.dat" });
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, listed);
    Result extract = Run({ "extract", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.err, "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& each = cases[i];
        const std::string saved = ReadWholeFile(dir / "out" / each.savedName);
        EXPECT_EQ(saved, forms[i]) << each.savedName;
        // Contact files are checked as vCard 4.0 and skip the calendar checks below, which would
        // reject them.
        if (each.component == ICAL_NO_COMPONENT) {
            const std::vector<std::string> card = ParsedCard(saved);
            EXPECT_NE(std::find(card.begin(), card.end(), "VERSION:4.0"), card.end()) << saved;
            continue;
        }
        Component root(icalparser_parse_string(saved.c_str()));
        ASSERT_TRUE(root) << saved;
        // libical can return a component even when it could not read some of the lines, so a root
        // that is not null is not proof enough and the errors are counted as well.
        EXPECT_EQ(ParseErrors(root.get()), 0) << saved;
        EXPECT_EQ(icalcomponent_count_components(root.get(), each.component), 1) << saved;
    }

    // Asked for by the name it is saved under, or the name it is stored under.
    for (const char* asked : { "Ann.vcf", "Ann" }) {
        EmptyOut();
        Result one = Run({ "extract", "-C", "out", "mail.dat", asked });
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.out, "out/Ann.vcf\n") << asked;
    }

    // A damaged item gives no form: it is saved as its stream, kept whole.
    const std::string cut = cases[0].stream.substr(0, cases[0].stream.size() - 4);
    Write("cut.dat", TnefWriter().MessageHeader().Item("Cut", cut).Bytes());
    EmptyOut();
    Result damaged = Run({ "extract", "-C", "out", "cut.dat" });
    EXPECT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_EQ(damaged.out, "out/Cut\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "Cut"), cut);
    EXPECT_EQ(Run({ "list", "cut.dat" }).out, std::to_string(cut.size()) + "\tCut\n");
}

TEST_F(CliRecursiveTest, FolderNamesAreNumberedLikeFiles)
{
    const std::string inner = Message({ { "x.txt", "x" } });
    TnefWriter writer;
    // Files and folders draw on one set of names in stream order. The file notes takes its name,
    // so its folder becomes notes (2). The folder of fwd.dat takes fwd, the one of fwd.msg gets
    // fwd (2), and the plain file fwd ends as fwd (3).
    writer.MessageHeader()
        .File("notes", inner)
        .File("fwd.dat", inner)
        .File("fwd.msg", inner)
        .File("fwd", "plain");
    Write("mail.dat", writer.Bytes());
    Result r = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "out/notes\nout/notes (2)/x.txt\nout/fwd.dat\nout/fwd/x.txt\nout/fwd.msg\nout/fwd (2)/x.txt\n"
        "out/fwd (3)\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd (3)"), "plain");

    // What stands under a folder's name and is no folder is left alone.
    EmptyOut();
    fs::create_directory(dir / "elsewhere");
    // A link to a folder outside out: writing through it would put x.txt into elsewhere, which has
    // to stay empty.
    fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "fwd");
    std::ofstream(dir / "out" / "notes (2)") << "a file";
    r = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tobrin-cli: out/fwd: is a symbolic link, not followed\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tobrin-cli: out/notes (2): is not a directory, not replaced\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_EQ(ReadWholeFile(dir / "out" / "notes (2)"), "a file");
    // The blocked folder name still counts as used, so fwd.msg's folder stays fwd (2), and one
    // refusal does not stop the rest from being saved.
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd (2)" / "x.txt"), "x");
}

TEST_F(CliRecursiveTest, DepthIsCappedAndSaid)
{
    // Stream k holds f<k>.txt and, but for the last, m<k+1>.dat.
    constexpr unsigned Levels = DepthCap + 2;
    // The innermost stream, number 18 with a cap of 16, holds a file and no further message.
    std::string stream = Message({ { std::string("f") + std::to_string(Levels) + ".txt", "f" } });
    // The loop decrements inside its condition, so k runs from 17 down to 0 without an unsigned
    // value wrapping in the body. Each pass wraps stream k+1 in stream k; the last one leaves
    // stream 0, the outermost.
    for (unsigned k = Levels; k-- > 0;)
        stream = Message({ { std::string("f") + std::to_string(k) + ".txt", "f" },
            { std::string("m") + std::to_string(k + 1) + ".dat", stream } });
    Write("mail.dat", stream);

    // Listed: streams 0 to the cap, so m1.dat to m<cap+1>.dat and their f<k>.txt.
    std::string deepest;
    // Builds m1.dat/m2.dat and so on to m17.dat, the path of the first message that is too deep to
    // be opened.
    for (unsigned k = 1; k <= DepthCap + 1; ++k)
        deepest += (k > 1 ? "/m" : "m") + std::to_string(k) + ".dat";
    Result list = Run({ "list", "-r", "mail.dat" });
    EXPECT_EQ(list.status, 0);
    // Streams 0 to 16 are read, 17 in all, and each gives two lines, its file and its message: 34
    // lines.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2 * (DepthCap + 1)) << list.out;
    EXPECT_NE(list.out.find("\t" + deepest + "\n"), std::string::npos);
    EXPECT_EQ(list.out.find(std::string("f") + std::to_string(DepthCap + 1) + ".txt"), std::string::npos);
    // The warning is given once, at the first unread message, and leaves the status at 0. The 16
    // is spelled out in the text here, so it has to change together with DepthCap.
    EXPECT_EQ(list.err, "tobrin-cli: " + deepest + ": messages nested deeper than 16 levels are not read\n");

    Result extract = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.err, list.err);
    fs::path folder = dir / "out";
    // Walks down m1 to m16, the folders that must exist. The last holds f16.txt and m17.dat, which
    // is saved as a file but gets no folder because it was not opened.
    for (unsigned k = 1; k <= DepthCap; ++k)
        folder /= std::string("m") + std::to_string(k);
    EXPECT_EQ(ReadWholeFile(folder / (std::string("f") + std::to_string(DepthCap) + ".txt")), "f");
    EXPECT_TRUE(fs::is_regular_file(folder / (std::string("m") + std::to_string(DepthCap + 1) + ".dat")));
    EXPECT_FALSE(fs::exists(folder / (std::string("m") + std::to_string(DepthCap + 1))));

    Result show = Run({ "show", "-r", "--json", "mail.dat" });
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.err, "tobrin-cli: mail.dat: messages nested deeper than 16 levels are not read\n");
    // The summary at level 16 is indented by 2 + 4 * 16 = 66 spaces. Its embedded array is empty
    // although m17.dat lies there: what is not read is not summarized.
    const std::string deepestSummary = std::string(2 + 4 * DepthCap, ' ') + "\"embedded\": []";
    EXPECT_NE(show.out.find(deepestSummary), std::string::npos) << show.out;
}

TEST_F(CliRecursiveTest, HostileNamesInEmbeddedStreamsStayInsideTheDirectory)
{
    // Listing keeps the whole stored name and escapes backslashes and control bytes. On disk just
    // the part after the last slash or backslash remains, with control bytes turned into
    // underscores.
    const struct {
        std::string stored;
        std::string listed; // after "evil.dat/"
        std::string onDisk; // in out/evil/
    } cases[] = {
        { "../../up.txt", "../../up.txt", "up.txt" },
        { "/tmp/absolute-tobrin-r.txt", "/tmp/absolute-tobrin-r.txt", "absolute-tobrin-r.txt" },
        { "C:\\Windows\\win.ini", "C:\\\\Windows\\\\win.ini", "win.ini" },
        { "a\nb.txt", "a\\nb.txt", "a_b.txt" },
        { "\x1b]0;owned\x07.txt", "\\x1b]0;owned\\x07.txt", "_]0;owned_.txt" },
        { ".tobrin-0000000000000000.part", ".tobrin-0000000000000000.part", ".tobrin-0000000000000000.part" },
    };
    TnefWriter inner;
    inner.MessageHeader();
    // Each file's content is its own stored name, so a file found on disk can be traced to the
    // case it came from.
    for (const auto& c : cases)
        inner.File(c.stored, c.stored);
    // No file can be called this, so extract must skip it, report it and return 1 while still
    // saving the others.
    inner.File("..", "dots");
    // Messages whose names would lead out: their folders stay inside.
    inner.File("../../escape.dat", Message({ { "../x.txt", "x" } }));
    // As a file the name of three dots can stand; for the folder it cannot be used, and the
    // expected tree shows message in its place.
    inner.File("...", Message({ { "y.txt", "y" } }));
    Write("mail.dat", TnefWriter().MessageHeader().File("../evil.dat", inner.Bytes()).Bytes());

    Result list = Run({ "list", "-r", "mail.dat" });
    EXPECT_EQ(list.status, 0);
    for (const auto& c : cases)
        EXPECT_NE(list.out.find("\t../evil.dat/" + c.listed + "\n"), std::string::npos) << c.listed;
    EXPECT_NE(list.out.find("\t../evil.dat/../../escape.dat/../x.txt\n"), std::string::npos) << list.out;

    Result extract = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 1); // for ".."
    EXPECT_NE(extract.err.find(
                  "tobrin-cli: ../evil.dat/..: skipped an attachment of 4 bytes without a usable name"),
        std::string::npos)
        << extract.err;
    std::set<std::string> expected
        = { "out", "out/evil.dat", "out/evil", "out/evil/escape.dat", "out/evil/escape",
              "out/evil/escape/x.txt", "out/evil/...", "out/evil/message", "out/evil/message/y.txt" };
    for (const auto& c : cases) {
        // The full set is compared, not just the wanted files: ../../up.txt taken literally from
        // out/evil would land beside out, where Tree would report it.
        expected.insert("out/evil/" + c.onDisk);
        EXPECT_EQ(ReadWholeFile(dir / "out" / "evil" / c.onDisk), c.stored) << c.onDisk;
    }
    EXPECT_EQ(Tree(), expected);
    // An absolute path lies outside the test folder, beyond the reach of Tree, so it needs a check
    // of its own.
    EXPECT_FALSE(fs::exists("/tmp/absolute-tobrin-r.txt"));
}

TEST_F(CliRecursiveTest, DamagedEmbeddedStreamsReplaceNothing)
{
    const std::string whole = Message({ { "a.txt", "aaa" }, { "b.txt", "bbb" } });
    // A TNEF attribute ends in a two-byte checksum; without it b.txt's data counts as incomplete
    // while a.txt is whole.
    const std::string cut = whole.substr(0, whole.size() - 2); // inside b.txt's checksum
    Write("mail.dat", TnefWriter().MessageHeader().File("top.txt", "t").File("fwd.dat", cut).Bytes());
    // Old contents stand in place beforehand, so the test can tell a file that was replaced from
    // one that was left alone.
    std::ofstream(dir / "out" / "top.txt") << "old";
    fs::create_directory(dir / "out" / "fwd");
    std::ofstream(dir / "out" / "fwd" / "a.txt") << "old a";
    std::ofstream(dir / "out" / "fwd" / "b.txt") << "old b";

    Result list = Run({ "list", "-r", "mail.dat" });
    EXPECT_EQ(list.status, 1);
    // b.txt is still listed, with size 0, because its data attribute never came to an end.
    EXPECT_NE(list.out.find("3\tfwd.dat/a.txt\n0\tfwd.dat/b.txt\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.err, "tobrin-cli: fwd.dat: embedded message: the file ends inside an attribute\n");
    // show -r says the same and fails alike; without -r neither looks inside.
    Result show = Run({ "show", "-r", "mail.dat" });
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.err, list.err);
    // Without -r the damaged attachment is just bytes in a sound outer stream, so there is nothing
    // to report.
    EXPECT_EQ(Run({ "show", "mail.dat" }).status, 0);
    // The same damage one level deeper: the message must name the whole path, outer.dat/fwd.dat,
    // not the innermost name alone.
    Write("mail2.dat",
        TnefWriter()
            .MessageHeader()
            .File("outer.dat", TnefWriter().MessageHeader().File("fwd.dat", cut).Bytes())
            .Bytes());
    for (const char* command : { "list", "show" }) {
        Result nested = Run({ command, "-r", "mail2.dat" });
        EXPECT_EQ(nested.status, 1) << command;
        EXPECT_EQ(nested.err,
            "tobrin-cli: outer.dat/fwd.dat: embedded message: the file ends inside an attribute\n")
            << command;
    }

    // The stream itself is whole: its own attachments are saved; those of
    // the damaged message only with --partial, and then only those read whole.
    Result extract = Run({ "extract", "-r", "-C", "out", "mail.dat" });
    EXPECT_EQ(extract.status, 1);
    // fwd.dat itself is saved since its bytes arrived whole. a.txt was read whole too, but its
    // message is damaged, so the old file stays.
    EXPECT_EQ(extract.out, "out/top.txt\nout/fwd.dat\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "top.txt"), "t");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "a.txt"), "old a");
    Result partial = Run({ "extract", "-r", "--partial", "-C", "out", "mail.dat" });
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.out, "out/top.txt\nout/fwd.dat\nout/fwd/a.txt\n");
    EXPECT_NE(partial.err.find("fwd.dat/b.txt: the stream ends inside this attachment: not saved"),
        std::string::npos)
        << partial.err;
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "a.txt"), "aaa");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "fwd" / "b.txt"), "old b");
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) // no staged files left
        EXPECT_EQ(entry.path().filename().string().find(".tobrin-"), std::string::npos) << entry.path();

    // A cut outer stream saves nothing at all, embedded or not.
    EmptyOut();
    const std::string outer
        = TnefWriter().MessageHeader().File("fwd.dat", whole).File("z.txt", "zzz").Bytes();
    Write("mail.dat", outer.substr(0, outer.size() - 3));
    EXPECT_EQ(Run({ "extract", "-r", "-C", "out", "mail.dat" }).status, 1);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    // With --partial the whole embedded message is saved along with fwd.dat; z.txt, where the
    // stream was cut, is not.
    EXPECT_EQ(Run({ "extract", "-r", "--partial", "-C", "out", "mail.dat" }).out,
        "out/fwd.dat\nout/fwd/a.txt\nout/fwd/b.txt\n");

    // A mismatch inside an embedded message: warned about with its path;
    // with --strict that message's attachments count as damaged.
    EmptyOut();
    // A TNEF checksum is the sum of the data bytes modulo 65536. For bad that is 98 + 97 + 100 =
    // 295, or 0x0127, so 0xBEEF cannot match. The stream is otherwise well formed, which separates
    // this case from the cuts above.
    const std::string mismatched = TnefWriter()
                                       .MessageHeader()
                                       .File("good.txt", "good")
                                       .BeginAttachment()
                                       .Title("bad.txt")
                                       .AttributeWithChecksum(2, TnefWriter::AttachData, "bad", 0xBEEF)
                                       .Bytes();
    Write("mail.dat", TnefWriter().MessageHeader().File("top.txt", "t").File("fwd.dat", mismatched).Bytes());
    const std::string warning = "tobrin-cli: fwd.dat/bad.txt: checksum mismatch: the data may be damaged\n";
    Result warned = Run({ "list", "-r", "mail.dat" });
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, warning);
    // The same stream passes with a warning by default and fails under --strict.
    EXPECT_EQ(Run({ "list", "-r", "--strict", "mail.dat" }).status, 1);
    Result strict = Run({ "extract", "-r", "--strict", "-C", "out", "mail.dat" });
    EXPECT_EQ(strict.status, 1);
    // good.txt is held back as well: under --strict one mismatch makes the whole embedded message
    // count as damaged. Adding --partial lets good.txt through, but not bad.txt.
    EXPECT_EQ(strict.out, "out/top.txt\nout/fwd.dat\n");
    Result strictPartial = Run({ "extract", "-r", "--strict", "--partial", "-C", "out", "mail.dat" });
    EXPECT_EQ(strictPartial.status, 1);
    EXPECT_EQ(strictPartial.out, "out/top.txt\nout/fwd.dat\nout/fwd/good.txt\n");
    EXPECT_FALSE(fs::exists(dir / "out" / "fwd" / "bad.txt"));
}

TEST_F(CliRecursiveTest, ASignalRemovesTheStagedFilesOfEmbeddedMessagesToo)
{
    // fwd.dat and its two attachments staged, the next attachment begun.
    const std::string part = TnefWriter()
                                 .File("fwd.dat", Message({ { "a.txt", "aaa" }, { "b.txt", "bbb" } }))
                                 .BeginAttachment()
                                 .Bytes();
    Interrupted run;
    // A fatal failure inside the helper returns from the helper alone; the macro makes it end this
    // test too, before run is read. The count of 3 stands for fwd.dat, a.txt and b.txt, all staged
    // before the signal is sent.
    ASSERT_NO_FATAL_FAILURE(
        InterruptWhenStaged({ "extract", "-r", "-C", "out", "-" }, part, 3, SIGTERM, run));
    EXPECT_EQ(run.staged, 3);
    int status = run.status;
    ASSERT_TRUE(WIFEXITED(status));
    // The process has to end by an exit of its own with the shell's convention for signals, 128
    // plus the number, so 143 for SIGTERM. Dying of the signal directly would leave no chance to
    // remove the staged files, and WIFEXITED would be false.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(CliRecursiveTest, CorpusSamples)
{
    if (!fs::is_directory(TnefCorpusDir()))
        GTEST_SKIP() << "no sample streams at " << TnefCorpusDir();
    // No sample holds a TNEF stream as an attachment (MAPI_OBJECT's object
    // is an OLE compound file): -r lists and extracts them as without it.
    for (const auto& entry : fs::directory_iterator(TnefCorpusDir())) {
        if (entry.path().extension() != ".tnef")
            continue;
        const std::string sample = entry.path().string();
        // The two runs are compared with each other and not with fixed values, so a sample that
        // gives warnings or fails is still a valid check.
        Result flat = Run({ "list", "--json", sample });
        Result recursive = Run({ "list", "-r", "--json", sample });
        EXPECT_EQ(recursive.status, flat.status) << sample;
        EXPECT_EQ(recursive.out, flat.out) << sample;
        EXPECT_EQ(recursive.err, flat.err) << sample;
    }
    const std::string object = (TnefCorpusDir() / "MAPI_OBJECT.tnef").string();
    Result extract = Run({ "extract", "-r", "-C", "out", object });
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.out, "out/Untitled_Attachment\n");
    // The tree has no folder beside the saved file, which shows that an object that is no TNEF
    // stream is not opened as a message.
    EXPECT_EQ(Tree(), (std::set<std::string> { "out", "out/Untitled_Attachment" }));
}
