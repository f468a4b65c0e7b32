// tobrin-cli mime over a folder of 1,000 messages, one process per message
// as a mail filter runs it, against cat of the same files: one in ten is an
// Outlook message whose winmail.dat holds an attachment, the others carry
// a plain base64 attachment; sizes from 5 KB to 5 MB, most of them small as
// mail is. The figure is the "ratio" counter (ours / floor, by wall time);
// "peak_MiB" is the largest resident size one conversion reached.
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int MessageCount = 1000;
constexpr int TnefEvery = 10;
constexpr double SmallestBytes = 5e3;
constexpr double LargestBytes = 5e6;
// Sizes grow as the fourth power of the message's place, so the folder
// holds a few hundred MB however large its largest messages are.
constexpr double SizeSpreadPower = 4;

const fs::path MessageDir = WorkDir / "mime-messages";

// The attachment's bytes: a pattern that compresses as poorly as a file.
std::string AttachmentBytes(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u + uint32_t(seed);
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

std::string PlainMessage(const std::string& attachment)
{
    return "From: Carol <carol@example.com>\r\nTo: bob@example.com\r\nSubject: Scan\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n"
           "The scan.\r\n\r\n--b1\r\nContent-Type: application/octet-stream; name=\"scan.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
        + Base64Lines(attachment) + "\r\n--b1--\r\n";
}

void WriteMessages()
{
    fs::create_directories(MessageDir);
    for (int i = 0; i < MessageCount; ++i) {
        const double place = double(i) / (MessageCount - 1);
        const auto size = std::size_t(
            SmallestBytes * std::pow(LargestBytes / SmallestBytes, std::pow(place, SizeSpreadPower)) * 3 / 4);
        const std::string attachment = AttachmentBytes(size, i);
        const std::string message = i % TnefEvery == 0
            ? OutlookMessage("Figures",
                TnefWriter().MessageHeader().File("report-" + std::to_string(i) + ".bin", attachment).Bytes())
            : PlainMessage(attachment);
        std::FILE* file = std::fopen((MessageDir / (std::to_string(i) + ".eml")).c_str(), "wb");
        if (!file || std::fwrite(message.data(), 1, message.size(), file) != message.size()
            || std::fclose(file) != 0)
            std::abort();
    }
}

// Written once, by a child, so its memory never counts in the peaks.
std::vector<std::string> MessagePaths()
{
    if (!fs::exists(MessageDir / (std::to_string(MessageCount - 1) + ".eml")))
        InChild(WriteMessages);
    std::vector<std::string> paths;
    for (int i = 0; i < MessageCount; ++i)
        paths.push_back((MessageDir / (std::to_string(i) + ".eml")).string());
    return paths;
}

double figureRatio = 0;
double figurePeakMiB = 0;
double folderMiB = 0;

void MimeAgainstCat(benchmark::State& state)
{
    const std::vector<std::string> paths = MessagePaths();
    folderMiB = 0;
    for (const std::string& path : paths)
        folderMiB += double(fs::file_size(path)) / (1024 * 1024);
    PairTimes times;
    long peak = 0;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                for (const std::string& path : paths)
                    peak = std::max(peak, RunPipeline({ { TOBRIN_CLI, "mime", path } }));
            },
            [&] {
                for (const std::string& path : paths)
                    RunPipeline({ { "cat", path } });
            }));
    }
    Report(state, times, peak);
    figureRatio = times.ours / times.floor;
    figurePeakMiB = double(peak) / KiBPerMiB;
}

} // namespace

BENCHMARK(MimeAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nmime over %d messages (%.0f MiB, one in %d with TNEF, 5 KB to 5 MB) against cat:\n"
                "  ratio %.2f (at most 2), our peak %.1f MiB\n",
        MessageCount, folderMiB, TnefEvery, figureRatio, figurePeakMiB);
    return 0;
}
