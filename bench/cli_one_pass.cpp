// tobrin-cli's message commands against `list` of the same stream, as whole
// processes measured pairwise in one run, on a meeting request of about
// 50 MB (an RTF body of 2 MB, 24 attachments of 2 MB): each command is one
// pass over the bytes, so `show`, `body --rtf` and `calendar` should cost
// what `list` does plus the work of what they make. Beside them, on the
// same stream, `list` against `cat` and `extract` against `cp`. Each figure
// is the "ratio" counter (ours / floor, by wall time); "peak_MiB" is the
// largest resident size our command reached.
#include "bench/bench_process.h"
#include "bench/bench_rtf.h"
#include "bench/bench_support.h"
#include "tests/support/tnef_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int AttachmentCount = 24;
constexpr std::size_t AttachmentSize = 2u * 1024 * 1024;
constexpr std::size_t RtfBodySize = 2u * 1024 * 1024;
constexpr uint16_t PropRtfCompressed = 0x1009;

// A meeting request in the order Outlook writes one: the class and dates,
// the message's properties (its RTF body among them), then the attachments.
void WriteMeetingRequest(const fs::path& path)
{
    fs::create_directories(WorkDir);
    TnefPropertyBlock props;
    props.AddString8(0x0037, "Budget review")
        .AddString8(0x0042, "Ada Organizer")
        .AddString8(0x0064, "SMTP")
        .AddString8(0x0065, "ada@example.com")
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8001, 0x820D, FileTimeOf(2027, 1, 4, 9, 0, 0))
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8002, 0x820E, FileTimeOf(2027, 1, 4, 10, 0, 0))
        .AddNamedBinaryIn(MeetingSetGuid, 0x8003, 0x0003, std::string(40, '\x05') + Le32(0))
        .AddBinary(PropRtfCompressed, CompressedRtf(MakeRtfBody(RtfBodySize)));
    TnefWriter writer;
    writer.MessageHeader(1252, "IPM.Schedule.Meeting.Request")
        .Date(TnefWriter::DateSent, 2026, 12, 20, 8, 30, 0)
        .MessageProperties(props);
    std::string bytes(AttachmentSize, '\0');
    for (int i = 0; i < AttachmentCount; ++i) {
        for (std::size_t j = 0; j < AttachmentSize; ++j)
            bytes[j] = char((j * 131 + i) & 0xFF);
        writer.File("attachment-" + std::to_string(i) + ".bin", bytes);
    }
    writer.WriteTo(path.string());
}

// Written once, by a child, so its memory never counts in the peaks.
std::string MeetingRequestPath()
{
    const fs::path path = WorkDir / "meeting-50mb.tnef";
    if (!fs::exists(path))
        InChild([&] { WriteMeetingRequest(path); });
    return path.string();
}

struct Figure {
    double ratio = 0;
    double peakMiB = 0;
};

std::map<std::string, Figure> figures;

void Pair(
    benchmark::State& state, const std::string& name, const BenchCommand& ours, const BenchCommand& floor)
{
    PairTimes times;
    long peak = 0;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times, [&] { peak = std::max(peak, RunPipeline({ ours })); }, [&] { RunPipeline({ floor }); }));
    }
    Report(state, times, peak);
    figures[name] = { times.ours / times.floor, double(peak) / KiBPerMiB };
}

void ShowAgainstList(benchmark::State& state)
{
    const std::string path = MeetingRequestPath();
    Pair(state, "show / list", { TOBRIN_CLI, "show", path }, { TOBRIN_CLI, "list", path });
}

void BodyRtfAgainstList(benchmark::State& state)
{
    const std::string path = MeetingRequestPath();
    Pair(state, "body --rtf / list", { TOBRIN_CLI, "body", "--rtf", path }, { TOBRIN_CLI, "list", path });
}

void CalendarAgainstList(benchmark::State& state)
{
    const std::string path = MeetingRequestPath();
    Pair(state, "calendar / list", { TOBRIN_CLI, "calendar", path }, { TOBRIN_CLI, "list", path });
}

void ListAgainstCat(benchmark::State& state)
{
    const std::string path = MeetingRequestPath();
    Pair(state, "list / cat", { TOBRIN_CLI, "list", path }, { "cat", path });
}

void ExtractAgainstCp(benchmark::State& state)
{
    const std::string path = MeetingRequestPath();
    fs::create_directories(OutDir);
    fs::create_directories(FloorDir);
    Pair(state, "extract / cp", { TOBRIN_CLI, "extract", "-C", OutDir.string(), path },
        { "cp", path, FloorDir.string() + "/" });
}

} // namespace

BENCHMARK(ShowAgainstList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BodyRtfAgainstList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CalendarAgainstList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ListAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ExtractAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nOn a meeting request of 50 MB (RTF body of 2 MB, 24 attachments of 2 MB):\n");
    for (const auto& [name, figure] : figures)
        std::printf("  %-18s ratio %.2f, our peak %.1f MiB\n", name.c_str(), figure.ratio, figure.peakMiB);
    return 0;
}
