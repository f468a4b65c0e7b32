// Reading a 100,000-line description through CDescFile::NextLine against
// splitting the same text into lines with memchr, measured pairwise in one
// run. The figure to read is the "ratio" counter (ours / floor).
#include "describe/desc_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines shaped like a dialog description: indented properties, object
// lines, keyword lines and numbered text entries.
std::string MakeDescription(int lines)
{
    static const char* const Shapes[] = {
        "  X %d\n",
        "  Title Extract As %d\n",
        " CObject Button\n",
        "     TextLines\n",
        "     %d TNEF Attachment Extractor, a line of text\n",
        "  Description\n",
        "   Key button-%d\n",
        "  BgColor %d\n",
    };
    std::string text;
    char line[128];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, Shapes[i % 8], i);
        text += line;
    }
    return text;
}

const std::string& Description()
{
    static const std::string text = MakeDescription(100000);
    return text;
}

double ReadWithNextLine(const std::string& text)
{
    auto start = Clock::now();
    CDescFile file;
    file.OpenText(text.c_str(), true);
    std::size_t sum = 0;
    while (file.NextLine())
        sum += file.GetKeywordLength() + static_cast<unsigned char>(file.GetValue()[0]);
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
}

// The floor: find each line feed and look at the line's first byte.
double SplitWithMemchr(const std::string& text)
{
    auto start = Clock::now();
    const char* at = text.data();
    const char* end = at + text.size();
    std::size_t sum = 0;
    while (at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        if (!lineEnd)
            lineEnd = end;
        sum += std::size_t(lineEnd - at) + static_cast<unsigned char>(*at);
        at = lineEnd + 1;
    }
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
}

void ReadDescription(benchmark::State& state)
{
    const std::string& text = Description();
    double oursTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        floorTotal += SplitWithMemchr(text);
        double seconds = ReadWithNextLine(text);
        oursTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["floor_ms"] = floorTotal * 1000 / double(state.iterations());
    state.counters["ratio"] = oursTotal / floorTotal;
}

} // namespace

BENCHMARK(ReadDescription)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
