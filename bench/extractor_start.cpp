// The tobrin program's start, measured as whole processes from their start
// to their window becoming viewable on an X server of the benchmark's own,
// against a minimal SDL program (bench/programs/start_floor.cpp) measured in
// the same run; and "Extract" on a 48 MB stream against copying the same
// bytes. The window's mapping is seen as the MapNotify event on the root
// window (no window manager runs), so there is no polling delay in the
// figures. The figure to read is the "ratio" counter (ours / floor).
#include "app/extractor_dialog.h"
#include "bench/bench_streams.h"
#include "controls/control_classes.h"
#include "controls/table.h"
#include "platform/window_system.h"
#include "tnef/tnef_reader.h"
#include "window/message_loop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The window is titled after the file it shows.
std::string TobrinTitle(const fs::path& file) { return file.filename().string() + " - Tobrin"; }
constexpr const char* FloorTitle = "Start floor";
constexpr int LargeCount = 25;
constexpr std::size_t LargeSize = 1'900'000;

const fs::path WorkDir = fs::temp_directory_path() / ("tobrin-bench-start-" + std::to_string(getpid()));

double Seconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

fs::path LargeStream() { return BenchStream(WorkDir, "large.tnef", LargeCount, LargeSize); }

// ---- The X server and the windows on it ----

// One Xvfb for the whole run, and a connection that watches the root
// window's children being mapped.
class WindowWatch {
public:
    bool Start()
    {
        if (display)
            return true;
        if (!IsInstalled("xdotool")) {
            reason = "xdotool is not installed";
            return false;
        }
        if (!StartServer())
            return false;
        display = XOpenDisplay(name.c_str());
        if (!display) {
            reason = "cannot connect to " + name;
            return false;
        }
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, True);
        setenv("DISPLAY", name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
    }
    ~WindowWatch()
    {
        if (display)
            XCloseDisplay(display);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // Drops the events of earlier windows.
    void Forget() { XSync(display, True); }

    // Waits for a top-level window with this title to be mapped: the
    // window (0 on timeout) and when its MapNotify arrived.
    Window WaitForMap(const char* title, Clock::time_point& when, int timeoutMs = 20000)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const Window root = DefaultRootWindow(display);
        pollfd entry { ConnectionNumber(display), POLLIN, 0 };
        while (Clock::now() < deadline) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != MapNotify || event.xmap.event != root)
                    continue;
                when = Clock::now();
                if (HasTitle(event.xmap.window, title))
                    return event.xmap.window;
            }
            poll(&entry, 1, 20);
        }
        return 0;
    }

    // The screen position of the window's client area.
    bool ClientOrigin(Window window, int& x, int& y)
    {
        Window child;
        return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    }

    const std::string& Reason() const { return reason; }

