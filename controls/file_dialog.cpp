#include "controls/file_dialog.h"

#include "controls/builtin_chooser.h"
#include "foundation/utf8.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "window/message_loop.h"
#include "window/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two memories of every file dialog of the process.
CString& LastFolderMemory()
{
    static CString folder;
    return folder;
}

CString& LastNameMemory()
{
    static CString name;
    return name;
}

// Holds modal input while a chooser is open. It has no window, so the
// window procedure hands it every click, focus and close request meant for
// the program's screens, and it drops them.
class CChooserGuard : public CScreen {
public:
    CObject* HandleEvent(CEvent&) override { return nullptr; }
};

// Puts the guard at the head of the modal chain for its own lifetime and
// gives modality back to the screen that had it.
class ModalBlock {
public:
    ModalBlock()
        : Previous(ModalScreen())
        , PreviousWatch(Previous)
    {
        SetModalScreen(&Guard);
    }
    ~ModalBlock()
    {
        if (ModalScreen() != &Guard)
            return;
        // A screen closed meanwhile cannot hold modal input any more.
        bool usable = !PreviousWatch.IsGone() && Previous->HasWindow();
        SetModalScreen(usable ? Previous : nullptr);
    }
    ModalBlock(const ModalBlock&) = delete;
    ModalBlock& operator=(const ModalBlock&) = delete;

private:
    CChooserGuard Guard;
    CScreen* Previous;
    CScreen::Watch PreviousWatch;
};

bool IsNotKeyboardMessage(uint32_t message)
{
    return message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR && message != WM_SYSKEYDOWN
        && message != WM_SYSKEYUP;
}

// Called by the chooser every few milliseconds: dispatches what is pending
// (paints, timers, the clicks the guard swallows) and drops keystrokes,
// which would otherwise reach the focused screen underneath.
void PumpFrameworkWindows(void*)
{
    if (CountScreens() == 0)
        return;
    constexpr uint32_t MostPerCall = 64;
    PumpWaitingMessages(IsNotKeyboardMessage, MostPerCall);
}

// Cuts the text to at most `limit` bytes without splitting a character.
std::string CutText(const char* text, uint32_t limit)
{
    std::size_t length = std::strlen(text);
    return std::string(text, Utf8Boundary(text, length, limit));
}

void SplitPatterns(const char* joined, std::vector<std::string>& patterns)
{
    const char* start = joined;
    for (;;) {
        const char* end = std::strchr(start, ';');
        std::size_t length = end ? std::size_t(end - start) : std::strlen(start);
        if (length > 0)
            patterns.emplace_back(start, length);
        if (!end)
            return;
        start = end + 1;
    }
}

// The framework's chooser is in the order, and no test answers instead.
bool OffersBuiltinChooser()
{
    if (IsFileChooserOverridden())
        return false;
    const std::vector<ChooserKind> order = ChooserOrder();
    return std::find(order.begin(), order.end(), ChooserKind::Builtin) != order.end();
}

} // namespace

CFileDialog::CFileDialog() = default;

CFileDialog::~CFileDialog() = default;

bool CFileDialog::Draw() { return true; }

CObject* CFileDialog::HandleEvent(CEvent&) { return nullptr; }

uint32_t CFileDialog::BuildTypeList(char (&list)[TypeListSize]) const
{
    std::string joined;
    for (uint32_t i = 0; i < Patterns.GetCount(); ++i) {
        if (i > 0)
            joined += ';';
        joined += Patterns.GetAt(i);
    }
    int written = FilterName.GetLength() > 0
        ? std::snprintf(list, TypeListSize, "%s@%s@@@", FilterName.GetText(), joined.c_str())
        : std::snprintf(list, TypeListSize, "Filter@%s@@", joined.c_str());
    uint32_t length = written < 0 ? 0 : std::min<uint32_t>(uint32_t(written), TypeListSize - 1);
    for (uint32_t i = 0; i < length; ++i) {
        if (list[i] == '@')
            list[i] = '\0';
    }
    list[length] = '\0';
    return length + 1;
}

void CFileDialog::FillRequest(FileChooserRequest& request, CScreen* parent) const
{
    request.title = Title.GetText();
    if (parent && parent->HasWindow())
        request.parentWindow = NativeWindowId(parent->Handle());
    request.save = SaveMode != 0;
    request.folder = FolderMode;
    if (FolderMode) {
        const char* start = FileName.GetLength() > 0 ? FileName.GetText()
            : InitialDir.GetLength() > 0             ? InitialDir.GetText()
                                                     : LastFolder();
        request.proposedName = CutText(start, FileNameCapacity);
        return;
    }

    // The chooser takes the first pair of the type list.
    char list[TypeListSize];
    uint32_t size = BuildTypeList(list);
    std::size_t nameLength = strnlen(list, size);
    request.filterName.assign(list, nameLength);
    if (nameLength + 1 < size)
        SplitPatterns(list + nameLength + 1, request.patterns);

    const char* proposed = FileName.GetLength() > 0 ? FileName.GetText() : LastName();
    std::string name = CutText(proposed, FileNameCapacity);
    const char* folder = InitialDir.GetLength() > 0 ? InitialDir.GetText() : LastFolder();
    if (folder[0] != '\0' && (name.empty() || name[0] != '/')) {
        std::string prefix = folder;
        if (prefix.back() != '/')
            prefix += '/';
        name = prefix + name;
    }
    request.proposedName = name;
}

bool CFileDialog::Run(CScreen* parent)
{
    FileChooserRequest request;
    FillRequest(request, parent);
    std::string chosen;
    std::string why;
    Running = true;
    {
        ModalBlock block;
        Result = RunFileChooser(request, chosen, PumpFrameworkWindows, nullptr, &why);
    }
    // Without a desktop chooser, the framework's own (a modal dialog of its
    // own, so outside the guard).
    if (Result == ChooserResult::NotInstalled && OffersBuiltinChooser()) {
        why.clear();
        Result = CBuiltinChooser::Run(request, ProposedAbsolutePath(request.proposedName), parent, chosen);
    }
    Running = false;
    // Like an owned dialog closing, the chooser hands activation back.
    if (parent && parent->HasWindow())
        BringWindowToFront(parent->Handle());
    FailureReason.Set(
        Result == ChooserResult::Failed || Result == ChooserResult::NotInstalled ? why.c_str() : "");
    if (Result != ChooserResult::Chosen)
        return false;
    // A path longer than the name buffer is a failure of the dialog.
    if (chosen.empty() || chosen.size() > FileNameCapacity || !FileName.Set(chosen.c_str())) {
        Result = ChooserResult::Failed;
        FailureReason.Set(chosen.empty() ? "the chooser gave no path" : "the chosen path is too long");
        return false;
    }
    Remember(chosen.c_str());
    return true;
}

void CFileDialog::Remember(const char* path)
{
    if (FolderMode) {
        LastFolderMemory().Set(path);
        return;
    }
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        LastNameMemory().Set(path);
        return;
    }
    uint32_t folderLength = slash == path ? 1 : uint32_t(slash - path);
    LastFolderMemory().Set(path, folderLength);
    LastNameMemory().Set(slash + 1);
}

const char* CFileDialog::LastFolder() { return LastFolderMemory().GetText(); }

const char* CFileDialog::LastName() { return LastNameMemory().GetText(); }

void CFileDialog::ForgetLastChoice()
{
    LastFolderMemory().Clear();
    LastNameMemory().Clear();
}

COsInfo::COsInfo()
{
    std::string name;
    NameText.Set(GetSystemName(name) ? name.c_str() : "Unknown");
}
