#include "app/extractor_dialog.h"

#include "app/logo_data.h"
#include "controls/file_dialog.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "graphics/bevel.h"
#include "graphics/image.h"
#include "platform/desktop_open.h"
#include "tnef/attachment_files.h"
#include "tnef/extraction.h"
#include "window/message_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TOBRIN_DOC_DIR
#define TOBRIN_DOC_DIR "/usr/local/share/doc/tobrin"
#endif

namespace {

// The window, its buttons, table and status bar, and the about box nested
// in the "About" button. The about box's lines 3, 5 and 9 name who made the
// program and where to read more: the installed documentation.
const char Layout[] = "X 100\n"
                      "Y 50\n"
                      "Width 400\n"
                      "Height 300\n"
                      "DlgTitle Tobrin v" TOBRIN_VERSION "\n"
                      "DlgCancel Cancel\n"
                      "DlgObjects\n"
                      "  CObject Button\n"
                      "    X 10\n    Y 10\n    Width 80\n    Height 26\n"
                      "    Title Extract\n    Outline 5\n    Key Extract\n"
                      "  CObject Button\n"
                      "    X 10\n    Y 45\n    Width 80\n    Height 26\n"
                      "    Title Extract As\n    Outline 5\n    Key ExtractAs\n"
                      "  CObject Button\n"
                      "    X 10\n    Y 80\n    Width 80\n    Height 26\n"
                      "    Title Close\n    Outline 5\n    Key Cancel\n"
                      "  CObject ButtonDlg\n"
                      "    X 10\n    Y 155\n    Width 80\n    Height 26\n"
                      "    Title About\n    Outline 5\n    Key About\n"
                      "    DlgBtnDialog\n"
                      "      X 210\n      Y 210\n      Width 300\n      Height 230\n"
                      "      DlgTitle About Tobrin v" TOBRIN_VERSION "\n"
                      "      DlgOK AboutOkay\n"
                      "      DlgObjects\n"
                      "        CObject TextBlock\n"
                      "          X 10\n          Y 10\n          Width 280\n          Height 170\n"
                      "          Outline 0\n"
                      "          TextLines\n"
                      "          0 Tobrin v" TOBRIN_VERSION "\n"
                      "          1 TNEF Attachment Extractor\n"
                      "          2 \n"
                      "          3  by the Tobrin developers \n"
                      "          4 \n"
                      "          5 Visit " TOBRIN_DOC_DIR "\n"
                      "          6 for more information about Tobrin.\n"
                      "          7 \n"
                      "          8 Let Tobrin know what you think!\n"
                      "          9 E-mail him at no address: see the documentation \n"
                      "        CObject Button\n"
                      "          X 110\n          Y 194\n          Width 80\n          Height 26\n"
                      "          Title Okay\n          Outline 5\n          Key AboutOkay\n"
                      "      EndObjectList\n"
                      "  CObject Table\n"
                      "    X 100\n    Y 10\n    Width 290\n    Height 257\n"
                      "    Outline 6\n    Key Table\n    TableSelMode 1\n    TableScrollW 16\n"
                      "  CObject StatusBar\n"
                      "    X 0\n    Y 276\n    Width 400\n    Height 24\n"
                      "    Outline 5\n"
                      "    StatFields\n    0 1\n    1 2\n"
                      "    StatWidths\n    0 320\n    1 70\n"
                      "    Key StatusBar\n"
                      "EndObjectList\n";

constexpr const char* Ready = "Ready";
constexpr const char* Error = "Error";

// A status text of any length: names (and chosen paths) are arguments,
// never part of the format.
__attribute__((format(printf, 1, 2))) std::string Formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// The item's form, made while its stream is held; a damaged item has none.
std::optional<ItemForm> FormOf(const TnefAttachment& attachment, std::vector<std::string>& warnings)
{
    if (!attachment.IsItem() || !attachment.IsComplete())
        return std::nullopt;
    return MakeItemForm(attachment, ICalendarKeep::Text, warnings);
}

FileBytes FormBytes(const ItemForm& form)
{
    return HeldBytes(reinterpret_cast<const uint8_t*>(form.bytes.data()), uint32_t(form.bytes.size()));
}

} // namespace

ExtractorDialog::ExtractorDialog() = default;

// The logo and the attachments go with their members, then the dialog part;
// the attachments opened for the desktop go with their folder.
namespace {

// The longest pause between the presses of a double click, as desktops set it.
constexpr uint64_t DoubleClickMilliseconds = 500;
// How often the end of a started opener is looked for.
constexpr uint32_t OpenerPollMilliseconds = 200;

} // namespace

