#pragma once

#include "app/window_layout.h"
#include "controls/dialog.h"
#include "graphics/surface.h"
#include "mail/eml_writer.h"
#include "mail/item_forms.h"
#include "mail/mail_input.h"
#include "tnef/generated_files.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTable;
class CEvent;
class CFileDialog;

// The extractor's whole window: the message's From, To, Date (local time)
// and Subject above a table of the attachments of one TNEF stream (a glyph
// of the row's kind, name and size), then of the files made from the
// message itself (the calendar file of a meeting request). A click on the
// Name or Size header sorts the rows by it (again: the other way round). An attached Outlook item shows,
// saves and opens in the form its users open it in (item_forms.h) under its
// saved name, as tobrin-cli saves it; a damaged one as its stream; the buttons "Extract",
// "Extract As", "Close" and "About", a status bar and the logo. Its layout
// is a description compiled into the program (EmbeddedDescription).
//
// "Extract" saves every selected row's file (the one under the keyboard
// cursor when none is selected) in the current directory by the rules tobrin-cli extract saves by
// (tnef/extraction.h): under the last component of its name, names that
// repeat within one extraction numbered ("a.txt", "a (2).txt") so that
// nothing saved by that extraction is overwritten, each staged first. A
// file that cannot be saved does not stop the others: the status names
// each that failed, and why. "Extract As" asks for each file's path in the
// desktop's file chooser. Both are disabled while the table is empty. A
// row that the stream's damage cut short is greyed and is not saved.
//
// "Message" (Control+M) opens a window with the body as text; "Save
// Message As" (Control+S, there and here) writes the whole message as an
// Internet message (.eml) where the file chooser says.
class ExtractorDialog : public CDialog {
public:
    static constexpr const char* ProductLine = "Tobrin (TNEF Attachment Extractor), v" TOBRIN_VERSION;
    static constexpr int16_t LogoX = 7;
    static constexpr int16_t LogoY = 191;
    static constexpr uint16_t MaxLogoWidth = 86;
    static constexpr uint16_t MaxLogoHeight = 76;
    // The window can be made no smaller than this: the left column of
    // buttons and the logo, a table with its three columns and the status
    // bar all show whole.
    static constexpr int16_t MinimumWidth = 360;
    static constexpr int16_t MinimumHeight = 370;
    // The table's columns.
    static constexpr uint32_t KindColumn = 1;
    static constexpr uint32_t NameColumn = 2;
    static constexpr uint32_t SizeColumn = 3;

    ExtractorDialog();
    ~ExtractorDialog() override;

    // Everything one file gets: Show, then messages until the window is
    // gone. False at once (nothing shown) when the file cannot be opened, is
    // not a TNEF stream, or the window cannot be made; true after the window
    // was shown and closed.
    virtual bool Run(const char* path);
    // Run up to the shown window, without waiting: reads the stream (a
    // damaged one shows what was read before the damage, with an error in
    // the status bar), builds the dialog from its description, opens it
    // modal, loads the logo, sets the status and the table and shows it.
    bool Show(const char* path);

    // Places the controls for the window's size: the header fields and
    // the table widen with it, the table takes the new height, the status
    // bar keeps to the bottom and widens its message field, the buttons
    // and the logo keep their places. In the table the Name column takes
    // the new width; rows, selection, cursor and scroll position stay.
    void LayOut();
    // Background, children, then the logo framed dark sunken; then the whole
    // client area to the window. False without a window.
    bool Draw() override;
    // The window's keys (Control+W closes the window, Control+Q quits,
    // F1 opens the about box; Escape closes it as "Close" does), then the
    // dialog's handling; a released "Extract" or "Extract As" then saves,
    // "Message" shows the message, a click on a header sorts, and a row
    // activated (a double click, Enter) opens; a new window size lays the
    // controls out again.
    CObject* HandleEvent(CEvent& event) override;
    // Control+Q closed the window: the program shows no further file.
    bool IsQuitRequested() const { return QuitRequested; }

