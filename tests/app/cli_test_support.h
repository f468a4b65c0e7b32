#pragma once

// tobrin-cli run as a child process in a temporary folder of its own: the
// arguments given, stdin fed from a file, stdout, stderr and the exit code
// taken back.

#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

    // What became of a run cut short by a signal.
    struct Interrupted {
        long staged = 0; // entries in out/ when the signal was sent
        int status = 0; // as waitpid gives it
    };

    // Runs tobrin-cli in `dir` with stdin a pipe that stays open after
    // `input`; once `staged` entries stand in out/ (or after five seconds)
    // sends `signal` and waits for the child's end.
    void InterruptWhenStaged(const std::vector<std::string>& args, const std::string& input, long staged,
        int signal, Interrupted& result)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        if (child == 0) {
            dup2(fds[0], STDIN_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::signal(signal, SIG_DFL);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            std::vector<char*> argv { const_cast<char*>(TOBRIN_CLI) };
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(TOBRIN_CLI, argv.data());
            _exit(127);
        }
        close(fds[0]);
        ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
        auto inOut = [&] {
            return long(std::distance(
                std::filesystem::directory_iterator(dir / "out"), std::filesystem::directory_iterator()));
        };
        for (int wait = 0; wait < 500 && inOut() < staged; ++wait)
            usleep(10'000);
        result.staged = inOut();
        kill(child, signal);
        waitpid(child, &result.status, 0);
        close(fds[1]);
    }

    std::filesystem::path dir;

    // An argument quoted for the shell.
    static std::string Quote(const std::string& arg)
    {
        std::string quoted = "'";
        for (char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

private:
    Result Launch(const std::vector<std::string>& args, const std::string& redirections)
    {
        std::ofstream(dir / "stdout"); // empty, should the redirections leave it alone
        std::string command = "cd " + Quote(dir) + " && " + Quote(TOBRIN_CLI);
        for (const std::string& arg : args) {
            command += ' ';
            command += Quote(arg);
        }
        command += ' ';
        command += redirections;
        int status = std::system(command.c_str());
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "stdout"),
            ReadWholeFile(dir / "stderr") };
    }
};