ExtractorDialog::~ExtractorDialog() { RemovePrivateFolder(OpenFolder); }

const char* ExtractorDialog::EmbeddedDescription() { return Layout; }

bool ExtractorDialog::Run(const char* path)
{
    if (!Show(path))
        return false;
    while (HasWindow())
        PumpMessage();
    return true;
}

bool ExtractorDialog::Show(const char* path)
{
    StreamRead read;
    ReadStream(path, read);
    ReadFailure = read.failure;
    if (read.result < 0)
        return false;
    Adopt(read);
    Close();
    ClearObjects();
    if (!LoadLayout())
        return false;
    SetHidden(true);
    if (!OpenModal(nullptr))
        return false;
    LoadLogo();
    ShowReadStatus(read.result);
    FillTable();
    Draw();
    SetHidden(false);
    return true;
}

void ExtractorDialog::ShowReadStatus(int read)
{
    // What the generated files had to leave out shows in the tooltip.
    std::string leftOut;
    for (const std::string& warning : GeneratedWarnings)
        leftOut += (leftOut.empty() ? "" : "; ") + warning;
    const char* reason = leftOut.empty() ? nullptr : leftOut.c_str();
    if (read > 0)
        SetStatus("ms-tnef data is damaged; showing what could be read.", Error, reason);
    else if (TrailingBytes > 0)
        SetStatus(Formatted("%llu bytes after the end of the stream are not TNEF: ignored.",
                      static_cast<unsigned long long>(TrailingBytes))
                      .c_str(),
            Ready, reason);
    else if (RowCount() > 0)
        SetStatus(ProductLine, Ready, reason);
    else
        SetStatus("No attachments found in ms-tnef data.", Ready, reason);
}

void ExtractorDialog::ShowDroppedFiles(const std::string& paths)
{
    const std::size_t firstEnd = paths.find('\0');
    const std::string first = paths.substr(0, firstEnd);
    const std::size_t count = 1 + std::size_t(std::count(paths.begin(), paths.end(), '\0'));
    ShowDroppedFile(first.c_str());
    if (count < 2)
        return;
    // One stream is shown at a time: the status says which of the files.
    auto* bar = ObjectAs<CStatusBar>(FindByKey("StatusBar"));
    const std::string message = bar ? bar->GetFieldText(0) : "";
    const std::string state = bar ? bar->GetFieldText(1) : Ready;
    const std::string reason = bar ? bar->GetFieldReason(0) : "";
    SetStatus(Formatted("%s (the first of %zu files dropped)", message.c_str(), count).c_str(), state.c_str(),
        reason.empty() ? nullptr : reason.c_str());
}

void ExtractorDialog::ShowDroppedFile(const char* path)
{
    // The tooltip of what was shown goes with it.
    HideTooltip();
    // Read on its own first: a file that cannot be shown leaves what is
    // shown alone.
    StreamRead read;
    ReadStream(path, read);
    if (read.result < 0) {
        SetStatus(read.failure.c_str(), Error);
        return;
    }
    Adopt(read);
    ShowReadStatus(read.result);
    FillTable();
    Draw();
}

void ExtractorDialog::ReadStream(const char* path, StreamRead& read)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        read.failure = Formatted("`%s': %s", path, std::strerror(errno));
        return;
    }
    TnefReader reader;
    // Saves copy the bytes from the file, which stays open with the list.
    reader.SetDataLeftInFile(true);
    GeneratedFiles made;
    made.Collect(reader);
    const int result = reader.Read(file, read.attachments);
    struct stat status;
    const uint64_t streamSize = ::fstat(fileno(file), &status) == 0 ? uint64_t(status.st_size) : 0;
    std::fclose(file);
    read.trailingBytes = reader.TrailingBytes();
    // A stream that began as TNEF and broke later still shows what came
    // before the damage; a file that is no TNEF stream shows nothing.
    if (result == TnefOk || (result >= TnefTooLong && result <= TnefNoAttachment)) {
        read.result = result == TnefOk ? 0 : 1;
        for (const TnefAttachment* a = read.attachments.First(); a; a = read.attachments.Next(a))
            read.forms.push_back(FormOf(*a, read.warnings));
        read.generated = made.Make(streamSize, read.warnings);
        return;
    }
    // A file that could not be read (a folder, say) says so, not that it is
    // no TNEF stream.
    if (reader.ReadError() != 0)
        read.failure = Formatted("`%s': %s", path, std::strerror(reader.ReadError()));
    else
        read.failure = Formatted("`%s': not ms-tnef data", path);
}

