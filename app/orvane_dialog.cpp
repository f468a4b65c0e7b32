// orvane-dialog [--record FILE | --replay FILE [--fast]] DESCRIPTION: shows
// the dialog that a description file describes and waits until it is
// closed. orvane-dialog --format DESCRIPTION writes the description back as
// the framework writes it.
//
// Closed through its OK button, the program writes the values of the
// dialog's children to standard output (one "Key value" line each) and
// exits 0; closed any other way (Cancel, the window frame) it exits 1. A
// file that cannot be opened or read as a dialog description gives one line
// on the standard error stream naming the file (and the line where reading
// stopped) and exit code 2. A turn page among the dialog's children ends it
// as its OK and Cancel buttons would: Finish confirms, Cancel does not.
//
// --record writes every input event of the session into a new file when
// the program ends; --replay takes the input from such a file instead of
// the window system (and needs no display), ending with exit code 2 when
// the recording does not fit the dialog: a screen it names never opened,
// or it ended while the dialog was still open. A lost display (the X
// server gone) ends it at once with exit code 1.

#include "app/icon_data.h"
#include "controls/control_classes.h"
#include "controls/dialog.h"
#include "controls/turn_page.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "object/registry.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
#include "window/recorder.h"
#include "window/replay.h"
#include "window/screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitNotConfirmed = 1;
constexpr int ExitBadFile = 2;

constexpr const char* Usage = "usage: orvane-dialog [--record FILE | --replay FILE [--fast]] DESCRIPTION\n"
                              "       orvane-dialog --format DESCRIPTION\n";

constexpr const char* Help = "Shows the dialog that the DESCRIPTION file describes. Closed with its OK\n"
                             "button, it prints one \"Key value\" line per control and exits 0; closed\n"
                             "otherwise it exits 1. A file that cannot be read exits 2.\n"
                             "\n"
                             "  --record FILE   record the session's input events into FILE, made new\n"
                             "                  (an existing file or symbolic link is refused). The\n"
                             "                  recording holds everything typed into the dialog,\n"
                             "                  passwords included, in the clear.\n"
                             "  --replay FILE   take the input from a recording instead of the keyboard\n"
                             "                  and pointer, keeping its pauses; needs no display\n"
                             "  --fast          with --replay: without the pauses\n"
                             "  --format        write the description to standard output as the\n"
                             "                  framework writes it, and show nothing\n"
                             "  --help          show this text\n";

struct Options {
    const char* description = nullptr;
    const char* recordFile = nullptr;
    const char* replayFile = nullptr;
    bool isFast = false;
    bool isFormat = false;
    bool isHelp = false;
};

bool IsOption(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// Options first, then exactly one description ("--" ends the options).
bool ParseOptions(int argc, char** argv, Options& options)
{
    int at = 1;
    for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; ++at) {
        const char* argument = argv[at];
        if (IsOption(argument, "--")) {
            ++at;
            break;
        }
        if (IsOption(argument, "--help")) {
            options.isHelp = true;
        } else if (IsOption(argument, "--fast")) {
            options.isFast = true;
        } else if (IsOption(argument, "--format")) {
            options.isFormat = true;
        } else if (IsOption(argument, "--record") && at + 1 < argc && !options.recordFile) {
            options.recordFile = argv[++at];
        } else if (IsOption(argument, "--replay") && at + 1 < argc && !options.replayFile) {
            options.replayFile = argv[++at];
        } else {
            return false;
        }
    }
    if (options.isHelp)
        return true;
    if (at + 1 != argc || !argv[at][0])
        return false;
    options.description = argv[at];
    if (options.isFormat)
        return !options.recordFile && !options.replayFile && !options.isFast;
    if (options.recordFile && (options.replayFile || !options.recordFile[0]))
        return false;
    if (options.replayFile && !options.replayFile[0])
        return false;
    return !options.isFast || options.replayFile;
}

const char* StoredError()
{
    const char* text = ReportError(ErrGet);
    return text && *text ? text : nullptr;
}

