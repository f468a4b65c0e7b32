// Two costs that must grow linearly with their input, each against a
// linear floor measured pairwise in the same run. The figures to read are
// the "ratio" counters (ours / floor); a cost that grew with the square of
// the input would show ratios in the hundreds.
//
// - A daily series with 320,000 deleted instances, every other one changed,
//   read and written as iCalendar, against the same series holding only the
//   160,000 deleted instances that are not changed (the same dates excluded,
//   nothing to match).
// - A 2 MB body of UTF-8 text with a stray byte in every ten, repaired under
//   code page 65001, against the same bytes read as Windows-1252.
#include "bench/bench_support.h"
#include "tests/support/recurrence_writer.h"
#include "tests/support/tnef_writer.h"
#include "tnef/calendar.h"
#include "tnef/tnef_names.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int DeletedInstances = 320000;
constexpr std::size_t BodySize = 2 * 1024 * 1024;
constexpr uint32_t MinutesPerDay = 1440;

// Named properties of the appointment set.
constexpr uint32_t NameStartWhole = 0x820D;
constexpr uint32_t NameEndWhole = 0x820E;
constexpr uint32_t NameRecurrence = 0x8216;

// A daily meeting at 09:00 from 4 January 2027; `deleted` instances from
// the second day on are deleted, and every other one is changed too when
// `changed` is set; `onlyUnchanged` keeps just the deleted ones not changed.
std::string SeriesStream(int deleted, bool changed, bool onlyUnchanged)
{
    RecurrenceBlob blob;
    blob.frequency = RecurrenceBlob::Daily;
    blob.patternType = RecurrenceBlob::DayPattern;
    blob.period = MinutesPerDay;
    blob.startDate = MinutesSince1601(2027, 1, 4);
    blob.startOffset = 9 * 60;
    blob.endOffset = 10 * 60;
    for (int i = 1; i <= deleted; ++i) {
        uint32_t day = blob.startDate + uint32_t(i) * MinutesPerDay;
        bool isChanged = i % 2 == 0;
        if (onlyUnchanged && isChanged)
            continue;
        blob.deleted.push_back(day);
        if (changed && isChanged)
            blob.modified.push_back(day);
    }
    TnefPropertyBlock props;
    props.AddNamedSystimeIn(AppointmentSetGuid, 0x8001, NameStartWhole, FileTimeOf(2027, 1, 4, 9, 0, 0))
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8002, NameEndWhole, FileTimeOf(2027, 1, 4, 10, 0, 0))
        .AddNamedBinaryIn(AppointmentSetGuid, 0x8003, NameRecurrence, blob.Bytes());
    return TnefWriter().MessageHeader(1252, "IPM.Schedule.Meeting.Request").MessageProperties(props).Bytes();
}

uint64_t ObjectSize(const std::string& stream)
{
    CalendarItem item;
    if (!ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item))
        return 0;
    return WriteICalendar(item, ICalendarNoLimit, ICalendarKeep::SizeOnly).size;
}

double seriesRatio = 0;
double repairRatio = 0;

void DeletedAgainstChangedInstances(benchmark::State& state)
{
    const std::string changed = SeriesStream(DeletedInstances, true, false);
    const std::string unchanged = SeriesStream(DeletedInstances, false, true);
    uint64_t changedSize = 0, unchangedSize = 0;
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times, [&] { changedSize = ObjectSize(changed); },
            [&] { unchangedSize = ObjectSize(unchanged); }));
    }
    if (changedSize == 0 || changedSize != unchangedSize)
        state.SkipWithError("the two series do not exclude the same dates");
    seriesRatio = times.floor > 0 ? times.ours / times.floor : 0;
    state.counters["ratio"] = seriesRatio;
    state.counters["floor_ms"] = times.floor * 1000 / double(state.iterations());
}
BENCHMARK(DeletedAgainstChangedInstances)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

// Accented words in UTF-8 with a lone Windows-1252 byte every ten bytes.
std::string BrokenUtf8Body(std::size_t size)
{
    const std::string piece = "r\xC3\xA9sum\xC3\xA9 \xE9t";
    std::string body;
    body.reserve(size + piece.size());
    while (body.size() < size)
        body += piece;
    body.resize(size);
    return body;
}

void RepairUtf8AgainstCp1252(benchmark::State& state)
{
    const std::string body = BrokenUtf8Body(BodySize);
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    std::string repaired, converted;
    PairTimes times;
    for (auto _ : state) {
        state.SetIterationTime(TimePair(
            times,
            [&] {
                NameFromCodePage(bytes, body.size(), 65001, repaired);
                benchmark::DoNotOptimize(repaired.data());
            },
            [&] {
                NameFromCodePage(bytes, body.size(), DefaultCodePage, converted);
                benchmark::DoNotOptimize(converted.data());
            }));
    }
    if (!IsValidUtf8(repaired) || repaired.size() <= body.size())
        state.SkipWithError("the body was not repaired");
    repairRatio = times.floor > 0 ? times.ours / times.floor : 0;
    state.counters["ratio"] = repairRatio;
    state.counters["floor_ms"] = times.floor * 1000 / double(state.iterations());
}
BENCHMARK(RepairUtf8AgainstCp1252)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf(
        "\n320,000 deleted instances, half changed / the 160,000 unchanged alone: ratio %.2f\n", seriesRatio);
    std::printf("Repairing a 2 MB body under 65001 / reading it as 1252: ratio %.2f\n", repairRatio);
    return 0;
}
