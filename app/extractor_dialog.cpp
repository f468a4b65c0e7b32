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
#include "window/message_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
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

} // namespace

ExtractorDialog::ExtractorDialog() = default;

// The logo and the attachments go with their members, then the dialog part;
// the attachments opened for the desktop go with their folder.
namespace {

// The longest pause between the presses of a double click, as desktops set it.
constexpr uint64_t DoubleClickMilliseconds = 500;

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
    const int read = ReadAttachments(path, Attachments);
    if (read < 0)
        return false;
    Close();
    ClearObjects();
    if (!LoadLayout())
        return false;
    SetHidden(true);
    if (!OpenModal(nullptr))
        return false;
    LoadLogo();
    ShowReadStatus(read);
    FillTable();
    Draw();
    SetHidden(false);
    return true;
}

void ExtractorDialog::ShowReadStatus(int read)
{
    if (read > 0)
        SetStatus("ms-tnef data is damaged; showing what could be read.", Error);
    else if (TrailingBytes > 0)
        SetStatus(Formatted("%llu bytes after the end of the stream are not TNEF: ignored.",
                      static_cast<unsigned long long>(TrailingBytes))
                      .c_str(),
            Ready);
    else if (Attachments.Count() > 0)
        SetStatus(ProductLine, Ready);
    else
        SetStatus("No attachments found in ms-tnef data.", Ready);
}

void ExtractorDialog::ShowDroppedFile(const char* path)
{
    // Tried on a list of its own first: a file that is no TNEF stream
    // leaves what is shown alone.
    TnefAttachmentList trial;
    if (ReadAttachments(path, trial) < 0) {
        SetStatus(Formatted("`%s' is not ms-tnef data.", path).c_str(), Error);
        return;
    }
    while (TnefAttachment* old = Attachments.First())
        Attachments.Delete(old);
    ShowReadStatus(ReadAttachments(path, Attachments));
    FillTable();
    Draw();
}

int ExtractorDialog::ReadAttachments(const char* path, TnefAttachmentList& list)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    TnefReader reader;
    // Saves copy the bytes from the file, which stays open with the list.
    reader.SetDataLeftInFile(true);
    const int result = reader.Read(file, list);
    std::fclose(file);
    TrailingBytes = reader.TrailingBytes();
    if (result == TnefOk)
        return 0;
    // A stream that began as TNEF and broke later still shows what came
    // before the damage; a file that is no TNEF stream shows nothing.
    if (result >= TnefTooLong && result <= TnefNoAttachment)
        return 1;
    return -1;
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
    for (TnefAttachment* attachment = Attachments.First(); attachment;
         attachment = Attachments.Next(attachment)) {
        names.Append(attachment->Name());
        sizes.Append(Formatted("%ld", long(attachment->Size())).c_str());
    }
    table->ClearColumns();
    table->AddColumn("Name", 210, names);
    table->AddColumn("Size", 80, sizes);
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
        const std::string path(reinterpret_cast<const char*>(event.GetIpcData()), event.GetIpcLength());
        ShowDroppedFile(path.c_str());
        return nullptr;
    }
    CObject* taker = CDialog::HandleEvent(event);
    CTable* table = ObjectAs<CTable>(taker);
    if (table && table == FindTable() && event.IsMouseDown(ButtonLeft)) {
        PreviousTablePressAt = TablePressAt;
        TablePressAt = CurrentMilliseconds();
    }
    // The table takes a second press near the first as a double click however
    // late it comes; opening a file wants the two presses close in time.
    if (table && table == FindTable() && table->GetLastAction() == CTable::RowActivated
        && event.Device == DeviceMouse && TablePressAt - PreviousTablePressAt <= DoubleClickMilliseconds) {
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

void ExtractorDialog::Extract(bool ask)
{
    CTable* table = FindTable();
    if (!table)
        return;
    RunFileNames runNames;
    long count = 0;
    for (uint32_t row = 1; row <= table->GetRowCount(); ++row) {
        // The row under the keyboard cursor is taken, selected or not.
        if (!table->IsRowSelected(row) && row != table->GetCurrentRow())
            continue;
        const TnefAttachment* attachment = Attachments.At(row);
        if (!attachment)
            break;
        // The name from the file, reduced so that it cannot lead elsewhere.
        std::string name = SaveNameOf(attachment->Name());
        if (ask) {
            std::string chosen;
            if (!AskForPath(name.c_str(), chosen) || !HasWindow())
                return;
            name = chosen;
        } else if (!name.empty()) {
            // Never over a file this extraction has just written.
            name = runNames.Claim(name);
        }
        SetStatus(Formatted("Saving attachment `%s'", name.c_str()).c_str(), "Saving");
        if (!attachment->SaveTo(name.c_str())) {
            const int error = errno;
            SetStatus(
                Formatted("Error saving attachment `%s'", name.c_str()).c_str(), Error, std::strerror(error));
            return;
        }
        ++count;
        // The save is done: while the next chooser is open the status says
        // so, instead of claiming a save that is not happening.
        if (ask)
            ShowExtracted(count);
    }
    ShowExtracted(count);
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
    const TnefAttachment* attachment = Attachments.At(row);
    if (row == 0 || !attachment)
        return;
    std::string name = SaveNameOf(attachment->Name());
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    SetStatus(Formatted("Opening `%s'", name.c_str()).c_str(), Ready);
    std::string reason;
    if (OpenFolder.empty() && !MakePrivateFolder(OpenFolder, reason)) {
        SetStatus(Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, reason.c_str());
        return;
    }
    const int folder = ::open(OpenFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool written = folder >= 0 && WritePrivateFile(folder, name.c_str(), attachment->Bytes());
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
    if (chooser.IsChooserMissing())
        SetStatus("No file chooser found (install zenity).", Error);
    else
        SetStatus(ProductLine, Ready);
    return false;
}
