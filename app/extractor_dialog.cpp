#include "app/extractor_dialog.h"

#include "app/logo_data.h"
#include "app/message_text.h"
#include "controls/file_dialog.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "controls/text_block.h"
#include "controls/text_view.h"
#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/utf8.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "mail/item_mail.h"
#include "mail/mail_sink.h"
#include "platform/desktop_open.h"
#include "platform/drag_source.h"
#include "tnef/attachment_files.h"
#include "tnef/extraction.h"
#include "tnef/message_consumers.h"
#include "window/event_codes.h"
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
                      "Width 480\n"
                      "Height 370\n"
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
                      "  CObject Button\n"
                      "    X 10\n    Y 115\n    Width 80\n    Height 26\n"
                      "    Title Message\n    Outline 5\n    Key Message\n"
                      "    Description The message's text (Ctrl+M); Ctrl+S saves the message as .eml\n"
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
                      "  CObject Button\n"
                      "    X 10\n    Y 275\n    Width 80\n    Height 26\n"
                      "    Title Extract All\n    Outline 5\n    Key ExtractAll\n"
                      "    Description Every row into a folder (Ctrl+E)\n"
                      "  CObject MenuButton\n"
                      "    X 10\n    Y 308\n    Width 80\n    Height 26\n"
                      "    Title File\n    Outline 5\n    Key FileMenu\n"
                      "    SubMenu Menu\n"
                      "      X 0\n      Y 26\n"
                      "      MenuItems\n"
                      "      CObject Button\n"
                      "        X 2\n        Y 2\n        Width 160\n        Height 20\n"
                      "        Outline 0\n        Title Open...  Ctrl+O\n        Key MenuOpen\n"
                      "      CObject Button\n"
                      "        X 2\n        Y 22\n        Width 160\n        Height 20\n"
                      "        Outline 0\n        Title Extract All...  Ctrl+E\n        Key MenuExtractAll\n"
                      "      EndObjectList\n"
                      "  CObject TextBlock\n"
                      "    X 100\n    Y 6\n    Width 370\n    Height 68\n"
                      "    Outline 0\n    Key Summary\n    TextJustify 0\n"
                      "  CObject Table\n"
                      "    X 100\n    Y 80\n    Width 370\n    Height 256\n"
                      "    Outline 6\n    Key Table\n    TableSelMode 1\n    TableScrollW 16\n"
                      "  CObject StatusBar\n"
                      "    X 0\n    Y 346\n    Width 480\n    Height 24\n"
                      "    Outline 5\n"
                      "    StatFields\n    0 1\n    1 2\n"
                      "    StatWidths\n    0 400\n    1 80\n"
                      "    Key StatusBar\n"
                      "EndObjectList\n";

// The window the message's body shows in, over the extractor's.
const char MessageLayout[] = "X 130\n"
                             "Y 80\n"
                             "Width 560\n"
                             "Height 420\n"
                             "DlgTitle Message\n"
                             "DlgCancel CloseMessage\n"
                             "DlgObjects\n"
                             "  CObject TextView\n"
                             "    X 10\n    Y 10\n    Width 540\n    Height 362\n"
                             "    Outline 5\n    Key Body\n    ViewScrollW 16\n"
                             "  CObject Button\n"
                             "    X 300\n    Y 384\n    Width 150\n    Height 26\n"
                             "    Title Save Message As\n    Outline 5\n    Key SaveMessage\n"
                             "  CObject Button\n"
                             "    X 460\n    Y 384\n    Width 90\n    Height 26\n"
                             "    Title Close\n    Outline 5\n    Key CloseMessage\n"
                             "EndObjectList\n";

constexpr const char* Ready = "Ready";
constexpr const char* NoTnefPart = "no TNEF part in this message";
constexpr const char* Error = "Error";
constexpr const char* NoBodyText = "The message has no body.";

// The glyphs of the kind column, by the name its cells carry.
constexpr const char* FileKind = "file";
constexpr const char* MailKind = "mail";
constexpr const char* CalendarKind = "calendar";
constexpr const char* ContactKind = "contact";

constexpr int16_t KindWidth = 22;
constexpr int16_t SizeWidth = 80;
// The table's border takes 2 pixels on either side.
constexpr int32_t TableBorders = 4;
constexpr int32_t NarrowestName = 60;