    // Field 0 of the status bar takes the message, field 1 the state; both
    // show on the window at once. A reason (the system's word for a failure)
    // shows in the message's tooltip.
    void SetStatus(const char* message, const char* state, const char* reason = nullptr);
    // The table's kind, "Name" and "Size" columns: in stream order the
    // attachments, then the generated files, or sorted as the headers say.
    // "Extract" and "Extract As" are enabled when there is a row.
    void FillTable();
    // Sorts the rows by the column (the Name or Size column; the column
    // sorted already turns round); the selection stays with its files.
    void SortBy(uint32_t column);
    // The message's body as text in a window of its own, until it closes.
    void ShowMessage();
    // Asks for a path and writes the whole message there as .eml; false
    // when nothing was written (the status says why).
    bool SaveMessageAs();
    // The four header fields above the table, as shown.
    std::string GetSummaryText() const;
    // The body the message window shows, or what it says without one.
    std::string MessageWindowText() const;
    // Saves the selected rows' files (and the cursor row's), asking for
    // each path first when `ask` is set.
    void Extract(bool ask);
    // "Extract All" (Control+E, File > Extract All): asks for a folder in
    // the desktop's folder chooser and saves every row's file into it by
    // the rules "Extract" saves by.
    void ExtractAll();
    // File > Open (Control+O): asks for a stream or message in the file
    // chooser and shows it in this window, as a drop does.
    void OpenAnother();
    // Drags the selected rows' files (the cursor row's when none is
    // selected) out of the window, each staged in the private folder as a
    // double click stages it; the status says whether they were dropped.
    void DragRowsOut();
    // The window's title for a file: "NAME - Tobrin".
    static std::string TitleFor(const char* path);
    CTable* FindTable();
    // Saves the row's file into the private folder (made on first use,
    // removed with the dialog) and has the desktop open it with its
    // application; an opener that fails later says so in the status.
    void OpenAttachment(uint32_t row);
    // Shows the stream in the file instead of the one shown, as a start on
    // it would; a file that cannot be read or is not a TNEF stream changes
    // nothing but the status, which says why.
    void ShowDroppedFile(const char* path);
    // A drop of one or more files (the paths, each but the last followed by
    // a zero byte): the first is shown, and the status says when there were
    // more.
    void ShowDroppedFiles(const std::string& paths);
    // The private folder of opened attachments; empty before the first.
    const std::string& GetOpenFolder() const { return OpenFolder; }
    // Why the last stream could not be shown at all, naming it ("`FILE': No
    // such file or directory", "`FILE': not ms-tnef data"); empty when it
    // could.
    const std::string& GetReadFailure() const { return ReadFailure; }

    const TnefAttachmentList& GetAttachments() const { return Attachments; }
    const TnefMessage& GetMessage() const { return Message; }
    // The file row (in stream order, from 1) a table row shows.
    uint32_t FileRowOf(uint32_t tableRow) const;
    const std::vector<GeneratedFile>& GetGeneratedFiles() const { return Generated; }
    bool HasLogoPicture() const { return HasLogo; }
    uint16_t GetLogoWidth() const { return LogoWidth; }
    uint16_t GetLogoHeight() const { return LogoHeight; }

    // The dialog's description text.
    static const char* EmbeddedDescription();

private:
    // Control+W, Control+Q and F1; whether the event was one of them.
    bool HandleWindowKey(const CEvent& event);
    // What one read of a stream gave.
    struct StreamRead {
        // 0 when it read cleanly, 1 when it is damaged after a valid start,
        // -1 when it cannot be used at all (`failure` then says why).
        int result = -1;
        int code = 0; // the reader's result code
        std::string failure;
        TnefAttachmentList attachments;
        std::vector<std::optional<ItemForm>> forms; // one per attachment
        std::vector<GeneratedFile> generated;
        std::vector<std::string> warnings; // what the generated files left out
        uint64_t trailingBytes = 0; // after the end of the stream, not TNEF
        std::string partsNote; // which of a message's TNEF parts is shown
        HoldingMessage heldBy; // the message the stream came in, if any
        TnefMessage message; // the summary and bodies
        MailItem mail; // the headers and bodies of its Internet form
    };
    // One failed save of an extraction: which file, and why.
    struct SaveFailure {
        std::string file;
        std::string reason;
    };