// A dialog that an assistant's turn page may end: Finish closes it with the
// result of OK, Cancel with the result of its Cancel button.
class CProgramDialog : public CDialog {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        const Watch watch(this);
        CObject* taker = CDialog::HandleEvent(event);
        if (watch.IsGone() || !HasWindow())
            return taker;
        for (CObject* child = Objects.GetFirst(); child; child = child->GetNext()) {
            CTurnPage* turn = ObjectAs<CTurnPage>(child);
            const uint32_t action = turn ? turn->GetLastAction() : CTurnPage::ActionNone;
            if (action == CTurnPage::ActionFinish || action == CTurnPage::ActionCancel) {
                Close();
                Result = action == CTurnPage::ActionFinish ? 1 : 0;
                return turn;
            }
        }
        return taker;
    }
};

// Opens the file for reading as a description; false with the reason.
bool OpenDescription(CDescFile& file, const char* path, std::string& reason)
{
    struct stat status;
    if (stat(path, &status) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (!file.OpenFile(path, true)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Why reading stopped on the current line.
std::string ReadFailure(const CDescFile& file, int code)
{
    const std::string keyword(file.GetKeyword(), file.GetKeywordLength());
    if (code == DescDone)
        return "unknown keyword `" + keyword + "'";
    if (const char* stored = StoredError())
        return stored;
    if (keyword == "CObject")
        return std::string("unknown object type `") + file.GetValue() + "'";
    return "cannot read `" + keyword + "'";
}

// Opens the file and reads all of it through `read`; false after printing
// why not. Every line must be one the reader takes, up to the end.
template <class Reader> bool LoadWholeFile(const char* path, Reader read)
{
    CDescFile file;
    std::string reason;
    if (!OpenDescription(file, path, reason)) {
        std::fprintf(stderr, "%s: cannot be opened: %s\n", path, reason.c_str());
        return false;
    }
    ReportError(ErrClear);
    const int code = read(file);
    if (code == DescEnd)
        return true;
    std::fprintf(stderr, "%s: line %lu: %s\n", path, static_cast<unsigned long>(file.GetPosition()),
        ReadFailure(file, code).c_str());
    return false;
}

// The description is the dialog's alone.
bool LoadDialog(CDialog& dialog, const char* path)
{
    return LoadWholeFile(path, [&](CDescFile& file) { return dialog.LoadDescription(file); });
}

// Writes a document through `write` into a temporary file (descriptions
// are written to files only) and copies it to standard output, without its
// "NumLines" header unless it is asked for; false after printing why not.
template <class Writer> bool WriteToOutput(Writer write, bool withHeader, const char* what)
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/orvane-dialog-XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        std::fprintf(stderr, "orvane-dialog: cannot make a temporary file: %s\n", std::strerror(errno));
        return false;
    }
    close(descriptor);

    CDescFile out;
    bool written = out.OpenFile(name.c_str(), false);
    if (written)
        written = write(out) != DescFailed;
    written = out.Close() && written;

    std::FILE* document = written ? std::fopen(name.c_str(), "r") : nullptr;
    if (document) {
        char line[CDescFile::LineBufferSize];
        bool header = !withHeader;
        while (std::fgets(line, sizeof line, document)) {
            if (!header)
                std::fputs(line, stdout);
            // The header is the first line, however long it is.
            if (std::strchr(line, '\n'))
                header = false;
        }
        written = !std::ferror(document);
        std::fclose(document);
    } else {
        written = false;
    }
    unlink(name.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        written = false;
    if (!written) {
        const char* stored = StoredError();
        std::fprintf(
            stderr, "orvane-dialog: cannot write the %s: %s\n", what, stored ? stored : std::strerror(errno));
    }
    return written;
}

// The values document without its "NumLines" header.
bool WriteValues(CDialog& dialog)
{
    return WriteToOutput(
        [&](CDescFile& out) { return dialog.Describe(DescWriteValue, out); }, false, "values");
}

// ---- Recording and replaying ----

// Makes the recording file; false after printing why not.
bool StartRecording(const char* path)
{
    if (ClassRegistry().Recorder().SetRecordFile(path))
        return true;
    const int reason = errno;
    struct stat status;
    const bool isLink = lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
    if (reason == EEXIST || reason == ELOOP) {
        std::fprintf(stderr, "%s: cannot record: %s; a recording is only written to a new file\n", path,
            isLink ? "it is a symbolic link" : "the file exists");
    } else {
        std::fprintf(stderr, "%s: cannot record: %s\n", path, std::strerror(reason));
    }
    return false;
}

// Writes the recording now, so that a failure can be told.
bool FinishRecording()
{
    CRecorder& recorder = ClassRegistry().Recorder();
    if (!recorder.IsRecording())
        return true;
    const std::string path = recorder.GetRecordFile();
    ReportError(ErrClear);
    if (recorder.WriteRecording())
        return true;
    const char* stored = StoredError();
    std::fprintf(stderr, "%s: the recording cannot be written: %s\n", path.c_str(),
        stored ? stored : "unknown reason");
    return false;
}

// A lost display ends the program as Cancel would (exit 1), saying so, with
// the recording written.
void EndWithoutDisplay()
{
    std::fputs("orvane-dialog: the display was lost\n", stderr);
    FinishRecording();
}

// Reads the whole recording; false after printing why not.
bool LoadRecording(CRecorder& recording, const char* path)
{
    return LoadWholeFile(path, [&](CDescFile& file) { return recording.Read(file); });
}

// After a replay: false after printing why the recording did not fit.
bool ReplayFitted(const CEventReplay& replay, const char* path)
{
    if (const CDiskEvent* missing = replay.GetMissingScreen()) {
        std::fprintf(stderr, "%s: line %lu: no screen titled `%s' is open\n", path,
            static_cast<unsigned long>(missing->Line), missing->Screen.GetText());
        return false;
    }
    if (replay.HasClosedScreens()) {
        std::fprintf(stderr, "%s: the recording ended before the dialog was closed\n", path);
        return false;
    }
    return true;
}

// ---- Formatting ----

int FormatDescription(const char* path)
{
    CDialog dialog;
    if (!LoadDialog(dialog, path))
        return ExitBadFile;
    ReportError(ErrClear);
    return WriteToOutput([&](CDescFile& out) { return dialog.Describe(DescWrite, out); }, true, "description")
        ? ExitOk
        : ExitBadFile;
}

// ---- Running ----

int RunDialog(const Options& options)
{
    const char* path = options.description;
    CProgramDialog dialog;
    if (!LoadDialog(dialog, path))
        return ExitBadFile;
    CEventReplay replay;
    if (options.replayFile) {
        if (!LoadRecording(replay.Recording(), options.replayFile))
            return ExitBadFile;
        AllowRunWithoutDisplay();
    }
    const WindowIcon icon { ProgramIconPixels, ProgramIconSide, ProgramIconSide };
    if (!RegisterWindowClasses(&icon)) {
        const char* stored = StoredError();
        std::fprintf(stderr, "orvane-dialog: no window system: %s\n", stored ? stored : "unknown reason");
        return ExitNotConfirmed;
    }
    // Made once there are windows to record, and refused before any shows.
    if (options.recordFile && !StartRecording(options.recordFile))
        return ExitBadFile;
    if (!dialog.OpenModal(nullptr)) {
        const char* stored = StoredError();
        std::fprintf(
            stderr, "%s: the dialog cannot be opened: %s\n", path, stored ? stored : "unknown reason");
        return ExitNotConfirmed;
    }
    if (options.replayFile)
        replay.Start(options.isFast ? CEventReplay::Pace::Fast : CEventReplay::Pace::Recorded);
    while (dialog.HasWindow())
        PumpMessage();
    replay.Stop();
    if (options.replayFile && !ReplayFitted(replay, options.replayFile))
        return ExitBadFile;
    if (dialog.GetResult() != 1)
        return ExitNotConfirmed;
    return WriteValues(dialog) ? ExitOk : ExitNotConfirmed;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return ExitBadFile;
    }
    if (options.isHelp) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return ExitOk;
    }
    RegisterControlClasses();
    if (options.isFormat)
        return FormatDescription(options.description);
    SetDisplayLostAction(EndWithoutDisplay);
    int code = RunDialog(options);
    ReleaseProgramCursor();
    ShutdownWindowSystem();
    if (!FinishRecording())
        code = ExitBadFile;
    return code;
}