void ExtractorDialog::Adopt(StreamRead& read)
{
    while (TnefAttachment* old = Attachments.First())
        Attachments.Delete(old);
    while (TnefAttachment* taken = read.attachments.First()) {
        read.attachments.Remove(taken);
        Attachments.Append(taken);
    }
    Forms = std::move(read.forms);
    Generated = std::move(read.generated);
    GeneratedWarnings = std::move(read.warnings);
    TrailingBytes = read.trailingBytes;
}

uint32_t ExtractorDialog::RowCount() const { return Attachments.Count() + uint32_t(Generated.size()); }

const TnefAttachment* ExtractorDialog::AttachmentAt(uint32_t row) const
{
    return row >= 1 && row <= Attachments.Count() ? Attachments.At(row) : nullptr;
}

const GeneratedFile* ExtractorDialog::GeneratedAt(uint32_t row) const
{
    const uint32_t attachments = Attachments.Count();
    return row > attachments && row <= RowCount() ? &Generated[row - attachments - 1] : nullptr;
}

const ItemForm* ExtractorDialog::FormAt(uint32_t row) const
{
    return AttachmentAt(row) && row <= Forms.size() && Forms[row - 1] ? &*Forms[row - 1] : nullptr;
}

std::string ExtractorDialog::RowName(uint32_t row) const
{
    if (const ItemForm* form = FormAt(row))
        return NameWithExtension(AttachmentAt(row)->Name(), form->extension);
    if (const TnefAttachment* attachment = AttachmentAt(row))
        return attachment->Name();
    if (const GeneratedFile* generated = GeneratedAt(row))
        return generated->name;
    return {};
}

bool ExtractorDialog::RowBytes(uint32_t row, FileBytes& bytes) const
{
    if (const ItemForm* form = FormAt(row)) {
        bytes = FormBytes(*form);
        return true;
    }
    if (const TnefAttachment* attachment = AttachmentAt(row))
        return SavableBytes(*attachment, bytes);
    if (const GeneratedFile* generated = GeneratedAt(row)) {
        bytes = GeneratedBytes(*generated);
        return true;
    }
    errno = ENOENT;
    return false;
}

bool ExtractorDialog::LoadLayout()
{
    CDescFile file;
    if (!file.OpenText(Layout, true))
        return false;
    const int code = LoadDescription(file);
    file.Close();
    return code != DescFailed;
}

void ExtractorDialog::LoadLogo()
{
    CImage image;
    HasLogo = false;
    if (!image.ReadFromMemory(LogoGif, LogoGifSize))
        return;
    HasLogo = Logo.LoadImage(image);
    LogoWidth = std::min<uint16_t>(Logo.GetWidth(), MaxLogoWidth);
    LogoHeight = std::min<uint16_t>(Logo.GetHeight(), MaxLogoHeight);
}

void ExtractorDialog::SetStatus(const char* message, const char* state, const char* reason)
{
    auto* bar = ObjectAs<CStatusBar>(FindByKey("StatusBar"));
    if (!bar)
        return;
    bar->SetFieldText(0, message);
    bar->SetFieldText(1, state);
    if (reason)
        bar->SetFieldReason(0, reason);
    // Shown now, even in the middle of a long save that pumps no messages.
    Refresh();
    FlushAll();
}

void ExtractorDialog::FillTable()
{
    CTable* table = FindTable();
    if (!table)
        return;
    CStringList names;
    CStringList sizes;
    for (uint32_t row = 1; row <= Attachments.Count(); ++row) {
        const ItemForm* form = FormAt(row);
        names.Append(RowName(row).c_str());
        sizes.Append(
            Formatted("%llu", static_cast<unsigned long long>(form ? form->size : AttachmentAt(row)->Size()))
                .c_str());
    }
    for (const GeneratedFile& generated : Generated) {
        names.Append(generated.name.c_str());
        sizes.Append(Formatted("%zu", generated.bytes.size()).c_str());
    }
    table->ClearColumns();
    table->AddColumn("Name", 210, names);
    table->AddColumn("Size", 80, sizes);
    EnableExtractButtons();
}

void ExtractorDialog::EnableExtractButtons()
{
    bool focusLost = false;
    for (const char* key : { "Extract", "ExtractAs" }) {
        auto* button = ObjectAs<CButton>(FindByKey(key));
        if (!button)
            continue;
        focusLost = focusLost || (button->GetHasFocus() && RowCount() == 0);
        button->SetEnabled(RowCount() > 0);
    }
    // The keyboard keeps a control to work on.
    if (focusLost)
        Objects.FocusFirst();
}