    static std::FILE* OpenStream(
        const char* path, MailInput& input, TnefPartFile& part, std::size_t& more, std::string& failure);
    static void ReadStream(const char* path, StreamRead& read);
    // Makes what was read the dialog's own, in place of what it had.
    void Adopt(StreamRead& read);
    // The status for what was just read: damaged, the product line, or no
    // attachments.
    void ShowReadStatus(int read);
    uint32_t RowCount() const;
    // The kind glyph's name and the size of a file row.
    const char* KindOf(uint32_t row) const;
    uint64_t SizeOf(uint32_t row) const;
    bool IsIncomplete(uint32_t row) const;
    void SortRows();
    void ShowSummary();
    // The row's attachment, or null for a generated file's row.
    const TnefAttachment* AttachmentAt(uint32_t row) const;
    const GeneratedFile* GeneratedAt(uint32_t row) const;
    // The form the row's item is saved in, or null for any other row.
    const ItemForm* FormAt(uint32_t row) const;
    // The name the row's file carries.
    std::string RowName(uint32_t row) const;
    // The bytes of the row's file to save; false with errno set when there
    // are none to save.
    bool RowBytes(uint32_t row, FileBytes& bytes) const;
    void EnableExtractButtons();
    // Runs the change of the table's rows or columns, keeping the selection
    // and the cursor with their files and the first row shown.
    template <typename Change> void KeepingSelection(Change change);
    // Shows the failures of openers started from this window.
    void ShowOpenerFailures();
    bool LoadLayout();
    // Notes the controls' described places, for LayOut.
    void NoteLayout();
    void LoadLogo();
    // The path to save one attachment under; false when the user cancelled
    // or no chooser could run (the status then says so).
    bool AskForPath(const char* name, std::string& path);
    // Runs the chooser over the parent; when it gives no path, the status
    // says why.
    bool RunChooser(CFileDialog& chooser, CScreen* parent, std::string& path);
    // Where an extraction saves: each selected row into the folder, each
    // where the chooser says, or every row into the folder.
    enum class SaveInto { Folder, AskEach, EveryRow };
    void ExtractRows(SaveInto into, int directoryFd);
    // The file name a row is staged under, and its staging into the
    // private folder (made on first use); false with the reason.
    std::string StagedName(uint32_t row) const;
    bool StageRow(uint32_t row, const std::string& name, std::string& reason);
    // Whether the menu item was the one just chosen.
    bool TakeMenuChoice(const char* key);
    // A press on a row, the pointer followed past the window's edge, and
    // the drag out; true when the event was the drag's alone.
    bool FollowRowDrag(CEvent& event);
    // How many attachments this extraction has saved (the hint to select
    // some when none).
    void ShowExtracted(long count);
    // The end of an extraction: the count, or which files failed and why.
    void ShowExtractionEnd(long count, const std::vector<SaveFailure>& failures);

    TnefAttachmentList Attachments;
    TnefMessage Message;
    MailItem MessageMail; // without attachments: Save Message As adds them
    // Table row n shows file row Order[n - 1]; sorted by SortColumn (0: the
    // stream's order).
    std::vector<uint32_t> Order;
    uint32_t SortColumn = 0;
    bool SortDescending = false;
    std::vector<std::optional<ItemForm>> Forms; // one per attachment
    std::vector<GeneratedFile> Generated;
    std::vector<std::string> GeneratedWarnings;
    // While an opener runs, this timer looks for its end.
    uint32_t OpenerTimer = 0;
    // Bytes after the end of the stream read last that are not TNEF.
    uint64_t TrailingBytes = 0;
    // For a message or mbox of several TNEF parts: that the first is shown.
    std::string PartsNote;
    // The message the stream came in: its fields stand in for those the
    // stream lacks.
    HoldingMessage HeldBy;
    // The reader's code for a damaged stream; 0 when it read cleanly.
    int Damage = 0;
    WindowLayout Placement; // how the controls follow the window's size
    uint16_t DescribedMessageWidth = 0; // the status bar's message field
    CSurface Logo;
    uint16_t LogoHeight = MaxLogoHeight;
    uint16_t LogoWidth = MaxLogoWidth;
    bool HasLogo = false;
    bool QuitRequested = false;
    std::string OpenFolder;
    std::string ReadFailure;
    // When the two latest left presses reached the table, to tell a double
    // click from two single clicks on one row.
    uint64_t TablePressAt = 0;
    uint64_t PreviousTablePressAt = 0;
    // A left press on a row that has not been let go.
    bool IsRowDragArmed = false;
    bool HasDraggedRows = false; // that press's rows went out already
    // How far past the window's edge the pointer takes the rows along.
    static constexpr int32_t DragOutDistance = 4;
};