// How the window's controls follow its size; the others (the buttons) and
// the logo stay where they are described.
constexpr WindowLayout::Anchor Anchors[] = {
    { "Summary", WindowLayout::Grows, WindowLayout::Stays },
    { "Table", WindowLayout::Grows, WindowLayout::Grows },
    { "StatusBar", WindowLayout::Grows, WindowLayout::Moves },
};
constexpr uint32_t MessageField = 0;

// The Name column takes what the kind and size columns and the scroll bar
// (room kept for it whether it shows or not) leave of the table.
int16_t NameWidthIn(const CTable& table)
{
    const int32_t room
        = int32_t(table.GetWidth()) - TableBorders - KindWidth - SizeWidth - table.GetScrollBar().GetWidth();
    return int16_t(std::max(room, NarrowestName));
}

constexpr uint8_t AltBits = ModifierAlt | ModifierAltExtended;

// Control and the letter, as the character the letter makes with Control
// (a character message: the keys whose codes it shares, such as Enter for
// Control+M or the right Control key's own press for Control+S, do not count).
bool IsShortcut(const CEvent& event, char letter)
{
    return event.Device == DeviceKeyboard && event.Type == KeyPressed && event.IsCharacter()
        && (event.Modifier & ModifierAnyControl) != 0 && (event.Modifier & AltBits) == 0
        && event.Key == ControlCharacter(uint8_t(letter));
}

// A header text of the message as one line the text block draws as it
// is: no control character (a style code among them) and no character that
// reorders the text around it.
std::string ShownText(const std::string& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = Utf8Decode(text.data(), text.size(), at);
        const std::size_t length = std::max<std::size_t>(c.length, 1);
        if (c.codePoint < 0x20 || c.codePoint == 0x7F)
            out += ' ';
        else if (IsDisplayControl(c.codePoint))
            out += "\xEF\xBF\xBD"; // U+FFFD
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

// Byte counts as people read them: "512 B", "2.0 KB", "1.5 MB".
std::string SizeText(uint64_t bytes)
{
    constexpr double Kilo = 1024.0;
    char text[48];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / Kilo);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (Kilo * Kilo));
    return text;
}

std::string ExactSizeText(uint64_t bytes)
{
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Names compared as people sort them: ASCII letters without case, then
// byte by byte.
bool NameBefore(const std::string& a, const std::string& b)
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

// The glyph of a row's kind, about 12 pixels, centred in the cell, in the
// colour the cell's text would take.
void DrawKindGlyph(CSurface& surface, const char* kind, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t left = x + (w - 12) / 2;
    const int32_t top = y + (h - 10) / 2;
    if (std::strcmp(kind, MailKind) == 0) {
        // An envelope: its outline and the flap's two edges.
        surface.DrawRect(left, top + 1, 12, 8);
        surface.DrawLine(left, top + 1, left + 5, top + 5);
        surface.DrawLine(left + 11, top + 1, left + 6, top + 5);
    } else if (std::strcmp(kind, CalendarKind) == 0) {
        // A calendar sheet: a thick top bar, two rings, a grid of days.
        surface.DrawRect(left + 1, top + 1, 10, 9);
        surface.FillRect(left + 1, top + 1, 10, 3);
        surface.DrawLine(left + 3, top, left + 3, top + 1);
        surface.DrawLine(left + 8, top, left + 8, top + 1);
        for (int32_t dx = 3; dx <= 8; dx += 2)
            surface.DrawLine(left + dx, top + 6, left + dx, top + 7);
    } else if (std::strcmp(kind, ContactKind) == 0) {
        // A person: a head over shoulders.
        surface.FillRect(left + 4, top, 4, 4);
        surface.FillRect(left + 2, top + 6, 8, 4);
        surface.FillRect(left + 3, top + 5, 6, 1);
    } else {
        // A page with its corner folded.
        surface.DrawLine(left + 2, top, left + 7, top);
        surface.DrawLine(left + 7, top, left + 10, top + 3);
        surface.DrawLine(left + 10, top + 3, left + 10, top + 10);
        surface.DrawLine(left + 2, top + 10, left + 10, top + 10);
        surface.DrawLine(left + 2, top, left + 2, top + 10);
        surface.DrawLine(left + 7, top, left + 7, top + 3);
        surface.DrawLine(left + 7, top + 3, left + 10, top + 3);
    }
}

// The message window: the body in a text view, "Save Message As" and
// "Close". Its saves are the extractor's.
class CMessageWindow : public CDialog {
public:
    explicit CMessageWindow(ExtractorDialog& owner)
        : extractor(owner)
    {
    }
    CObject* HandleEvent(CEvent& event) override
    {
        if (IsShortcut(event, 'S')) {
            extractor.SaveMessageAs();
            return this;
        }
        CObject* taker = CDialog::HandleEvent(event);
        auto* button = ObjectAs<CButton>(taker);
        if (button && button->GetLastAction() == CButton::ActionReleased && button->KeyIs("SaveMessage"))
            extractor.SaveMessageAs();
        return taker;
    }

private:
    ExtractorDialog& extractor;
};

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
    NoteLayout();
    SetHidden(true);
    SetResizable(true);
    if (!OpenModal(nullptr))
        return false;
    SetMinimumSize(MinimumWidth, MinimumHeight);
    LoadLogo();
    SetTitle(TitleFor(path).c_str());
    ShowReadStatus(read.result);
    ShowSummary();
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
    if (read > 0) {
        bool cut = false;
        for (uint32_t row = 1; row <= RowCount(); ++row)
            cut = cut || IsIncomplete(row);
        SetStatus(Formatted("ms-tnef data is damaged (%s); showing what could be read.%s",
                      TnefResultText(Damage), cut ? " Greyed rows were cut short and cannot be saved." : "")
                      .c_str(),
            Error, reason);
    } else if (TrailingBytes > 0)
        SetStatus(Formatted("%llu bytes after the end of the stream are not TNEF: ignored.",
                      static_cast<unsigned long long>(TrailingBytes))
                      .c_str(),
            Ready, reason);
    else if (!PartsNote.empty())
        SetStatus(PartsNote.c_str(), Ready, reason);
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
    SetTitle(TitleFor(path).c_str());
    ShowReadStatus(read.result);
    ShowSummary();
    FillTable();
    Draw();
}

