// tobrin-cli's commands and options as its usage text and manual page show
// them: each command shown runs, takes the options shown and refuses the rest.
#include "tests/app/cli_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the built tobrin-cli as a child process and compares its exit status and output with its
// own usage text. FullUsage is the wording expected at the head of the help; UsageLines turns the
// help a run prints into commands with their options, and ManualCommands reads the command names
// from the manual page's source. The first test checks fixed, wrong command lines against exact
// error texts. The second takes its cases from the parsed help, so a command or option added there
// is tried without a change here, while a new command must also stand in the manual page.
class CliUsageTest : public CliProcessTest { };

const std::string FullUsage
    = "Usage: tobrin-cli list [-r] [--json] [--strict] [--no-calendar] [--no-contact] FILE\n"
      "       tobrin-cli extract [-r] [-C DIR] [--partial] [--strict] [--no-calendar] [--no-contact] FILE "
      "[NAME...]\n"
      "       tobrin-cli show [-r] [--json] FILE\n"
      "       tobrin-cli body [--text | --html | --rtf] FILE\n"
      "       tobrin-cli calendar FILE\n"
      "       tobrin-cli contact FILE\n"
      "       tobrin-cli mime [--keep-tnef] [FILE]\n"
      "       tobrin-cli --help | --version\n";

// One command's line of the usage text.
struct UsageLine {
    std::string command;
    // "[-C DIR]" is kept as "-C" with "DIR", "--text" as itself with ""; the tests use the value
    // just to see whether the option needs an argument.
    std::map<std::string, std::string> options; // each option, with the value it takes or ""
};

