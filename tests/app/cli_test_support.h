#pragma once

// tobrin-cli run as a child process in a temporary folder of its own: the
// arguments given, stdin fed from a file, stdout, stderr and the exit code
// taken back.

#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class CliProcessTest : public ::testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    // A fresh folder `dir` with an empty folder "out" in it.
    void SetUp() override
    {
        char pattern[] = "/tmp/tobrin-cli-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directory(dir / "out");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs tobrin-cli in `dir` with the arguments, optionally feeding stdin.
    Result Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        return RunRedirected(args, "<stdin >stdout 2>stderr", input);
    }

    // The same with the shell redirections given (files stdin, stdout and stderr in `dir`).
    Result RunRedirected(
        const std::vector<std::string>& args, const std::string& redirections, const std::string& input = "")
    {
        Write("stdin", input);
        return Launch(args, redirections);
    }

    // Runs tobrin-cli in `dir` with stdin empty, leaving no file of it behind.
    Result RunWithoutInput(const std::vector<std::string>& args)
    {
        return Launch(args, "</dev/null >stdout 2>stderr");
    }

    void Write(const std::string& name, const std::string& bytes) { WriteWholeFile(dir / name, bytes); }

    std::filesystem::path dir;

private:
    static std::string Quote(const std::string& arg)
    {
        std::string quoted = "'";
        for (char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    Result Launch(const std::vector<std::string>& args, const std::string& redirections)
    {
        std::ofstream(dir / "stdout"); // empty, should the redirections leave it alone
        std::string command = "cd " + Quote(dir) + " && " + Quote(TOBRIN_CLI);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " " + redirections;
        int status = std::system(command.c_str());
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "stdout"),
            ReadWholeFile(dir / "stderr") };
    }
};
