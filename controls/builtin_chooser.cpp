/*
 * Lets the user pick a file or folder in a modal dialog built from a text layout, with no help
 * from a desktop's own chooser. ChooserFolder holds the state behind it: the folder's entries as
 * read, the filters, and the sorted rows made from them; it also decides whether a typed name
 * means entering a folder, choosing a path or refusing. CBuiltinChooser turns events into calls on
 * it and then copies folder, rows and reason into the controls with ShowFolder. Run opens the
 * dialog and pumps messages until its window is gone, and a non-empty Chosen is what tells a
 * choice from a cancel.
 */
#include "controls/builtin_chooser.h"

#include "controls/button.h"
#include "controls/drop_box.h"
#include "controls/field.h"
#include "controls/list_box.h"
#include "controls/text_block.h"
#include "describe/desc_file.h"
#include "window/event_codes.h"
#include "window/message_loop.h"

#include <algorithm>
#include <cctype>
#include <fnmatch.h>
#include <unistd.h>

namespace {

// Names in the order people look them up: letters without regard to case,
// then the bytes, so that the order is total.
bool NameBefore(const std::string& a, const std::string& b)
{
    // Takes unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold in UTF-8 names.
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    const bool more = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    // Neither less nor more means equal but for case, and then the bytes decide: "README" comes
    // before "readme". Without the !more test "B" and "a" would each come before the other, since
    // 'B' is the smaller byte, and std::sort needs a consistent order.
    return less || (!more && a < b);
}

std::string CurrentFolder()
{
    // A working directory that does not fit in these bytes makes getcwd fail, and the root is used
    // instead.
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size()))
        return "/";
    // Cuts at the terminator getcwd wrote; otherwise the string would keep its padding of null
    // bytes.
    folder.resize(folder.find('\0'));
    return folder;
}

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a"; "/a" gives "/", as the slash at 0 is itself the parent.
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