CTable* ExtractorDialog::FindTable() { return ObjectAs<CTable>(FindByKey("Table")); }

bool ExtractorDialog::Draw()
{
    if (!HasWindow())
        return false;
    NeedsRedraw = false;
    DrawBackground();
    Objects.DrawAll();
    if (HasLogo) {
        Offscreen().Blit(Logo, 0, 0, LogoX, LogoY, LogoWidth, LogoHeight);
        if (CurrentBevel)
            CurrentBevel->DrawDarkSunken(Offscreen(), LogoX, LogoY, LogoWidth, LogoHeight);
    }
    FlushAll();
    return true;
}

CObject* ExtractorDialog::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceWindow && event.Type == WindowFileDropped) {
        ShowDroppedFiles(
            std::string(reinterpret_cast<const char*>(event.GetIpcData()), event.GetIpcLength()));
        return nullptr;
    }
    if (event.Device == DeviceTimer && OpenerTimer != 0 && event.ID == OpenerTimer) {
        ShowOpenerFailures();
        return nullptr;
    }
    if (HandleWindowKey(event))
        return nullptr;
    CObject* taker = CDialog::HandleEvent(event);
    CTable* table = ObjectAs<CTable>(taker);
    if (table && table == FindTable() && event.IsMouseDown(ButtonLeft)) {
        PreviousTablePressAt = TablePressAt;
        TablePressAt = CurrentMilliseconds();
    }
    // The table takes a second press near the first as a double click however
    // late it comes; opening a file wants the two presses close in time.
    const bool quickSecondPress
        = event.Device == DeviceMouse && TablePressAt - PreviousTablePressAt <= DoubleClickMilliseconds;
    if (table && table == FindTable() && table->GetLastAction() == CTable::RowActivated
        && (quickSecondPress || event.Device == DeviceKeyboard)) {
        OpenAttachment(table->GetCurrentRow());
        return taker;
    }
    auto* button = ObjectAs<CButton>(taker);
    if (button && button->GetLastAction() == CButton::ActionReleased) {
        if (button->KeyIs("Extract"))
            Extract(false);
        else if (button->KeyIs("ExtractAs"))
            Extract(true);
    }
    return taker;
}