// The commands the usage text at the start of `help` shows, with the options
// in their brackets ("[-C DIR]", "[--text | --html]").
std::vector<UsageLine> UsageLines(const std::string& help)
{
    std::vector<UsageLine> lines;
    std::istringstream in(help);
    // Reading ends at the first empty line, so what the help says after its usage lines is not
    // taken for commands.
    for (std::string text; std::getline(in, text) && !text.empty();) {
        const std::string program = "tobrin-cli ";
        std::size_t at = text.find(program);
        if (at == std::string::npos || text.compare(at + program.size(), 2, "--") == 0)
            continue;
        std::istringstream words(text.substr(at + program.size()));
        UsageLine line;
        words >> line.command;
        std::string bracket;
        // Each pass skips to the next '[' and reads up to its ']'. After the last bracket the
        // first getline takes the rest, such as " FILE"; the second then fails at the end of the
        // text and leaves that rest in `bracket`, where the check for a leading "-" drops it.
        while (std::getline(words, bracket, '[')) {
            std::getline(words, bracket, ']');
            std::istringstream alternatives(bracket);
            for (std::string option; std::getline(alternatives, option, '|');) {
                std::istringstream parts(option);
                std::string name, value;
                parts >> name >> value;
                // Brackets hold operands too, [FILE] and [NAME...], which are not options.
                if (name.rfind("-", 0) == 0)
                    line.options[name] = value;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The commands the manual page's synopsis names.
std::set<std::string> ManualCommands()
{
    // A page that cannot be opened gives an empty set, which then fails the comparison with the
    // help's commands.
    std::ifstream page(std::string(TOBRIN_SOURCE_DIR) + "/packaging/tobrin-cli.1.in");
    std::set<std::string> commands;
    for (std::string line; std::getline(page, line) && line != ".SH DESCRIPTION";) {
        const std::string start = ".B tobrin-cli ";
        if (line.rfind(start, 0) == 0)
            commands.insert(line.substr(start.size()));
    }
    return commands;
}

TEST_F(CliUsageTest, UsageErrorsShowTheUsageOfTheirCommands)
{
    // Commands are grouped for their errors: one in `show` prints the line of `body` as well, and
    // one in `calendar` that of `contact`. Errors before a known command is found print the full
    // usage.
    const std::string message = "Usage:\n"
                                "       tobrin-cli show [-r] [--json] FILE\n"
                                "       tobrin-cli body [--text | --html | --rtf] FILE\n";
    const std::string calendar = "Usage:\n"
                                 "       tobrin-cli calendar FILE\n"
                                 "       tobrin-cli contact FILE\n";
    const struct {
        std::vector<std::string> args;
        std::string error;
        // A reference, so the strings above have to outlive the table.
        const std::string& usage;
    } cases[] = {
        { {}, "no command given", FullUsage },
        { { "frobnicate", "x" }, "unknown command frobnicate", FullUsage },
        { { "help" }, "unknown command help", FullUsage },
        { { "list", "--help" }, "unknown option --help", FullUsage },
        { { "list", "--recursive=1", "x" }, "unknown option --recursive=1", FullUsage },
        { { "list", "-rx", "x" }, "unknown option -rx", FullUsage },
        { { "extract", "--json", "x" }, "unknown option --json", FullUsage },
        { { "extract", "-C", "", "x" }, "-C needs a directory", FullUsage },
        { { "show" }, "no FILE given", message },
        { { "body", "-r", "x" }, "unknown option -r", message },
        { { "body", "--html", "--text", "x" }, "give one of --text, --html and --rtf", message },
        { { "calendar", "a", "b" }, "calendar takes one FILE", calendar },
        { { "calendar", "--", "a", "-" }, "calendar takes one FILE", calendar },
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, "tobrin-cli: " + c.error + "\n" + c.usage);
    }
    for (const char* help : { "--help", "-h" }) {
        Result r = Run({ help });
        EXPECT_EQ(r.status, 0);
        // Just the start is compared, since the help may go on after the usage lines.
        EXPECT_EQ(r.out.substr(0, FullUsage.size()), FullUsage);
    }
}

TEST_F(CliUsageTest, EveryCommandShownRunsWithTheOptionsShownAndNoOthers)
{
    const std::string help = Run({ "--help" }).out;
    const std::vector<UsageLine> lines = UsageLines(help);
    std::set<std::string> commands, everyOption;
    for (const UsageLine& line : lines) {
        commands.insert(line.command);
        for (const auto& option : line.options)
            everyOption.insert(option.first);
    }
    // With no lines parsed, the loop below would pass without having run a command.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(commands, ManualCommands());
    for (const UsageLine& line : lines) {
        // A command whose FILE is optional reads standard input (empty here) without one.
        const std::size_t usageLine = help.find("tobrin-cli " + line.command + " ");
        const bool fileOptional
            = help.substr(usageLine, help.find('\n', usageLine) - usageLine).ends_with(" [FILE]");
        Result bare = Run({ line.command });
        if (fileOptional) {
            EXPECT_EQ(bare.status, 0) << line.command << ": " << bare.err;
        } else {
            EXPECT_EQ(bare.status, 2) << line.command;
            EXPECT_EQ(bare.err.rfind("tobrin-cli: no FILE given\n", 0), 0u) << bare.err;
        }
        // Each command is tried with the options of all commands together, so `calendar --json` is
        // run and has to be refused.
        for (const std::string& option : everyOption) {
            std::vector<std::string> args { line.command, option };
            auto shown = line.options.find(option);
            // An option with a value gets the folder SetUp made: `extract -C out missing.dat`.
            if (shown != line.options.end() && !shown->second.empty())
                args.push_back("out");
            // The absent file tells the two outcomes apart: an accepted option gets as far as
            // opening it and ends with 1, a refused one ends with 2 before that.
            args.push_back("missing.dat");
            Result r = Run(args);
            if (shown != line.options.end()) {
                EXPECT_EQ(r.status, 1) << line.command << " " << option;
                EXPECT_EQ(r.err, "tobrin-cli: missing.dat: No such file or directory\n");
            } else {
                EXPECT_EQ(r.status, 2) << line.command << " " << option;
                EXPECT_EQ(r.err.rfind("tobrin-cli: unknown option " + option + "\n", 0), 0u) << r.err;
            }
        }
    }
}

} // namespace
