// orvane-dialog FILE: shows the dialog that a description file describes
// and waits until it is closed.
//
// Closed through its OK button, the program writes the values of the
// dialog's children to standard output (one "Key value" line each) and
// exits 0; closed any other way (Cancel, the window frame) it exits 1. A
// file that cannot be opened or read as a dialog description gives one line
// on the standard error stream naming the file (and the line where reading
// stopped) and exit code 2. A turn page among the dialog's children ends it
// as its OK and Cancel buttons would: Finish confirms, Cancel does not.

#include "app/icon_data.h"
#include "controls/control_classes.h"
#include "controls/dialog.h"
#include "controls/turn_page.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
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

// Reads the whole file into the dialog; false after printing why not.
bool LoadDialog(CDialog& dialog, const char* path)
{
    CDescFile file;
    std::string reason;
    if (!OpenDescription(file, path, reason)) {
        std::fprintf(stderr, "%s: cannot be opened: %s\n", path, reason.c_str());
        return false;
    }
    ReportError(ErrClear);
    // The description is the dialog's alone: every line must be one it
    // reads, up to the end of the file.
    const int code = dialog.LoadDescription(file);
    if (code == DescEnd)
        return true;
    std::fprintf(stderr, "%s: line %lu: %s\n", path, static_cast<unsigned long>(file.GetPosition()),
        ReadFailure(file, code).c_str());
    return false;
}

// The values document without its "NumLines" header, copied from a
// temporary file (descriptions are written to files only).
bool WriteValues(CDialog& dialog)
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
        written = dialog.Describe(DescWriteValue, out) != DescFailed;
    written = out.Close() && written;

    std::FILE* values = written ? std::fopen(name.c_str(), "r") : nullptr;
    if (values) {
        char line[CDescFile::LineBufferSize];
        bool header = true;
        while (std::fgets(line, sizeof line, values)) {
            if (!header)
                std::fputs(line, stdout);
            // The header is the first line, however long it is.
            if (std::strchr(line, '\n'))
                header = false;
        }
        written = !std::ferror(values);
        std::fclose(values);
    } else {
        written = false;
    }
    unlink(name.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        written = false;
    if (!written) {
        const char* stored = StoredError();
        std::fprintf(
            stderr, "orvane-dialog: cannot write the values: %s\n", stored ? stored : std::strerror(errno));
    }
    return written;
}

int RunDialog(const char* path)
{
    CProgramDialog dialog;
    if (!LoadDialog(dialog, path))
        return ExitBadFile;
    const WindowIcon icon { ProgramIconPixels, ProgramIconSide, ProgramIconSide };
    if (!RegisterWindowClasses(&icon)) {
        const char* stored = StoredError();
        std::fprintf(stderr, "orvane-dialog: no window system: %s\n", stored ? stored : "unknown reason");
        return ExitNotConfirmed;
    }
    if (!dialog.OpenModal(nullptr)) {
        const char* stored = StoredError();
        std::fprintf(
            stderr, "%s: the dialog cannot be opened: %s\n", path, stored ? stored : "unknown reason");
        return ExitNotConfirmed;
    }
    while (dialog.HasWindow())
        PumpMessage();
    if (dialog.GetResult() != 1)
        return ExitNotConfirmed;
    return WriteValues(dialog) ? ExitOk : ExitNotConfirmed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !argv[1][0]) {
        std::fprintf(stderr, "usage: orvane-dialog FILE\n");
        return ExitBadFile;
    }
    RegisterControlClasses();
    const int code = RunDialog(argv[1]);
    ReleaseProgramCursor();
    ShutdownWindowSystem();
    return code;
}
