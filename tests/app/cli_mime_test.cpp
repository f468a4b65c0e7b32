// tobrin-cli mime run as a process on an Outlook-style message: from a file,
// from standard input as a file and as a pipe; a damaged TNEF part leaves
// the message as it came and says why.
#include "tests/app/cli_test_support.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CliMimeTest : public CliProcessTest {
protected:
    // Runs `tobrin-cli ARGS` at the end of `pipeline` (a shell command in `dir`).
    Result RunPiped(const std::string& pipeline, const std::vector<std::string>& args)
    {
        std::string command = "cd " + Quote(dir) + " && " + pipeline + " | " + Quote(TOBRIN_CLI);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        const int status = std::system((command + " >stdout 2>stderr").c_str());
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "stdout"),
            ReadWholeFile(dir / "stderr") };
    }
};

const std::string Stream = TnefWriter().MessageHeader().File("notes.txt", "the notes\n").Bytes();

TEST_F(CliMimeTest, ConvertsFromAFileAndFromStandardInput)
{
    const std::string message = OutlookMessage("Figures", Stream);
    Write("mail.eml", message);
    const Result fromFile = Run({ "mime", "mail.eml" });
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.err, "");
    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(fromFile.out, parsed));
    const std::vector<const MimeNode*> leaves = Leaves(parsed.body);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1]->fileName, "notes.txt");
    EXPECT_EQ(leaves[1]->content, "the notes\n");

    const Result results[] = {
        Run({ "mime" }, message),
        Run({ "mime", "-" }, message),
        RunPiped("cat mail.eml", { "mime" }),
    };
    for (const Result& each : results) {
        EXPECT_EQ(each.status, 0) << each.err;
        // The part stands in a multipart: no boundary is made up, so the bytes are the same.
        EXPECT_EQ(each.out, fromFile.out);
    }

    const Result kept = Run({ "mime", "--keep-tnef", "mail.eml" });
    EXPECT_EQ(kept.status, 0);
    ASSERT_TRUE(ParseMessage(kept.out, parsed));
    EXPECT_EQ(Leaves(parsed.body).back()->type, "application/ms-tnef");
}

TEST_F(CliMimeTest, DamagedOrAbsentTnefWritesTheMessageUnchanged)
{
    const struct {
        std::string message;
        int status;
        std::string reason; // after "tobrin-cli: FILE: "
    } cases[] = {
        { OutlookMessage("Figures", Stream.substr(0, Stream.size() - 4)), 1,
            "the TNEF part winmail.dat is damaged: the file ends inside an attribute\n" },
        { "Subject: plain\r\n\r\nNo TNEF.\r\n", 0, "" },
    };
    for (const auto& each : cases) {
        Write("mail.eml", each.message);
        const struct {
            Result result;
            const char* shown;
        } runs[] = {
            { Run({ "mime", "mail.eml" }), "mail.eml" },
            { RunPiped("cat mail.eml", { "mime", "-" }), "standard input" },
        };
        for (const auto& run : runs) {
            EXPECT_EQ(run.result.status, each.status);
            EXPECT_EQ(run.result.out, each.message);
            EXPECT_EQ(run.result.err,
                each.reason.empty() ? "" : std::string("tobrin-cli: ") + run.shown + ": " + each.reason);
        }
    }
    EXPECT_EQ(Run({ "mime", "a.eml", "b.eml" }).status, 2);
    EXPECT_EQ(Run({ "mime", "missing.eml" }).status, 1);
}

} // namespace
