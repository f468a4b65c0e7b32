// tobrin-cli run as a process: exit codes, messages, files written.
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tobrin-cli-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directory(dir / "out");
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    // Runs tobrin-cli in `dir` with the arguments, optionally feeding stdin.
    Result Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::ofstream(dir / "stdin", std::ios::binary) << input;
        std::string command = "cd " + Quote(dir) + " && " + Quote(TOBRIN_CLI);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " <stdin >stdout 2>stderr";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "stdout"), Slurp(dir / "stderr")};
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    fs::path dir;
};

std::string ThreeFiles()
{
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
    Write("mail.dat", TnefWriter().File("a \"quoted\"\\name\t.txt", "12345").File("b.txt", "").Bytes());
    Result plain = Run({"list", "mail.dat"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "5\ta \"quoted\"\\name\t.txt\n0\tb.txt\n");
    EXPECT_EQ(plain.err, "");

    Result json = Run({"list", "--json", "mail.dat"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "[\n  {\"name\": \"a \\\"quoted\\\"\\\\name\\t.txt\", \"size\": 5},\n"
                        "  {\"name\": \"b.txt\", \"size\": 0}\n]\n");

    Write("empty.dat", TnefWriter().Bytes());
    EXPECT_EQ(Run({"list", "--json", "empty.dat"}).out, "[]\n");
}

TEST_F(CliTest, FailuresNameTheFileAndTheReason)
{
    Write("text.txt", "hello, not tnef");
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    } cases[] = {
        {{"list", "missing.dat"}, 1, "tobrin-cli: missing.dat: No such file or directory"},
        {{"list", "text.txt"}, 1, "tobrin-cli: text.txt: not a TNEF stream\n"},
        {{"list", "cut.dat"}, 1, "tobrin-cli: cut.dat: the file ends inside an attribute\n"},
        {{"extract", "cut.dat"}, 1, "the file ends inside an attribute"},
        {{}, 2, "no command given"},
        {{"frobnicate", "x"}, 2, "unknown command frobnicate"},
        {{"list"}, 2, "no FILE given"},
        {{"list", "--bogus", "x"}, 2, "unknown option --bogus"},
        {{"list", "a", "b"}, 2, "list takes one FILE"},
        {{"extract", "-C"}, 2, "-C needs a directory"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.errorPart;
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(CliTest, ListShowsWhatWasReadBeforeDamage)
{
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    Result r = Run({"list", "cut.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "11\tnotes.txt\n12\tC:\\Temp\\notes.txt\n0\tpic.png\n");
}

TEST_F(CliTest, ExtractNumbersRepeatedNamesInsideTheDirectory)
{
    Write("mail.dat", ThreeFiles());
    std::ofstream(dir / "out" / "pic.png") << "existed before: replaced";
    Result r = Run({"extract", "-C", "out", "mail.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out/notes.txt\nout/notes (2).txt\nout/pic.png\n");
    EXPECT_EQ(Slurp(dir / "out" / "notes.txt"), "some notes\n");
    EXPECT_EQ(Slurp(dir / "out" / "notes (2).txt"), "other notes\n");
    EXPECT_EQ(Slurp(dir / "out" / "pic.png"), std::string("\x89PNG", 4));

    // A second run replaces the files of the first instead of numbering on.
    r = Run({"extract", "-C", "out", "mail.dat"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3);
}

TEST_F(CliTest, ExtractChosenNamesFromStandardInput)
{
    Result r = Run({"extract", "-", "pic.png"}, ThreeFiles());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pic.png\n");
    EXPECT_TRUE(fs::exists(dir / "pic.png"));
    EXPECT_FALSE(fs::exists(dir / "notes.txt"));
    for (const auto& entry : fs::directory_iterator(dir)) // no staged files left behind
        EXPECT_EQ(entry.path().filename().string().find(".tobrin-"), std::string::npos) << entry.path();

    r = Run({"extract", "-", "nothing.here"}, ThreeFiles());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no attachment named nothing.here"), std::string::npos);
}

TEST_F(CliTest, DamagedStreamsExtractOnlyWithPartial)
{
    Write("cut.dat", ThreeFiles().substr(0, ThreeFiles().size() - 3));
    EXPECT_EQ(Run({"extract", "-C", "out", "cut.dat"}).status, 1);
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    Result r = Run({"extract", "--partial", "-C", "out", "cut.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out/notes.txt\nout/notes (2).txt\nout/pic.png\n");
}

TEST_F(CliTest, NothingIsWrittenOutsideTheDirectory)
{
    Write("evil.dat", TnefWriter()
                          .File("../escaped.txt", "a")
                          .File("/tmp/absolute-tobrin.txt", "b")
                          .File("..", "c")
                          .File("link", "d")
                          .Bytes());
    fs::create_symlink(dir / "target", dir / "out" / "link");
    Result r = Run({"extract", "-C", "out", "evil.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out/escaped.txt\nout/absolute-tobrin.txt\n");
    EXPECT_NE(r.err.find("without a usable name"), std::string::npos);
    EXPECT_NE(r.err.find("out/link: is a symbolic link, not followed"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST_F(CliTest, HelpAndVersion)
{
    Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tobrin-cli list"), std::string::npos);
    Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tobrin-cli ", 0), 0u);
}