private:
    static bool IsInstalled(const char* program)
    {
        const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // "Xvfb -displayfd": the server picks a free display and writes its
    // number to the pipe once it takes connections.
    bool StartServer()
    {
        if (!IsInstalled("Xvfb")) {
            reason = "Xvfb is not installed";
            return false;
        }
        int ends[2];
        if (pipe(ends) != 0) {
            reason = "no pipe for Xvfb";
            return false;
        }
        std::string fd = std::to_string(ends[1]);
        std::vector<std::string> arguments
            = { "Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp" };
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        std::string number;
        pollfd entry { ends[0], POLLIN, 0 };
        char c = 0;
        while (spawned && poll(&entry, 1, 10000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!spawned || number.empty()) {
            reason = "Xvfb did not start";
            return false;
        }
        name = ":" + number;
        return true;
    }

    bool HasTitle(Window window, const char* title)
    {
        char* windowName = nullptr;
        const bool same
            = XFetchName(display, window, &windowName) && windowName && std::strcmp(windowName, title) == 0;
        if (windowName)
            XFree(windowName);
        return same;
    }

    pid_t server = -1;
    std::string name;
    Display* display = nullptr;
    std::string reason;
};

WindowWatch& TheWatch()
{
    static WindowWatch screen;
    return screen;
}

// A program started with its output streams on /dev/null, in `folder`
// when given; killed when the object goes.
class Process {
public:
    Process(std::vector<std::string> arguments, const fs::path& folder = {})
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        started = Clock::now();
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Waits for the process to end: true when it exited with 0.
    bool Wait()
    {
        int status = 0;
        const bool done = pid > 0 && waitpid(pid, &status, 0) == pid;
        pid = -1;
        return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool IsStarted() const { return pid > 0; }
    Clock::time_point Started() const { return started; }

private:
    pid_t pid = -1;
    Clock::time_point started;
};

// Seconds from the program's start to its window being viewable; negative
// when it showed no window.
double StartToViewable(const std::vector<std::string>& arguments, const char* title)
{
    WindowWatch& screen = TheWatch();
    screen.Forget();
    Process program(arguments);
    Clock::time_point shown;
    if (!program.IsStarted() || !screen.WaitForMap(title, shown))
        return -1;
    return Seconds(program.Started(), shown);
}

double FloorStart() { return StartToViewable({ START_FLOOR_PROGRAM }, FloorTitle); }

// The TNEF reader alone, in this process.
double ReadAsTnef(const fs::path& path)
{
    const Clock::time_point start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        std::abort();
    {
        TnefAttachmentList list;
        TnefReader reader;
        if (reader.Read(file, list) != TnefOk)
            std::abort();
        benchmark::DoNotOptimize(list.Count());
    }
    std::fclose(file);
    return Seconds(start, Clock::now());
}

// Reports the pair's figures; false (with the error set) when a run failed.
bool Report(benchmark::State& state, double ours, double floor)
{
    if (ours <= 0 || floor <= 0) {
        state.SkipWithError("a program showed no window");
        return false;
    }
    const double iterations = double(state.iterations());
    state.counters["ours_ms"] = ours * 1000 / iterations;
    state.counters["floor_ms"] = floor * 1000 / iterations;
    state.counters["ratio"] = ours / floor;
    return true;
}

void StartOnSample(benchmark::State& state)
{
    if (!TheWatch().Start()) {
        state.SkipWithError(TheWatch().Reason().c_str());
        return;
    }
    const std::string sample = std::string(TOBRIN_SOURCE_DIR) + "/packaging/sample/sample.tnef";
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const double floorSeconds = FloorStart();
        const double seconds = StartToViewable({ TOBRIN_PROGRAM, sample }, TobrinTitle(sample).c_str());
        if (floorSeconds < 0 || seconds < 0) {
            state.SkipWithError("a program showed no window");
            return;
        }
        floor += floorSeconds;
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    Report(state, ours, floor);
}

void OpenLargeStream(benchmark::State& state)
{
    if (!TheWatch().Start()) {
        state.SkipWithError(TheWatch().Reason().c_str());
        return;
    }
    const fs::path path = LargeStream();
    double ours = 0, floor = 0, reading = 0, starting = 0;
    for (auto _ : state) {
        const double readSeconds = ReadAsTnef(path);
        const double floorSeconds = FloorStart();
        const double seconds = StartToViewable({ TOBRIN_PROGRAM, path.string() }, TobrinTitle(path).c_str());
        if (floorSeconds < 0 || seconds < 0) {
            state.SkipWithError("a program showed no window");
            return;
        }
        reading += readSeconds;
        starting += floorSeconds;
        floor += readSeconds + floorSeconds;
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    if (Report(state, ours, floor)) {
        state.counters["reader_ms"] = reading * 1000 / double(state.iterations());
        state.counters["start_floor_ms"] = starting * 1000 / double(state.iterations());
    }
}

// ---- Extract ----

// The centre line of the table's first row, in client coordinates, from a
// copy of the window built without a display.
int FirstRowCentre(const fs::path& stream)
{
    int centre = -1;
    const std::string videoDriver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RegisterControlClasses();
    if (RegisterWindowClasses()) {
        ExtractorDialog dialog;
        if (dialog.Show(stream.c_str())) {
            CTable* table = dialog.FindTable();
            int first = -1, last = -1;
            for (int y = table ? table->GetY() : 0; table && y < table->GetY() + table->GetHeight(); ++y) {
                if (table->RowAt(y) == 1) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
            }
            if (first >= 0)
                centre = (first + last) / 2;
        }
    }
    ShutdownWindowSystem();
    setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
    return centre;
}

bool Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    Process tool(arguments);
    return tool.Wait();
}

bool AllSaved(const fs::path& folder, const char* prefix = "")
{
    for (int i = 0; i < LargeCount; ++i) {
        std::error_code error;
        if (fs::file_size(folder / (prefix + BenchAttachmentName(i)), error) != LargeSize || error)
            return false;
    }
    return true;
}

// Removes what the folder holds, keeping the folder itself: tobrin runs
// with it as its current directory.
void Empty(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// The floor: the whole stream read into one buffer, each attachment's bytes
// written to a file of its own in a folder of the same file system. The
// writing part alone goes to `writing`: tobrin holds the attachments from
// its start, so its Extract only writes.
double CopyAttachmentBytes(const fs::path& stream, const fs::path& folder, double& writing)
{
    const Clock::time_point start = Clock::now();
    std::FILE* in = std::fopen(stream.c_str(), "rb");
    const std::size_t size = fs::file_size(stream);
    char* buffer = static_cast<char*>(std::malloc(size));
    const std::size_t got = std::fread(buffer, 1, size, in);
    std::fclose(in);
    if (got < std::size_t(LargeCount) * LargeSize)
        std::abort();
    const Clock::time_point read = Clock::now();
    for (int i = 0; i < LargeCount; ++i) {
        std::FILE* out = std::fopen((folder / ("copy-" + BenchAttachmentName(i))).c_str(), "wb");
        std::fwrite(buffer + std::size_t(i) * LargeSize, 1, LargeSize, out);
        std::fclose(out);
    }
    std::free(buffer);
    const Clock::time_point end = Clock::now();
    writing += Seconds(read, end);
    return Seconds(start, end);
}

void ExtractLargeStream(benchmark::State& state)
{
    WindowWatch& screen = TheWatch();
    if (!screen.Start()) {
        state.SkipWithError(screen.Reason().c_str());
        return;
    }
    const fs::path stream = LargeStream();
    const int rowY = FirstRowCentre(stream);
    const fs::path out = WorkDir / "extracted";
    const fs::path copies = WorkDir / "copies";
    Empty(out);
    Empty(copies);

    screen.Forget();
    Process program({ TOBRIN_PROGRAM, stream.string() }, out);
    Clock::time_point shown;
    const Window window = program.IsStarted() ? screen.WaitForMap(TobrinTitle(stream).c_str(), shown) : 0;
    int x = 0, y = 0;
    if (rowY < 0 || !window || !screen.ClientOrigin(window, x, y)) {
        state.SkipWithError("tobrin showed no window");
        return;
    }
    // Every row: a click on the first, Shift+End to the last; then the
    // pointer waits over "Extract".
    if (!Xdotool({ "mousemove", "--sync", std::to_string(x + 150), std::to_string(y + rowY), "click", "1" })
        || !Xdotool({ "key", "shift+End" })
        || !Xdotool({ "mousemove", "--sync", std::to_string(x + 50), std::to_string(y + 23) })) {
        state.SkipWithError("xdotool failed");
        return;
    }

    double ours = 0, floor = 0, clicking = 0, writing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(out);
        Empty(copies);
        state.ResumeTiming();
        floor += CopyAttachmentBytes(stream, copies, writing);
        // The button goes down first; its release makes the click. xdotool
        // takes tens of milliseconds to start, and sends the release just
        // before it ends, so the time runs from its end.
        if (!Xdotool({ "mousedown", "1" })) {
            state.SkipWithError("xdotool failed");
            return;
        }
        const Clock::time_point spawned = Clock::now();
        if (!Xdotool({ "mouseup", "1" })) {
            state.SkipWithError("xdotool failed");
            return;
        }
        const Clock::time_point start = Clock::now();
        clicking += Seconds(spawned, start);
        const Clock::time_point deadline = start + std::chrono::seconds(20);
        while (!AllSaved(out)) {
            if (Clock::now() > deadline) {
                state.SkipWithError("Extract did not save all 25 attachments");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double seconds = Seconds(start, Clock::now());
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    // What xdotool took from its start to its end; not in ours_ms.
    if (Report(state, ours, floor)) {
        state.counters["click_ms"] = clicking * 1000 / double(state.iterations());
        state.counters["write_floor_ms"] = writing * 1000 / double(state.iterations());
        state.counters["ratio_to_writing"] = ours / writing;
    }
    fs::remove_all(out);
    fs::remove_all(copies);
}

} // namespace

BENCHMARK(StartOnSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(OpenLargeStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ExtractLargeStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkDir);
    return 0;
}
