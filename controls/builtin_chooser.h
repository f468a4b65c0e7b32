#pragma once

#include "controls/dialog.h"
#include "platform/file_chooser.h"
#include "platform/folder_entries.h"

#include <string>
#include <vector>

// The file chooser made of the framework's own controls, for desktops with
// neither a portal nor a chooser program.
//
// ChooserFolder is what it shows and how typed names are read: one folder's
// rows (".." first, then the folders, then the files that match the type
// list, each sorted by name; hidden entries only while the typed name starts
// with "."), and what a name typed into the name field means.
class ChooserFolder {
public:
    // What a typed name comes to: a folder to go into, a file to answer,
    // or nothing (Refusal() then says why).
    enum class Outcome { EnterFolder, Choose, Refused };

    // Shows the folder (made absolute and tidied): true when it was read;
    // false when it could not be, the rows then empty but for "..", and
    // Reason() telling why.
    bool Enter(const std::string& folder);
    // Enters the folder above (nothing at "/").
    bool GoUp();
    // Reads the current folder again.
    bool Reload() { return Enter(Folder); }

    // Patterns of the type list ("*.dat"), matched without regard to case;
    // none, or "*", shows every file.
    void SetPatterns(const std::vector<std::string>& patterns);
    // Hidden entries show while `typedName` starts with ".".
    void FollowTypedName(const std::string& typedName);
    // Only folders are shown (a folder is being chosen).
    void SetFoldersOnly(bool only);

    const std::string& GetFolder() const { return Folder; }
    const std::vector<FolderEntry>& GetRows() const { return Rows; }
    // Why the folder could not be read; empty when it was.
    const std::string& Reason() const { return Why; }
    // Why the last typed name was refused.
    const std::string& Refusal() const { return WhyRefused; }

    // What the name typed into the name field means in save or open mode:
    // a name (or a path, absolute or from the current folder) that names a
    // folder is entered; otherwise it is chosen when, in save mode, its
    // folder exists, and in open mode, it is an existing file. `path`
    // receives the tidied absolute path of either.
    Outcome Resolve(const std::string& typedName, bool save, std::string& path);
    // The same when a folder is chosen: no name chooses the current folder,
    // a name that names a folder is entered, anything else is refused.
    Outcome ResolveFolder(const std::string& typedName, std::string& path);

    // The absolute form of the path, "." and ".." steps and doubled
    // slashes taken out, with no slash at the end (but for "/").
    static std::string TidyPath(const std::string& path, const std::string& base);

private:
    bool Matches(const std::string& name) const;
    void BuildRows();

    std::string Folder = "/";
    std::vector<FolderEntry> Entries;
    std::vector<FolderEntry> Rows;
    std::vector<std::string> Patterns;
    bool ShowHidden = false;
    bool FoldersOnly = false;
    std::string Why;
    std::string WhyRefused;
};

class CButton;
class CDropBox;
class CField;
class CListBox;
class CTextBlock;

// The chooser's modal dialog: the folder's path, its rows in a list box, a
// name field, the type list in a drop box, a line for what went wrong, and
// OK and Cancel. A double click or Enter on a folder row enters it (".."
// goes up); a file row puts its name into the name field (Enter or a double
// click chooses it). Enter in the name field or OK reads the typed name: a
// folder is entered, a file chosen (in save mode an existing one is
// replaced without a question; in open mode only existing files are
// chosen), anything else is refused with the reason shown. Choosing a
// folder, it shows folders only and starts with no name: OK (or Enter) with
// no name chooses the folder shown, a typed folder's name enters it.
class CBuiltinChooser : public CDialog {
public:
    CBuiltinChooser();
    ~CBuiltinChooser() override;

    CObject* HandleEvent(CEvent& event) override;

    // The window's own Open stays callable beside the one for a request.
    using CDialog::Open;
    // Opens the dialog over the parent (or none) for the request, in the
    // folder of its proposed path with its last component as the name.
    // Does not wait. False when it cannot be opened.
    bool Open(const FileChooserRequest& request, const std::string& absolutePath, CScreen* parent);
    // Opens it and pumps messages until it is closed: Chosen with the path,
    // Cancelled, or Failed when it cannot be opened.
    static ChooserResult Run(const FileChooserRequest& request, const std::string& absolutePath,
        CScreen* parent, std::string& chosen);

    // The path chosen; empty until a file is.
    const std::string& GetChosen() const { return Chosen; }
    ChooserFolder& GetFolder() { return Folder; }

private:
    bool FindParts();
    void ShowFolder();
    void ShowReason(const std::string& reason);
    void ActivateRow(uint32_t row);
    void TakeTypedName();
    void ChooseType();

    ChooserFolder Folder;
    bool Save = false;
    bool ChoosesFolder = false;
    std::string Chosen;
    std::vector<std::vector<std::string>> TypePatterns;
    std::vector<std::string> RowTexts;
    std::vector<const char*> RowPointers;
    CTextBlock* FolderLine = nullptr; // the parts are children of the dialog
    CListBox* Rows = nullptr;
    CField* Name = nullptr;
    CDropBox* Types = nullptr;
    CTextBlock* ReasonLine = nullptr;
    CButton* Ok = nullptr;
};
