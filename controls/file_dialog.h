#pragma once

#include "foundation/cstring.h"
#include "object/object.h"
#include "platform/file_chooser.h"

#include <cstdint>

class CScreen;

// The desktop's own dialog for opening or saving a file, wrapped as a
// framework object. It is never placed in a dialog and draws nothing: it
// hands the chooser a title, a proposed name, open or save, and a type list,
// runs it while the framework's windows keep repainting, and answers the
// chosen full path. No overwrite question is asked, and the process's
// current directory is left as it was.
//
// While a chooser is open the program's screens take no input: clicks,
// focus and close requests on any of them are swallowed through the modal
// chain (a windowless guard holds modal input for the run), and the
// keystrokes that arrive meanwhile are dropped, so no handler of the dialog
// underneath can run again.
//
// Two process-wide memories: the folder of the last chosen path, where a
// dialog without its own initial folder starts, and the name of the last
// chosen path, proposed when a dialog has no file name of its own.
class CFileDialog : public CObject {
public:
    // The name buffer of a run holds this many characters and its zero.
    static constexpr uint32_t FileNameCapacity = 8191;
    // Bytes of the type-list text of a run.
    static constexpr uint32_t TypeListSize = 1024;

    CFileDialog();
    ~CFileDialog() override;

    // Draws nothing.
    bool Draw() override;
    // Never reacts: null.
    CObject* HandleEvent(CEvent& event) override;

    // False when the text cannot be stored; the field keeps its old text.
    bool SetTitle(const char* text) { return Title.Set(text); }
    bool SetFileName(const char* text) { return FileName.Set(text); }
    bool SetInitialDir(const char* text) { return InitialDir.Set(text); }
    bool SetFilterName(const char* text) { return FilterName.Set(text); }
    bool AddPattern(const char* pattern) { return Patterns.Append(pattern); }
    // Non-zero: a save dialog; zero: an open dialog.
    void SetSaveMode(uint32_t mode) { SaveMode = mode; }
    // A folder is chosen instead of a file: the dialog starts in the folder
    // FileName names (else InitialDir, else the last chosen folder, else the
    // current directory) and FileName becomes the chosen folder, which the
    // folder memory then holds.
    void SetFolderMode(bool folder) { FolderMode = folder; }
    bool IsFolderMode() const { return FolderMode; }

    const char* GetTitle() const { return Title.GetText(); }
    const char* GetFileName() const { return FileName.GetText(); }
    const char* GetInitialDir() const { return InitialDir.GetText(); }
    const char* GetFilterName() const { return FilterName.GetText(); }
    CStringList& GetPatterns() { return Patterns; }
    uint32_t GetSaveMode() const { return SaveMode; }
    // True while the chooser is open.
    bool IsRunning() const { return Running; }

    // Runs the chooser; true when the user chose a file, whose full path
    // FileName then holds. False when cancelled or failed (FileName keeps
    // the proposed name), and when no chooser program is installed
    // (IsChooserMissing tells that case apart). The parent, when given,
    // must be a screen of the program; every screen is blocked either way.
    bool Run(CScreen* parent);

    // How the last run ended (Cancelled before any run).
    ChooserResult LastResult() const { return Result; }
    bool IsChooserMissing() const { return Result == ChooserResult::NotInstalled; }
    // Why the last run found no chooser or failed, in words ("kdialog is
    // not installed"); empty when it is not known or the run did not fail.
    const char* GetFailureReason() const { return FailureReason.GetText(); }

    // The type-list text built for a run: pairs of display name and
    // ";"-joined patterns, each text ended by a zero byte, the list ended by
    // an empty name. Its length in bytes, the final zero included.
    uint32_t BuildTypeList(char (&list)[TypeListSize]) const;

    // The process-wide memories: the folder and the name of the last chosen
    // path (empty until a file is chosen). Forget empties both.
    static const char* LastFolder();
    static const char* LastName();
    static void ForgetLastChoice();

private:
    // The chooser is attached to the parent's window when there is one.
    void FillRequest(FileChooserRequest& request, CScreen* parent) const;
    void Remember(const char* path);

    CString Title;
    CString InitialDir;
    CString FileName;
    CStringList Patterns;
    CString FilterName;
    bool Running = false;
    uint32_t SaveMode = 0;
    bool FolderMode = false;
    ChooserResult Result = ChooserResult::Cancelled;
    CString FailureReason;
};

// Names the running system, as uname reports it ("Linux", for example);
// "Unknown" when the system cannot be asked.
class COsInfo {
public:
    COsInfo();
    const char* Name() const { return NameText.GetText(); }

private:
    CString NameText;
};