bool ExtractorDialog::HandleWindowKey(const CEvent& event)
{
    if (event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return false;
    const bool control = (event.Modifier & ModifierAnyControl) != 0;
    if (event.IsCharacter() && control
        && (event.Key == ControlCharacter('W') || event.Key == ControlCharacter('Q'))) {
        QuitRequested = event.Key == ControlCharacter('Q');
        Close();
        return true;
    }
    if (!event.IsCharacter() && event.Key == KeyF1) {
        if (auto* about = ObjectAs<CButtonDlg>(FindByKey("About")))
            about->RunNested();
        return true;
    }
    return false;
}

void ExtractorDialog::Extract(bool ask)
{
    CTable* table = FindTable();
    if (!table)
        return;
    // Into the current directory, one run of names and staged files for
    // the whole extraction; a chosen path is written on its own.
    std::optional<DirectorySaver> saver;
    if (!ask)
        saver.emplace(AT_FDCWD);
    long count = 0;
    std::vector<SaveFailure> failures;
    // The selected rows; without any, the row under the keyboard cursor
    // (a Control+click may leave the cursor on a row it deselected).
    const bool anySelected = table->GetNthSelectedRow(1) != 0;
    for (uint32_t row = 1; row <= table->GetRowCount(); ++row) {
        if (anySelected ? !table->IsRowSelected(row) : row != table->GetCurrentRow())
            continue;
        if (row > RowCount())
            break;
        // The name from the file, reduced so that it cannot lead elsewhere.
        std::string name = SaveNameOf(RowName(row).c_str());
        if (ask) {
            std::string chosen;
            if (!AskForPath(name.c_str(), chosen) || !HasWindow()) {
                // The chooser's own status stands unless saves failed before.
                if (failures.empty() || !HasWindow())
                    return;
                break;
            }
            name = chosen;
        } else if (name.empty()) {
            failures.push_back(SaveFailure { Formatted("in row %u", row), "it has no usable name" });
            continue;
        } else {
            // Never over a file this extraction has just written.
            name = saver->Claim(name);
        }
        SetStatus(Formatted("Saving attachment `%s'", name.c_str()).c_str(), "Saving");
        FileBytes bytes;
        const bool saved = RowBytes(row, bytes)
            && (saver ? saver->Save(name, bytes) : WriteRegularFile(AT_FDCWD, name.c_str(), bytes));
        if (!saved) {
            failures.push_back(SaveFailure { "`" + name + "'", WriteFailureText(errno) });
            continue;
        }
        ++count;
        // The save is done: while the next chooser is open the status says
        // so, instead of claiming a save that is not happening.
        if (ask)
            ShowExtracted(count);
    }
    ShowExtractionEnd(count, failures);
}

void ExtractorDialog::ShowExtractionEnd(long count, const std::vector<SaveFailure>& failures)
{
    if (failures.empty()) {
        ShowExtracted(count);
        return;
    }
    std::string message = failures.size() == 1 ? "Error saving attachment " + failures[0].file
                                               : Formatted("Error saving %zu attachments", failures.size());
    if (count == 1)
        message += failures.size() == 1 ? "; 1 other extracted." : "; 1 extracted.";
    else if (count > 1)
        message += Formatted(failures.size() == 1 ? "; %ld others extracted." : "; %ld extracted.", count);
    // The tooltip names each failure and its reason.
    std::string reasons = failures.size() == 1 ? failures[0].reason : std::string();
    for (std::size_t i = 0; failures.size() > 1 && i < failures.size(); ++i)
        reasons += (i ? "; " : "") + failures[i].file + ": " + failures[i].reason;
    SetStatus(message.c_str(), Error, reasons.c_str());
}

void ExtractorDialog::ShowExtracted(long count)
{
    if (count == 0)
        SetStatus("Select the attachment(s) to extract, then hit `Extract'.", Ready);
    else if (count == 1)
        SetStatus("Extracted 1 attachment.", Ready);
    else
        SetStatus(Formatted("Extracted %ld attachments.", count).c_str(), Ready);
}

void ExtractorDialog::OpenAttachment(uint32_t row)
{
    const TnefAttachment* attachment = AttachmentAt(row);
    const GeneratedFile* generated = GeneratedAt(row);
    if (!attachment && !generated)
        return;
    std::string name = SaveNameOf(RowName(row).c_str());
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    SetStatus(Formatted("Opening `%s'", name.c_str()).c_str(), Ready);
    std::string reason;
    if (OpenFolder.empty() && !MakePrivateFolder(OpenFolder, reason)) {
        SetStatus(Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, reason.c_str());
        return;
    }
    const int folder = ::open(OpenFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ItemForm* form = FormAt(row);
    const FileBytes bytes = form ? FormBytes(*form)
        : attachment             ? attachment->Bytes()
                                 : GeneratedBytes(*generated);
    const bool written = folder >= 0 && WritePrivateFile(folder, name.c_str(), bytes);
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (!written) {
        SetStatus(
            Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, std::strerror(error));
        return;
    }
    if (!OpenWithDesktop(OpenFolder + "/" + name, reason)) {
        SetStatus(Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, reason.c_str());
        return;
    }
    SetStatus(Formatted("Opening `%s'", name.c_str()).c_str(), Ready);
    // The opener ends by itself; its failure shows when it does.
    if (OpenerTimer == 0)
        OpenerTimer = AllocateTimerId();
    StartTimer(OpenerPollMilliseconds, OpenerTimer);
}

void ExtractorDialog::ShowOpenerFailures()
{
    for (const OpenerFailure& failure : CollectOpenerFailures()) {
        const std::string name = failure.path.substr(failure.path.rfind('/') + 1);
        SetStatus(
            Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, failure.reason.c_str());
    }
    if (!AnyOpenerRunning())
        StopTimer(OpenerTimer);
}

bool ExtractorDialog::AskForPath(const char* name, std::string& path)
{
    CFileDialog chooser;
    chooser.SetSaveMode(1);
    chooser.SetFileName(name);
    chooser.SetTitle(Formatted("Extract `%s' As", name).c_str());
    // Every screen of the program takes no input while the chooser is open,
    // so nothing of this dialog runs again meanwhile; the chooser stays
    // above this window.
    if (chooser.Run(this)) {
        path = chooser.GetFileName();
        return true;
    }
    // A chooser that could not run says which and why.
    const std::string why = chooser.GetFailureReason();
    if (chooser.IsChooserMissing() && why.empty())
        SetStatus("No file chooser found (install zenity).", Error);
    else if (chooser.IsChooserMissing())
        SetStatus(Formatted("No file chooser: %s.", why.c_str()).c_str(), Error, why.c_str());
    else if (chooser.LastResult() == ChooserResult::Failed)
        SetStatus(why.empty() ? "The file chooser failed."
                              : Formatted("The file chooser failed: %s.", why.c_str()).c_str(),
            Error, why.empty() ? nullptr : why.c_str());
    else
        SetStatus(ProductLine, Ready);
    return false;
}