// The stream of the file: the file itself, or for a message or mbox its
// first TNEF part (`part` then holds its file and label, and `more` how
// many parts follow). Null with `failure` set when there is none.
std::FILE* ExtractorDialog::OpenStream(
    const char* path, MailInput& input, TnefPartFile& part, std::size_t& more, std::string& failure)
{
    // A file named "-" is that file, never standard input.
    if (!input.Open(std::strcmp(path, "-") == 0 ? "./-" : path)) {
        failure = Formatted("`%s': %s", path, std::strerror(input.Error()));
        return nullptr;
    }
    if (input.Kind() != InputKind::Message && input.Kind() != InputKind::Mbox)
        return input.Stream();
    if (!input.NextPart(part)) {
        failure = Formatted("`%s': %s", path, input.Error() ? std::strerror(input.Error()) : NoTnefPart);
        return nullptr;
    }
    more = input.CountRest();
    return part.file;
}

void ExtractorDialog::ReadStream(const char* path, StreamRead& read)
{
    MailInput input;
    TnefPartFile part;
    std::size_t more = 0;
    std::FILE* file = OpenStream(path, input, part, more, read.failure);
    if (!file)
        return;
    if (part.file && more > 0)
        read.partsNote = Formatted("Showing %s, the first of %zu TNEF parts.", part.label.c_str(), more + 1);
    read.heldBy = part.heldBy;
    TnefReader reader;
    // Saves copy the bytes from the file, which stays open with the list.
    reader.SetDataLeftInFile(true);
    // One pass gives the rows, the message and the files made from it.
    MessageMailReader mail;
    GeneratedFiles made;
    std::optional<TnefConsumerPair> both;
    if (TnefMessageConsumer* files = made.Consumer())
        both.emplace(mail.Consumer(), *files);
    reader.SetMessageConsumer(both ? &*both : &mail.Consumer());
    const int result = reader.Read(file, read.attachments);
    reader.SetMessageConsumer(nullptr);
    struct stat status;
    const uint64_t streamSize = ::fstat(fileno(file), &status) == 0 ? uint64_t(status.st_size) : 0;
    read.trailingBytes = reader.TrailingBytes();
    // A stream that began as TNEF and broke later still shows what came
    // before the damage; a file that is no TNEF stream shows nothing.
    if (result == TnefOk || (result >= TnefTooLong && result <= TnefNoAttachment)) {
        read.result = result == TnefOk ? 0 : 1;
        read.code = result;
        mail.Finish(read.message, read.mail);
        read.message.result = result;
        read.message.attachments = read.attachments.Count();
        if (part.file)
            std::fclose(part.file);
        for (const TnefAttachment* a = read.attachments.First(); a; a = read.attachments.Next(a))
            read.forms.push_back(FormOf(*a, read.warnings));
        read.generated = made.Make(streamSize, read.warnings);
        return;
    }
    if (part.file)
        std::fclose(part.file);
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
    PartsNote = std::move(read.partsNote);
    HeldBy = std::move(read.heldBy);
    Damage = read.result > 0 ? read.code : 0;
    Message = std::move(read.message);
    MessageMail = std::move(read.mail);
    // A new stream shows in its own order.
    SortColumn = 0;
    SortDescending = false;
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

void ExtractorDialog::NoteLayout()
{
    Placement.Note(*this, Anchors, sizeof Anchors / sizeof Anchors[0]);
    auto* bar = ObjectAs<CStatusBar>(FindByKey("StatusBar"));
    DescribedMessageWidth = bar ? bar->GetFieldWidth(MessageField) : 0;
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

const char* ExtractorDialog::KindOf(uint32_t row) const
{
    // By the form the row's file is saved in: an item without one (a
    // damaged item) is saved as its stream, a file like any other.
    std::string extension;
    if (const ItemForm* form = FormAt(row))
        extension = form->extension;
    else if (const GeneratedFile* generated = GeneratedAt(row))
        extension = generated->name.substr(std::min(generated->name.rfind('.'), generated->name.size()));
    if (extension == MessageExtension)
        return MailKind;
    if (extension == CalendarExtension)
        return CalendarKind;
    if (extension == CardExtension)
        return ContactKind;
    return FileKind;
}

uint64_t ExtractorDialog::SizeOf(uint32_t row) const
{
    if (const ItemForm* form = FormAt(row))
        return form->size;
    if (const TnefAttachment* attachment = AttachmentAt(row))
        return attachment->Size();
    if (const GeneratedFile* generated = GeneratedAt(row))
        return generated->bytes.size();
    return 0;
}

bool ExtractorDialog::IsIncomplete(uint32_t row) const
{
    const TnefAttachment* attachment = AttachmentAt(row);
    return attachment && !attachment->IsComplete();
}

uint32_t ExtractorDialog::FileRowOf(uint32_t tableRow) const
{
    return tableRow >= 1 && tableRow <= Order.size() ? Order[tableRow - 1] : 0;
}

void ExtractorDialog::SortRows()
{
    Order.resize(RowCount());
    for (uint32_t row = 1; row <= RowCount(); ++row)
        Order[row - 1] = row;
    if (SortColumn != NameColumn && SortColumn != SizeColumn)
        return;
    const auto before = [&](uint32_t a, uint32_t b) {
        if (SortColumn == NameColumn)
            return NameBefore(RowName(a), RowName(b));
        return SizeOf(a) < SizeOf(b);
    };
    // Rows that compare equal keep the stream's order, either way round.
    std::stable_sort(Order.begin(), Order.end(),
        [&](uint32_t a, uint32_t b) { return SortDescending ? before(b, a) : before(a, b); });
}

void ExtractorDialog::FillTable()
{
    CTable* table = FindTable();
    if (!table)
        return;
    SortRows();
    CStringList kinds;
    CStringList names;
    CStringList sizes;
    std::vector<std::string> exactSizes;
    for (uint32_t row : Order) {
        kinds.Append(KindOf(row));
        names.Append(RowName(row).c_str());
        sizes.Append(SizeText(SizeOf(row)).c_str());
        exactSizes.push_back(ExactSizeText(SizeOf(row)));
    }
    table->ClearColumns();
    table->AddColumn("", KindWidth, kinds);
    table->AddColumn("Name", NameWidthIn(*table), names);
    table->AddColumn("Size", SizeWidth, sizes);
    table->SetHeadersClickable(true);
    if (CTableColumn* kind = table->GetColumn(KindColumn)) {
        kind->SetCellPainter(
            [kind](CSurface& surface, uint32_t row, int32_t x, int32_t y, int32_t w, int32_t h, bool) {
                DrawKindGlyph(surface, kind->GetRowText(row), x, y, w, h);
            });
    }
    if (CTableColumn* size = table->GetColumn(SizeColumn)) {
        size->SetRightAligned(true);
        size->SetRowTips(std::move(exactSizes));
    }
    for (uint32_t column : { NameColumn, SizeColumn }) {
        if (CTableColumn* each = table->GetColumn(column); each && column == SortColumn)
            each->SetSortMark(SortDescending ? CTableColumn::SortedDown : CTableColumn::SortedUp);
    }
    // A row the damage cut short is greyed in every column.
    for (uint32_t tableRow = 1; tableRow <= Order.size(); ++tableRow) {
        if (!IsIncomplete(FileRowOf(tableRow)))
            continue;
        for (uint32_t column = KindColumn; column <= SizeColumn; ++column) {
            if (CTableColumn* each = table->GetColumn(column))
                each->SetRowDimmed(tableRow, true);
        }
    }
    EnableExtractButtons();
}

void ExtractorDialog::SortBy(uint32_t column)
{
    CTable* table = FindTable();
    if (!table || (column != NameColumn && column != SizeColumn))
        return;
    SortDescending = column == SortColumn && !SortDescending;
    SortColumn = column;
    KeepingSelection([this] { FillTable(); });
    Refresh();
    FlushAll();
}

template <typename Change> void ExtractorDialog::KeepingSelection(Change change)
{
    CTable* table = FindTable();
    if (!table)
        return;
    // The selection and the cursor stay with their files.
    std::vector<uint32_t> selected;
    for (uint32_t row = 1; row <= table->GetRowCount(); ++row) {
        if (table->IsRowSelected(row))
            selected.push_back(FileRowOf(row));
    }
    const uint32_t current = FileRowOf(table->GetCurrentRow());
    const uint32_t first = table->GetScrollBar().GetValue() + 1;
    change();
    for (uint32_t row = 1; row <= Order.size(); ++row) {
        if (Order[row - 1] == current)
            table->SetCurrentRow(row);
    }
    table->ClearSelection();
    for (uint32_t row = 1; row <= Order.size(); ++row) {
        if (std::find(selected.begin(), selected.end(), Order[row - 1]) != selected.end())
            table->SelectRow(row);
    }
    table->ScrollTo(first);
    table->Invalidate();
}

void ExtractorDialog::LayOut()
{
    if (!HasWindow() || !Placement.IsNoted())
        return;
    Placement.Apply(*this, Width, Height);
    if (auto* bar = ObjectAs<CStatusBar>(FindByKey("StatusBar"))) {
        const int32_t width = int32_t(DescribedMessageWidth) + Placement.WidthGain(Width);
        bar->SetFieldWidth(MessageField, uint16_t(std::max(width, 0)));
    }
    ShowSummary();
    if (CTable* table = FindTable()) {
        // The scroll bar and the page of rows for the new box, then the
        // columns for its width.
        KeepingSelection([this, table] {
            table->Attach(this);
            FillTable();
        });
    }
}

void ExtractorDialog::EnableExtractButtons()
{
    bool focusLost = false;
    for (const char* key : { "Extract", "ExtractAs", "ExtractAll" }) {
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
    if (event.Device == DeviceWindow && event.Type == WindowResized) {
        LayOut();
        return nullptr;
    }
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
    // The window's commands on Control and a letter.
    static constexpr struct {
        char letter;
        void (*run)(ExtractorDialog&);
    } Shortcuts[] = {
        { 'M', [](ExtractorDialog& window) { window.ShowMessage(); } },
        { 'S', [](ExtractorDialog& window) { window.SaveMessageAs(); } },
        { 'O', [](ExtractorDialog& window) { window.OpenAnother(); } },
        { 'E', [](ExtractorDialog& window) { window.ExtractAll(); } },
    };
    for (const auto& shortcut : Shortcuts) {
        if (IsShortcut(event, shortcut.letter)) {
            shortcut.run(*this);
            return this;
        }
    }
    if (event.Device == DeviceCommand && event.Type == CommandChosen) {
        if (TakeMenuChoice("MenuOpen"))
            OpenAnother();
        else if (TakeMenuChoice("MenuExtractAll"))
            ExtractAll();
    }
    if (FollowRowDrag(event))
        return this;
    CObject* taker = CDialog::HandleEvent(event);
    CTable* table = ObjectAs<CTable>(taker);
    if (table && table == FindTable() && table->GetLastAction() == CTable::HeaderClicked) {
        SortBy(table->GetClickedColumn());
        return taker;
    }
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
        else if (button->KeyIs("Message"))
            ShowMessage();
        else if (button->KeyIs("ExtractAll"))
            ExtractAll();
    }
    return taker;
}

bool ExtractorDialog::HandleWindowKey(const CEvent& event)
{
    if (event.Device != DeviceKeyboard || event.Type != KeyPressed)
        return false;
    if (IsShortcut(event, 'W') || IsShortcut(event, 'Q')) {
        QuitRequested = IsShortcut(event, 'Q');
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

bool ExtractorDialog::TakeMenuChoice(const char* key)
{
    auto* item = ObjectAs<CButton>(FindByKey(key));
    if (!item || item->GetLastAction() != CButton::ActionReleased)
        return false;
    // The item reads as untouched again, so that a later command is not
    // taken for this choice.
    CEvent claimed;
    claimed.SetPlain(DeviceCommand, CommandChosen);
    claimed.Claimed = true;
    item->HandleEvent(claimed);
    return true;
}

bool ExtractorDialog::FollowRowDrag(CEvent& event)
{
    if (event.Device != DeviceMouse)
        return false;
    CTable* table = FindTable();
    if (event.IsMouseDown(ButtonLeft)) {
        // A press on a row may become a drag out of the window: the pointer
        // is followed outside it until the release.
        HasDraggedRows = false;
        IsRowDragArmed = table && table->IsEnabled() && table->RowAt(event.Y) != 0 && event.X >= table->GetX()
            && event.X < table->GetX() + table->GetWidth();
        if (IsRowDragArmed)
            CapturePointer(true);
        return false;
    }
    if (!IsRowDragArmed)
        return false;
    if (event.IsMouseUp(ButtonLeft)) {
        IsRowDragArmed = false;
        CapturePointer(false);
        return false;
    }
    if (event.Type != PointerMove)
        return false;
    const bool outside = event.X < 0 || event.Y < 0 || event.X >= GetWidth() || event.Y >= GetHeight();
    if (!outside)
        return false;
    // Outside the window the table has nothing to select; past a few
    // pixels the rows are dragged out.
    const bool beyond = event.X < -DragOutDistance || event.Y < -DragOutDistance
        || event.X >= GetWidth() + DragOutDistance || event.Y >= GetHeight() + DragOutDistance;
    // The capture stays through the drag; the release that ends it comes
    // after it and lets the pointer go. One press drags once.
    if (beyond && !HasDraggedRows) {
        HasDraggedRows = true;
        DragRowsOut();
    }
    return true;
}

void ExtractorDialog::OpenAnother()
{
    CFileDialog chooser;
    chooser.SetSaveMode(0);
    chooser.SetTitle("Open a TNEF Stream or Message");
    std::string path;
    if (RunChooser(chooser, this, path))
        ShowDroppedFile(path.c_str());
}

std::string ExtractorDialog::TitleFor(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash && slash[1] != '\0' ? slash + 1 : path;
    return std::string(name) + " - Tobrin";
}

void ExtractorDialog::Extract(bool ask) { ExtractRows(ask ? SaveInto::AskEach : SaveInto::Folder, AT_FDCWD); }

void ExtractorDialog::ExtractAll()
{
    if (RowCount() == 0)
        return;
    CFileDialog chooser;
    chooser.SetFolderMode(true);
    chooser.SetTitle("Extract All Into");
    std::string folder;
    if (!RunChooser(chooser, this, folder))
        return;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        SetStatus(Formatted("Cannot extract into `%s'", folder.c_str()).c_str(), Error, std::strerror(errno));
        return;
    }
    ExtractRows(SaveInto::EveryRow, directory);
    ::close(directory);
}

void ExtractorDialog::ExtractRows(SaveInto into, int directoryFd)
{
    CTable* table = FindTable();
    if (!table)
        return;
    const bool ask = into == SaveInto::AskEach;
    // Into the folder, one run of names and staged files for the whole
    // extraction; a chosen path is written on its own.
    std::optional<DirectorySaver> saver;
    if (!ask)
        saver.emplace(directoryFd);
    long count = 0;
    std::vector<SaveFailure> failures;
    // A Control+click may leave the cursor on a row it deselected.
    const bool anySelected = table->GetNthSelectedRow(1) != 0;
    for (uint32_t row = 1; row <= table->GetRowCount(); ++row) {
        // "Extract All" takes every row; otherwise the selected rows, or
        // the keyboard cursor's row when none is selected.
        if (into != SaveInto::EveryRow
            && (anySelected ? !table->IsRowSelected(row) : row != table->GetCurrentRow()))
            continue;
        const uint32_t file = FileRowOf(row);
        if (file == 0)
            break;
        // The name from the file, reduced so that it cannot lead elsewhere.
        std::string name = SaveNameOf(RowName(file).c_str());
        if (IsIncomplete(file)) {
            failures.push_back(SaveFailure { "`" + name + "'", "the stream's damage cut it short" });
            continue;
        }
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
        const bool saved = RowBytes(file, bytes)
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

std::string ExtractorDialog::StagedName(uint32_t row) const
{
    std::string name = SaveNameOf(RowName(row).c_str());
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    return name;
}

bool ExtractorDialog::StageRow(uint32_t row, const std::string& name, std::string& reason)
{
    const TnefAttachment* attachment = AttachmentAt(row);
    const GeneratedFile* generated = GeneratedAt(row);
    if (!attachment && !generated) {
        reason = std::strerror(ENOENT);
        return false;
    }
    if (OpenFolder.empty() && !MakePrivateFolder(OpenFolder, reason))
        return false;
    const int folder = ::open(OpenFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ItemForm* form = FormAt(row);
    const FileBytes bytes = form ? FormBytes(*form)
        : attachment             ? attachment->Bytes()
                                 : GeneratedBytes(*generated);
    const bool written = folder >= 0 && WritePrivateFile(folder, name.c_str(), bytes);
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (!written)
        reason = std::strerror(error);
    return written;
}

void ExtractorDialog::OpenAttachment(uint32_t tableRow)
{
    const uint32_t row = FileRowOf(tableRow);
    if (!AttachmentAt(row) && !GeneratedAt(row))
        return;
    const std::string name = StagedName(row);
    SetStatus(Formatted("Opening `%s'", name.c_str()).c_str(), Ready);
    std::string reason;
    if (!StageRow(row, name, reason) || !OpenWithDesktop(OpenFolder + "/" + name, reason)) {
        SetStatus(Formatted("Error opening attachment `%s'", name.c_str()).c_str(), Error, reason.c_str());
        return;
    }
    SetStatus(Formatted("Opening `%s'", name.c_str()).c_str(), Ready);
    // The opener ends by itself; its failure shows when it does.
    if (OpenerTimer == 0)
        OpenerTimer = AllocateTimerId();
    StartTimer(OpenerPollMilliseconds, OpenerTimer);
}

void ExtractorDialog::DragRowsOut()
{
    CTable* table = FindTable();
    if (!table)
        return;
    // The selected rows; without any, the row under the keyboard cursor.
    std::vector<uint32_t> rows;
    for (uint32_t row = 1; row <= table->GetRowCount(); ++row) {
        if (table->IsRowSelected(row) && FileRowOf(row) != 0)
            rows.push_back(FileRowOf(row));
    }
    if (rows.empty() && FileRowOf(table->GetCurrentRow()) != 0)
        rows.push_back(FileRowOf(table->GetCurrentRow()));
    if (rows.empty())
        return;
    // Staged as a double click stages a file; names repeated in one drag
    // are numbered, so that each row keeps a file of its own.
    std::vector<std::string> paths;
    DirectorySaver names(AT_FDCWD);
    for (uint32_t row : rows) {
        std::string reason;
        const std::string name = names.Claim(StagedName(row));
        if (IsIncomplete(row) || !StageRow(row, name, reason)) {
            SetStatus(Formatted("Error dragging attachment `%s'", name.c_str()).c_str(), Error,
                IsIncomplete(row) ? "the stream's damage cut it short" : reason.c_str());
            return;
        }
        paths.push_back(OpenFolder + "/" + name);
    }
    const std::string shown = paths.size() == 1
        ? Formatted("`%s'", paths[0].substr(OpenFolder.size() + 1).c_str())
        : Formatted("%zu attachments", paths.size());
    std::string why;
    switch (DragFilesOut(Handle(), paths, &why)) {
    case DragOutcome::Dropped:
        SetStatus(Formatted("Dropped %s.", shown.c_str()).c_str(), Ready);
        break;
    case DragOutcome::Cancelled:
        SetStatus(ProductLine, Ready);
        break;
    case DragOutcome::Refused:
    case DragOutcome::Unavailable:
        SetStatus(Formatted("%s was not dropped: %s.", shown.c_str(), why.c_str()).c_str(), Ready);
        break;
    }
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
    return RunChooser(chooser, this, path);
}

bool ExtractorDialog::RunChooser(CFileDialog& chooser, CScreen* parent, std::string& path)
{
    // Every screen of the program takes no input while the chooser is open,
    // so nothing of this dialog runs again meanwhile; the chooser stays
    // above its parent.
    if (chooser.Run(parent)) {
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

// ---- The message ----

std::string ExtractorDialog::GetSummaryText() const
{
    // The stream's own fields; those it lacks from the message it came in.
    const auto either = [](std::string own, const std::string& held) { return own.empty() ? held : own; };
    const std::optional<int64_t> date = MessageMail.date ? MessageMail.date : HeldBy.date;
    const std::string fields[]
        = { "From: " + ShownText(either(MessageSender(Message).value_or(""), HeldBy.from)),
              "To: " + ShownText(either(AddressListText(MessageMail.to), HeldBy.to)),
              "Date: " + LocalTimeText(date),
              "Subject: " + ShownText(either(Message.subject.value_or(""), HeldBy.subject)) };
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : "\n") + field;
    return text;
}

void ExtractorDialog::ShowSummary()
{
    auto* block = ObjectAs<CTextBlock>(FindByKey("Summary"));
    if (!block)
        return;
    const CFont* font = block->GetFont();
    std::string lines;
    std::size_t start = 0;
    const std::string summary = GetSummaryText();
    while (start <= summary.size()) {
        const std::size_t end = std::min(summary.find('\n', start), summary.size());
        const std::string line = summary.substr(start, end - start);
        const std::size_t colon = line.find(':');
        // The field's name in bold, its value cut to the block's width.
        const std::string label = "\x01" + line.substr(0, colon + 1) + "\x01";
        std::string value = line.substr(colon + 1);
        if (font)
            value = font->FitWithEllipsis(
                value.c_str(), int32_t(block->GetWidth()) - font->StringWidth(label.c_str()));
        lines += (lines.empty() ? "" : "\n") + label + value;
        start = end + 1;
    }
    block->SetText(lines.c_str());
    block->Invalidate();
}

std::string ExtractorDialog::MessageWindowText() const
{
    return MessageBodyText(Message).value_or(NoBodyText);
}

void ExtractorDialog::ShowMessage()
{
    CMessageWindow window(*this);
    CDescFile file;
    if (!file.OpenText(MessageLayout, true) || window.LoadDescription(file) == DescFailed)
        return;
    file.Close();
    const std::string subject = ShownText(Message.subject.value_or(""));
    window.SetTitle((subject.empty() ? std::string("Message") : subject + " - Message").c_str());
    if (auto* body = ObjectAs<CTextView>(window.FindByKey("Body")))
        body->SetText(MessageWindowText().c_str());
    if (!window.OpenModal(this))
        return;
    // The body, the first child, has the keys at once (the dialog gives
    // the focus to the first that takes it).
    const CScreen::Watch watch(&window);
    while (!watch.IsGone() && window.HasWindow())
        PumpMessage();
}

bool ExtractorDialog::SaveMessageAs()
{
    CFileDialog chooser;
    chooser.SetSaveMode(1);
    const std::string subject = SaveNameOf(Message.subject.value_or("").c_str());
    chooser.SetFileName(NameWithExtension(subject.empty() ? "message" : subject, MessageExtension).c_str());
    chooser.SetTitle("Save Message As");
    std::string path;
    CScreen* parent = ModalScreen() ? ModalScreen() : this;
    if (!RunChooser(chooser, parent, path) || !HasWindow())
        return false;
    // The whole message: its headers and bodies, every attachment read
    // whole, and the items among them in their forms.
    ItemMail mail(MessageMail, Attachments);
    std::string bytes;
    const EmlResult written = WriteEml(mail.Mail(), StringSink(bytes));
    if (!written.written) {
        SetStatus("Error saving the message", Error, written.error.c_str());
        return false;
    }
    if (!WriteRegularFile(AT_FDCWD, path.c_str(),
            HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())))) {
        const char* why = WriteFailureText(errno);
        SetStatus(Formatted("Error saving the message as `%s'", path.c_str()).c_str(), Error, why);
        return false;
    }
    SetStatus(Formatted("Saved the message as `%s'.", path.c_str()).c_str(), Ready);
    return true;
}