// Works on the text alone, so ".." after a symbolic link leads to the folder named before it, not
// to the parent of the link's target. "../x" with base "/a/b" becomes "/a/b/../x", whose steps
// reduce to a and x, giving "/a/x". The result has no trailing slash unless it is the root, which
// FolderOf and the comparisons with "/" rely on.
std::string ChooserFolder::TidyPath(const std::string& path, const std::string& base)
{
    const std::string whole = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> steps;
    std::size_t start = 0;
    // The <= allows one last pass at the very end of the text, as after a trailing slash; it
    // yields an empty step, which is dropped.
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string step = whole.substr(start, end - start);
        if (step == "..") {
            // A ".." at the root has nothing to remove and stays at the root.
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string tidy;
    for (const std::string& step : steps)
        tidy += "/" + step;
    return tidy.empty() ? "/" : tidy;
}

// Folder changes even when the read fails, so the dialog then shows the folder that could not be
// read, with Why holding the reason. A relative folder is taken from the process's working
// directory, not from the folder shown before.
bool ChooserFolder::Enter(const std::string& folder)
{
    Folder = TidyPath(folder, CurrentFolder());
    Why.clear();
    const bool read = ReadFolderEntries(Folder, Entries, Why);
    BuildRows();
    return read;
}

bool ChooserFolder::GoUp()
{
    // False means either that this is already the root or that the parent could not be read.
    if (Folder == "/")
        return false;
    return Enter(FolderOf(Folder));
}

// An empty list means that every file matches. One "*" therefore empties it whatever else was
// given: {"*.pdf", "*"} ends with no patterns.
void ChooserFolder::SetPatterns(const std::vector<std::string>& patterns)
{
    Patterns.clear();
    for (const std::string& pattern : patterns) {
        if (pattern == "*") {
            Patterns.clear();
            break;
        }
        if (!pattern.empty())
            Patterns.push_back(pattern);
    }
    BuildRows();
}

// Hidden entries are listed while the typed name starts with a dot. Going from ".b" to ".ba"
// changes nothing and returns early; a change of state rebuilds the rows from the stored entries
// without reading the disk.
void ChooserFolder::FollowTypedName(const std::string& typedName)
{
    const bool show = !typedName.empty() && typedName[0] == '.';
    if (show == ShowHidden)
        return;
    ShowHidden = show;
    BuildRows();
}

void ChooserFolder::SetFoldersOnly(bool only)
{
    if (only == FoldersOnly)
        return;
    FoldersOnly = only;
    BuildRows();
}

bool ChooserFolder::Matches(const std::string& name) const
{
    if (Patterns.empty())
        return true;
    return std::any_of(Patterns.begin(), Patterns.end(), [&](const std::string& pattern) {
        // Case is folded, so "*.PDF" also finds "scan.pdf". Without FNM_PERIOD a "*" matches a
        // leading dot too; hiding such names is left to BuildRows.
        return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}

// Must run after any change to Entries, Patterns, ShowHidden or FoldersOnly, as Rows is derived
// from them. The patterns are applied to files alone, so folders stay reachable under any filter.
void ChooserFolder::BuildRows()
{
    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
    for (const FolderEntry& entry : Entries) {
        if (!ShowHidden && entry.name[0] == '.')
            continue;
        if (entry.isFolder)
            folders.push_back(entry);
        else if (!FoldersOnly && Matches(entry.name))
            files.push_back(entry);
    }
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    Rows.clear();
    if (Folder != "/")
        Rows.push_back({ "..", true });
    Rows.insert(Rows.end(), folders.begin(), folders.end());
    Rows.insert(Rows.end(), files.begin(), files.end());
}

// An existing folder is entered even when saving, so a folder is never returned as the file. path
// is filled in before the checks and means something only with EnterFolder or Choose.
ChooserFolder::Outcome ChooserFolder::Resolve(const std::string& typedName, bool save, std::string& path)
{
    if (typedName.empty()) {
        WhyRefused = "Type a file name.";
        return Outcome::Refused;
    }
    path = TidyPath(typedName, Folder);
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Folder)
        return Outcome::EnterFolder;
    // TidyPath has dropped the trailing slash, so the typed text is tested: "new/" would otherwise
    // be saved as a file called "new".
    if (typedName.back() == '/') {
        WhyRefused = "No such folder.";
        return Outcome::Refused;
    }
    // Saving asks only that the parent folder exists; the file may be new or already there.
    // "new/a.txt" is refused while "new" is missing. Opening needs the file itself.
    if (save ? KindOfPath(FolderOf(path)) == PathKind::Folder : kind == PathKind::File)
        return Outcome::Choose;
    WhyRefused = save ? "No such folder." : "No such file.";
    return Outcome::Refused;
}

// An empty name chooses the folder being shown, while a typed one is only entered. Typing "docs"
// thus takes two steps: the first enters it and clears the name, the second chooses it.
ChooserFolder::Outcome ChooserFolder::ResolveFolder(const std::string& typedName, std::string& path)
{
    if (typedName.empty()) {
        path = Folder;
        return Outcome::Choose;
    }
    path = TidyPath(typedName, Folder);
    if (KindOfPath(path) == PathKind::Folder)
        return Outcome::EnterFolder;
    WhyRefused = "No such folder.";
    return Outcome::Refused;
}

namespace {

// The dialog's parts. The texts that change (folder, rows, name, types,
// reason) are set once it is loaded.
const char ChooserLayout[]
    = "X 120\nY 80\nWidth 440\nHeight 344\n"
      "DlgCancel ChooserCancel\n"
      "DlgObjects\n"
      "  CObject TextBlock\n"
      "    X 10\n    Y 8\n    Width 420\n    Height 20\n    Outline 0\n    Key ChooserFolder\n"
      "  CObject ListBox\n"
      "    X 10\n    Y 32\n    Width 420\n    Height 200\n    Outline 6\n"
      "    Key ChooserRows\n    ListScrollW 16\n"
      "  CObject TextBlock\n"
      "    X 10\n    Y 246\n    Width 60\n    Height 20\n    Outline 0\n"
      "    TextLines\n    0 Name\n"
      "  CObject Field\n"
      "    X 75\n    Y 244\n    Width 355\n    Height 22\n    Outline 6\n    Key ChooserName\n"
      "  CObject TextBlock\n"
      "    X 10\n    Y 276\n    Width 60\n    Height 20\n    Outline 0\n"
      "    TextLines\n    0 Type\n"
      "  CObject DropBox\n"
      "    X 75\n    Y 274\n    Width 355\n    Height 22\n    Outline 6\n    Key ChooserTypes\n"
      "  CObject TextBlock\n"
      "    X 10\n    Y 312\n    Width 240\n    Height 20\n    Outline 0\n    Key ChooserReason\n"
      "  CObject Button\n"
      "    X 260\n    Y 308\n    Width 80\n    Height 26\n"
      "    Title OK\n    Outline 5\n    Key ChooserOK\n"
      "  CObject Button\n"
      "    X 350\n    Y 308\n    Width 80\n    Height 26\n"
      "    Title Cancel\n    Outline 5\n    Key ChooserCancel\n"
      "EndObjectList\n";

constexpr const char* AllFiles = "All files";
constexpr const char* FoldersType = "Folders";

// "Images" with "*.png" and "*.jpg" gives "Images (*.png *.jpg)".
std::string TypeText(const std::string& name, const std::vector<std::string>& patterns)
{
    std::string text = name + " (";
    for (std::size_t i = 0; i < patterns.size(); ++i)
        text += (i ? " " : "") + patterns[i];
    return text + ")";
}

} // namespace

CBuiltinChooser::CBuiltinChooser() = default;
CBuiltinChooser::~CBuiltinChooser() = default;

// The keys must match those in ChooserLayout. A missing key or a control of another type gives
// null, and Open then fails before any handler can use the pointer.
bool CBuiltinChooser::FindParts()
{
    FolderLine = dynamic_cast<CTextBlock*>(FindByKey("ChooserFolder"));
    Rows = dynamic_cast<CListBox*>(FindByKey("ChooserRows"));
    Name = dynamic_cast<CField*>(FindByKey("ChooserName"));
    Types = dynamic_cast<CDropBox*>(FindByKey("ChooserTypes"));
    ReasonLine = dynamic_cast<CTextBlock*>(FindByKey("ChooserReason"));
    Ok = dynamic_cast<CButton*>(FindByKey("ChooserOK"));
    return FolderLine && Rows && Name && Types && ReasonLine && Ok;
}

bool CBuiltinChooser::Open(
    const FileChooserRequest& request, const std::string& absolutePath, CScreen* parent)
{
    ClearObjects();
    CDescFile file;
    if (!file.OpenText(ChooserLayout, true))
        return false;
    const int code = LoadDescription(file);
    file.Close();
    if (code == DescFailed || !FindParts())
        return false;
    SetTitle(request.title.c_str());
    Save = request.save;
    ChoosesFolder = request.folder;
    // Run takes an empty Chosen to mean that the dialog was cancelled.
    Chosen.clear();

    // The type list's entry, then every file; only folders when choosing one.
    TypePatterns.clear();
    CStringList types;
    Folder.SetFoldersOnly(ChoosesFolder);
    if (!request.patterns.empty() && !ChoosesFolder) {
        TypePatterns.push_back(request.patterns);
        types.Append(
            TypeText(request.filterName.empty() ? "Filter" : request.filterName, request.patterns).c_str());
    }
    // The empty list accepts every file. Entries here and in types are added in step, so item n of
    // the drop box has its patterns at n - 1, and this one ensures that front() below has
    // something to return.
    TypePatterns.push_back({});
    types.Append(ChoosesFolder ? FoldersType : AllFiles);
    Types->SetItems(this, Types->GetX(), Types->GetY(), Types->GetWidth(), Types->GetHeight(), types);
    Folder.SetPatterns(TypePatterns.front());

    // "/home/a/scan.pdf" splits into "/home/a" and "scan.pdf"; "/scan.pdf" gives "/" and
    // "scan.pdf".
    const std::size_t slash = absolutePath.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : absolutePath.substr(0, slash);
    Name->SetText(slash == std::string::npos ? absolutePath.c_str() : absolutePath.c_str() + slash + 1);
    // A folder chooser starts in the proposed folder, with no name typed.
    if (ChoosesFolder) {
        folder = absolutePath;
        Name->SetText("");
    }
    // Set before the folder is read, so that a proposed name such as ".profile" has the hidden
    // files in the first rows shown.
    Folder.FollowTypedName(Name->GetText());
    // A failed read does not fail Open: the dialog still appears with the reason, and the user can
    // move to another folder.
    const bool read = Folder.Enter(folder);
    if (!OpenModal(parent))
        return false;
    ShowFolder();
    if (!read)
        ShowReason("Cannot read this folder: " + Folder.Reason());
    // Typing replaces the proposed name.
    Objects.UnfocusAll();
    Name->Focus(FocusTake);
    Name->StartSelection(0);
    Name->UpdateSelection(Name->GetLength());
    Draw();
    return true;
}

// Returns only once the window is gone. Failed means the dialog could not be opened, and chosen is
// written only when the result is Chosen.
ChooserResult CBuiltinChooser::Run(
    const FileChooserRequest& request, const std::string& absolutePath, CScreen* parent, std::string& chosen)
{
    CBuiltinChooser dialog;
    if (!dialog.Open(request, absolutePath, parent))
        return ChooserResult::Failed;
    while (dialog.HasWindow())
        PumpMessage();
    if (dialog.Chosen.empty())
        return ChooserResult::Cancelled;
    chosen = dialog.Chosen;
    return ChooserResult::Chosen;
}

void CBuiltinChooser::ShowFolder()
{
    FolderLine->SetText(Folder.GetFolder().c_str());
    RowTexts.clear();
    // The slash marks folders for the reader only; ActivateRow goes by the entry, not by this
    // text.
    for (const FolderEntry& entry : Folder.GetRows())
        RowTexts.push_back(entry.isFolder && entry.name != ".." ? entry.name + "/" : entry.name);
    // The pointers are collected only after RowTexts is complete, because a growing vector moves
    // its strings and can invalidate their c_str(). Both vectors are members, so the pointers
    // outlive this call and hold until the next ShowFolder.
    RowPointers.clear();
    for (const std::string& text : RowTexts)
        RowPointers.push_back(text.c_str());
    Rows->SetExternalItems(RowPointers.data(), uint32_t(RowPointers.size()));
    // An empty reason clears the line, which also removes an earlier refusal.
    ShowReason(Folder.Reason().empty() ? std::string() : "Cannot read this folder: " + Folder.Reason());
    Invalidate();
}

void CBuiltinChooser::ShowReason(const std::string& reason)
{
    ReasonLine->SetText(reason.c_str());
    ReasonLine->Invalidate();
}

void CBuiltinChooser::ActivateRow(uint32_t row)
{
    // Rows count from 1, with 0 for no row, so row 1 is element 0.
    if (row == 0 || row > Folder.GetRows().size())
        return;
    // Copied, so that it does not depend on the rows that GoUp and Enter rebuild.
    const FolderEntry entry = Folder.GetRows()[row - 1];
    if (!entry.isFolder) {
        Name->SetText(entry.name.c_str());
        // An activated file takes the same path as a typed name, so the rules for opening and
        // saving apply to it too.
        TakeTypedName();
        return;
    }
    if (entry.name == "..")
        Folder.GoUp();
    else
        Folder.Enter(Folder.GetFolder() + (Folder.GetFolder() == "/" ? "" : "/") + entry.name);
    ShowFolder();
}

void CBuiltinChooser::TakeTypedName()
{
    std::string path;
    const ChooserFolder::Outcome outcome = ChoosesFolder ? Folder.ResolveFolder(Name->GetText(), path)
                                                         : Folder.Resolve(Name->GetText(), Save, path);
    switch (outcome) {
    case ChooserFolder::Outcome::EnterFolder:
        Folder.Enter(path);
        // The name was used up by entering the folder. Clearing it also hides dot entries again,
        // which may rebuild the rows and so has to come before ShowFolder.
        Name->SetText("");
        Folder.FollowTypedName("");
        ShowFolder();
        break;
    case ChooserFolder::Outcome::Choose:
        // Stored before Close, since Run reads it as soon as the window is gone.
        Chosen = path;
        Result = 1;
        Close();
        break;
    case ChooserFolder::Outcome::Refused:
        ShowReason(Folder.Refusal());
        break;
    }
}

void CBuiltinChooser::ChooseType()
{
    const uint32_t current = Types->GetCurrent();
    if (current == 0 || current > TypePatterns.size())
        return;
    Folder.SetPatterns(TypePatterns[current - 1]);
    ShowFolder();
}

CObject* CBuiltinChooser::HandleEvent(CEvent& event)
{
    // Enter in the name field reads the name there; the field keeps the
    // focus (it would move it on).
    if (Name && Name->GetHasFocus() && event.Device == DeviceKeyboard && event.Key == KeyEnter) {
        // Claimed before the test for a press, so the release of Enter is swallowed here as well
        // and does not take the name a second time.
        event.Claimed = true;
        if (!event.IsKeyDown(KeyEnter))
            return Name;
        TakeTypedName();
        // Accepting the name closes the window, and then there is nothing left to redraw.
        if (HasWindow()) {
            // A refused name is selected, so that typing replaces it.
            Name->StartSelection(0);
            Name->UpdateSelection(Name->GetLength());
            Name->Invalidate();
            if (Refresh())
                FlushAll();
        }
        return Name;
    }
    // The base class reports which control took the event, not whether its value changed, so the
    // earlier values are kept for comparison.
    const uint32_t typeBefore = Types ? Types->GetCurrent() : 0;
    const std::string nameBefore = Name ? Name->GetText() : "";
    CObject* taker = CDialog::HandleEvent(event);
    // The event may have closed the dialog, as Cancel does; the controls are then left alone.
    if (!HasWindow())
        return taker;
    if (taker == Rows) {
        if (Rows->GetLastAction() == CListBox::ActionActivated) {
            ActivateRow(Rows->GetSelectedItem());
        } else if (Rows->GetLastAction() == CListBox::ActionChosen) {
            // Choosing a file row only fills in its name. Choosing a folder row leaves the typed
            // name as it is; activating it is what enters the folder.
            const uint32_t row = Rows->GetSelectedItem();
            if (row > 0 && row <= Folder.GetRows().size() && !Folder.GetRows()[row - 1].isFolder)
                Name->SetText(Folder.GetRows()[row - 1].name.c_str());
        }
    } else if (taker == Name && nameBefore != Name->GetText()) {
        Folder.FollowTypedName(Name->GetText());
        ShowFolder();
    } else if (taker == Ok && Ok->GetLastAction() == CButton::ActionReleased) {
        TakeTypedName();
    } else if (taker == Types && Types->GetCurrent() != typeBefore) {
        ChooseType();
    }
    // Tested again because activating a file or pressing OK can have closed the window just above.
    if (HasWindow() && Refresh())
        FlushAll();
    return taker;
}
