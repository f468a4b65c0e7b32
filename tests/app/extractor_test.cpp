// The extractor's window on SDL's headless driver, driven through the real
// event path: its embedded description, what it shows for a stream (table,
// status, logo), "Extract" and "Extract As" with their status lines and the
// files they write, the about box, and how a run ends.

#include "app/extractor_dialog.h"
#include "tests/app/extractor_window_fixture.h"

#include "controls/file_dialog.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "controls/text_block.h"
#include "describe/desc_file.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/object/object_test_support.h"
#include "tests/support/corpus.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string ProductLine = "Tobrin (TNEF Attachment Extractor), v" TOBRIN_VERSION;
constexpr uint32_t KindColumn = ExtractorDialog::KindColumn;
constexpr uint32_t NameColumn = ExtractorDialog::NameColumn;
constexpr uint32_t SizeColumn = ExtractorDialog::SizeColumn;

// The byte count as the size column's tooltip gives it.
std::string ExactSize(std::size_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }
const std::string SelectHint = "Select the attachment(s) to extract, then hit `Extract'.";

// Names of the entries of a directory, sorted.
std::vector<std::string> Entries(const fs::path& folder)
{
    // A directory iterator gives its entries in no fixed order, so they are sorted to compare with
    // a literal list. The order is by byte: "README" comes before "a.txt", and "a (2).txt" before
    // "a.txt" because a blank is lower than a dot.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the stand-in chooser was asked, and what it answers, call by call.
struct ChooserScript {
    std::vector<FileChooserRequest> requests;
    std::vector<ChooserResult> answers; // beyond the list: Cancelled
    // Indexed by the same call number as `answers`, so a call that is cancelled in the middle uses
    // up a slot here too.
    std::vector<std::string> paths;
    std::function<void()> whileOpen; // runs inside each chooser call
};

// ScriptedChooser's parameters carry nothing of the test, so it finds its script through this
// pointer. SetUp points it at the fixture's `chooser`, and it must be set for as long as the
// override is installed.
ChooserScript* script = nullptr;

// Records the request first, then runs `whileOpen`, then answers from the script. With the answers
// Chosen and Cancelled and one path, call 0 returns Chosen and paths[0], call 1 returns Cancelled,
// and call 2 lies beyond the list and returns Cancelled as well. `chosen` is written just for a
// Chosen answer that has a path; otherwise the caller's string stays as it was.
ChooserResult ScriptedChooser(const FileChooserRequest& request, std::string& chosen)
{
    // Taken before the request is stored, so that the first call has number 0.
    const std::size_t call = script->requests.size();
    script->requests.push_back(request);
    if (script->whileOpen)
        script->whileOpen();
    const ChooserResult answer
        = call < script->answers.size() ? script->answers[call] : ChooserResult::Cancelled;
    if (answer == ChooserResult::Chosen && call < script->paths.size())
        chosen = script->paths[call];
    return answer;
}

// A left click queued for the screen's window.
void PushClick(const CScreen& screen, int32_t x, int32_t y)
{
    // Press and release are both queued here and nothing is handled yet; the click takes effect
    // when the events are next pumped. SDL copies the event into its queue, so the local one may
    // go out of scope.
    for (bool down : { true, false }) {
        SDL_Event event;
        // SDL_Event is a union; clearing it whole leaves the fields not set below at zero instead
        // of at stack contents.
        std::memset(&event, 0, sizeof event);
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(SdlWindowOf(screen.Handle()));
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
}

// The extractor's about box child that clicks the box's "Okay" button as
// soon as the box opens, noting what it saw.
class COkayClicker : public CObject {
public:
    // Attaching to a screen that already has a window is the sign that the box is opening. The
    // click is queued at (150, 207), a point on the "Okay" button, and is handled once the box
    // takes events.
    bool Attach(CScreen* owner) override
    {
        // Counts every call, even one without a window, so the test can tell that the box attached
        // its children exactly once.
        ++attaches;
        if (owner && owner->HasWindow()) {
            title = owner->GetTitle();
            // Read during the attach, which shows that the box is modal before the user could do
            // anything in it.
            wasModal = ModalScreen() == owner;
            PushClick(*owner, 110 + 40, 194 + 13);
        }
        return CObject::Attach(owner);
    }
    int attaches = 0;
    bool wasModal = false;
    std::string title;
};

class ExtractorTest : public ExtractorWindowTest {
protected:
    ExtractorTest()
        : ExtractorWindowTest("tobrin-extractor-", ScriptedChooser)
    {
    }
    void SetUp() override
    {
        script = &chooser;
        ExtractorWindowTest::SetUp();
    }
    void TearDown() override
    {
        ExtractorWindowTest::TearDown();
        script = nullptr;
    }

    fs::path Stream(const std::string& bytes)
    {
        // The stream lies beside "out" and not in it, so a listing of "out" shows nothing but
        // extracted files. The path is the same on each call, so a second stream replaces the
        // first.
        const fs::path path = base / "winmail.dat";
        WriteWholeFile(path, bytes);
        return path;
    }
    // Shows the dialog for a stream of those (name, bytes) attachments.
    void ShowFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        TnefWriter writer;
        writer.MessageHeader();
        for (const auto& [name, bytes] : files)
            writer.File(name, bytes);
        // The path is a temporary that lives until the end of this statement, so its pointer is
        // good for the length of the Show call. A failed ASSERT leaves this helper, not the test
        // that called it.
        ASSERT_TRUE(dialog->Show(Stream(writer.Bytes()).c_str()));
        Pump();
    }

    // Presses and releases the left button in the middle of a child.
    void Click(const char* key)
    {
        CObject* child = dialog->FindByKey(key);
        ASSERT_NE(child, nullptr) << key;
        PushButton(
            *dialog, true, child->GetX() + child->GetWidth() / 2, child->GetY() + child->GetHeight() / 2);
        PushButton(
            *dialog, false, child->GetX() + child->GetWidth() / 2, child->GetY() + child->GetHeight() / 2);
        Pump();
    }
    void ClickRow(uint32_t row)
    {
        const int32_t x = Table().GetX() + 50;
        const int32_t y = RowY(row);
        PushButton(*dialog, true, x, y);
        PushButton(*dialog, false, x, y);
        Pump();
    }

    ChooserScript chooser;
};

// ---- The embedded description ----------------------------------------------

// Every child lies inside its window's client area and no two of one
// window share a key (the program finds its children by key).
void ExpectKeysUniqueAndChildrenInside(const CDialog& window, const char* name)
{
    // Adds the window's name to each failure below, since the main window and the about box go
    // through the same checks.
    SCOPED_TRACE(name);
    std::set<std::string> keys;
    for (const CObject* child = window.GetObjects().GetFirst(); child; child = child->GetNext()) {
        const std::string key = child->GetKey();
        // insert() returns false in `second` when the key is already in the set.
        EXPECT_TRUE(keys.insert(key).second) << "key used twice: " << key;
        EXPECT_GE(child->GetX(), 0) << key;
        EXPECT_GE(child->GetY(), 0) << key;
        EXPECT_GT(child->GetWidth(), 0) << key;
        EXPECT_GT(child->GetHeight(), 0) << key;
        // X plus width is the first column past the child, so it may equal the window's width: a
        // bar at 0 that is 400 wide fits a window of 400.
        EXPECT_LE(child->GetX() + child->GetWidth(), window.GetWidth()) << key;
        EXPECT_LE(child->GetY() + child->GetHeight(), window.GetHeight()) << key;
    }
}

TEST(ExtractorDescription, ReadsTheWindowItsChildrenAndTheNestedAboutBox)
{
    ExtractorDialog dialog;
    CDescFile file;
    ASSERT_TRUE(file.OpenText(ExtractorDialog::EmbeddedDescription(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd);
    EXPECT_STREQ(dialog.GetTitle(), "Tobrin v" TOBRIN_VERSION);
    ExpectKeysUniqueAndChildrenInside(dialog, "window");

    // What the program looks for: its buttons, the table taking several
    // rows and the status bar (the nested block of "About" ended at the
    // next sibling's "CObject" line, so those two are the window's).
    for (const char* key : { "Extract", "ExtractAs", "Cancel" })
        EXPECT_NE(ObjectAs<CButton>(dialog.FindByKey(key)), nullptr) << key;
    EXPECT_EQ(dialog.GetCancelObject(), dialog.FindByKey("Cancel"));
    // The main window names no OK button, unlike the about box further down.
    EXPECT_EQ(dialog.GetOkObject(), nullptr);
    auto* table = ObjectAs<CTable>(dialog.FindByKey("Table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSelectionMode(), CTable::MultiRow);
    EXPECT_NE(ObjectAs<CStatusBar>(dialog.FindByKey("StatusBar")), nullptr);

    auto* about = ObjectAs<CButtonDlg>(dialog.FindByKey("About"));
    ASSERT_NE(about, nullptr);
    CDialog& box = about->GetNestedDialog();
    EXPECT_STREQ(box.GetTitle(), "About Tobrin v" TOBRIN_VERSION);
    ExpectKeysUniqueAndChildrenInside(box, "about box");
    ASSERT_NE(box.GetOkObject(), nullptr);
    EXPECT_EQ(box.GetOkObject(), box.FindByKey("AboutOkay"));
    auto* text = ObjectAs<CTextBlock>(box.GetObjects().GetFirst());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetLine(0), "Tobrin v" TOBRIN_VERSION);
    // The documentation's folder, wherever it is installed.
    const std::string visit = text->GetLine(5);
    // rfind with position 0 can match at the very start and nowhere else, so this tests for a
    // prefix.
    EXPECT_EQ(visit.rfind("Visit /", 0), 0u) << visit;
    EXPECT_NE(visit.find("/doc/"), std::string::npos) << visit;

    // Written, read back and written again, the window is the same text.
    const auto write = [](CDialog& written, const char* name) {
        // Describe is the same call for either window; in DescWrite mode it puts the description
        // into `out`, and WrittenLines hands it back line by line.
        return WrittenLines(
            name, [&](CDescFile& out) { EXPECT_EQ(written.Describe(DescWrite, out), DescDone); });
    };
    const std::vector<std::string> first = write(dialog, "extractor-first");
    std::string text1;
    for (const std::string& line : first)
        text1 += line + "\n";
    // A second dialog reads the written text and is written in turn. A value that got lost on the
    // way, and is not simply the default, makes the two lists differ. The joined text needs a
    // newline after each line, as the lines come without one.
    ExtractorDialog again;
    CDescFile reread;
    ASSERT_TRUE(reread.OpenText(text1.c_str(), true));
    ASSERT_EQ(again.LoadDescription(reread), DescEnd);
    EXPECT_EQ(write(again, "extractor-second"), first);
}

// ---- What a stream shows ---------------------------------------------------

TEST_F(ExtractorTest, ShowsTheAttachmentsWithTheirSizesAndTheProductLine)
{
    ShowFiles({ { "report.pdf", std::string(2048, 'r') }, { "empty.txt", "" }, { "note.txt", "hello" } });
    EXPECT_TRUE(dialog->HasWindow());
    EXPECT_FALSE(dialog->IsHidden());
    EXPECT_EQ(ModalScreen(), dialog.get());
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetClientSize(dialog->Handle(), width, height));
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 370);

    CTable& table = Table();
    ASSERT_EQ(table.GetColumnCount(), 3u);
    CString title;
    ASSERT_TRUE(table.GetColumn(NameColumn)->GetTitle(title));
    EXPECT_STREQ(title.GetText(), "Name");
    ASSERT_TRUE(table.GetColumn(SizeColumn)->GetTitle(title));
    EXPECT_STREQ(title.GetText(), "Size");
    ASSERT_EQ(table.GetRowCount(), 3u);
    const char* names[] = { "report.pdf", "empty.txt", "note.txt" };
    const char* sizes[] = { "2.0 KB", "0 B", "5 B" };
    const char* exact[] = { "2048 bytes", "0 bytes", "5 bytes" };
    for (uint32_t row = 1; row <= 3; ++row) {
        EXPECT_STREQ(table.GetColumn(KindColumn)->GetRowText(row), "file");
        EXPECT_STREQ(table.GetColumn(NameColumn)->GetRowText(row), names[row - 1]);
        EXPECT_STREQ(table.GetColumn(SizeColumn)->GetRowText(row), sizes[row - 1]);
        EXPECT_STREQ(table.GetColumn(SizeColumn)->GetRowTip(row), exact[row - 1]);
    }
    EXPECT_EQ(table.GetCurrentRow(), 0u);
    EXPECT_EQ(Status(0), ProductLine);
    EXPECT_EQ(Status(1), "Ready");
}

// The window resized (as the window manager does, through the real event
// path) to sizes from its minimum to far larger: every control stays inside
// and none overlaps another, the table and the header fields take the new
// width, the table the new height, the status bar keeps to the bottom, the
// buttons keep their places; of the columns only Name grows; the rows,
// selection, cursor and scroll position stay; the surfaces have the size;
// a size below the minimum gives the minimum.
TEST_F(ExtractorTest, ResizedWindowLaysItsControlsOut)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 30; ++i)
        files.push_back({ "file-" + std::to_string(i) + ".txt", std::string(std::size_t(i), 'x') });
    ShowFiles(files);
    CTable& described = Table();
    const int16_t kind = described.GetColumn(KindColumn)->GetWidth();
    const int16_t name = described.GetColumn(NameColumn)->GetWidth();
    const int16_t size = described.GetColumn(SizeColumn)->GetWidth();
    std::vector<std::array<int16_t, 4>> buttons;
    for (const char* key : { "Extract", "ExtractAs", "Cancel", "Message", "About" }) {
        const CObject* button = dialog->FindByKey(key);
        ASSERT_NE(button, nullptr);
        buttons.push_back({ button->GetX(), button->GetY(), button->GetWidth(), button->GetHeight() });
    }
    ClickRow(2);
    PressKey(*dialog, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    const uint32_t current = described.GetCurrentRow();
    uint32_t first = described.GetScrollBar().GetValue();
    ASSERT_GT(first, 0u);

    struct Size {
        int32_t asked[2];
        int32_t given[2];
    };
    const Size sizes[] = {
        { { 700, 500 }, { 700, 500 } },
        { { 200, 150 }, { ExtractorDialog::MinimumWidth, ExtractorDialog::MinimumHeight } },
        { { 1600, 1100 }, { 1600, 1100 } },
        { { 480, 370 }, { 480, 370 } },
    };
    for (const Size& step : sizes) {
        const int32_t w = step.given[0], h = step.given[1];
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ASSERT_TRUE(MovePlatformWindow(
            dialog->Handle(), dialog->GetX(), dialog->GetY(), step.asked[0], step.asked[1]));
        Pump();
        ASSERT_EQ(dialog->GetWidth(), w);
        ASSERT_EQ(dialog->GetHeight(), h);
        EXPECT_EQ(dialog->Offscreen().GetWidth(), w);
        EXPECT_EQ(dialog->Offscreen().GetHeight(), h);
        ExpectKeysUniqueAndChildrenInside(*dialog, "resized");
        for (const CObject* a = dialog->GetObjects().GetFirst(); a; a = a->GetNext()) {
            for (const CObject* b = a->GetNext(); b; b = b->GetNext()) {
                const bool apart = a->GetX() + a->GetWidth() <= b->GetX()
                    || b->GetX() + b->GetWidth() <= a->GetX() || a->GetY() + a->GetHeight() <= b->GetY()
                    || b->GetY() + b->GetHeight() <= a->GetY();
                EXPECT_TRUE(apart) << a->GetKey() << " overlaps " << b->GetKey();
            }
        }
        CTable& table = Table();
        EXPECT_EQ(table.GetX() + table.GetWidth(), w - 10);
        EXPECT_EQ(table.GetY() + table.GetHeight(), h - 34);
        const CObject* bar = dialog->FindByKey("StatusBar");
        EXPECT_EQ(bar->GetY() + bar->GetHeight(), h);
        EXPECT_EQ(bar->GetWidth(), w);
        EXPECT_EQ(dialog->FindByKey("Summary")->GetX() + dialog->FindByKey("Summary")->GetWidth(), w - 10);
        std::size_t i = 0;
        for (const char* key : { "Extract", "ExtractAs", "Cancel", "Message", "About" }) {
            const CObject* button = dialog->FindByKey(key);
            EXPECT_EQ((std::array<int16_t, 4> {
                          button->GetX(), button->GetY(), button->GetWidth(), button->GetHeight() }),
                buttons[i++])
                << key;
        }
        ASSERT_EQ(table.GetColumnCount(), 3u);
        EXPECT_EQ(table.GetColumn(KindColumn)->GetWidth(), kind);
        EXPECT_EQ(table.GetColumn(SizeColumn)->GetWidth(), size);
        EXPECT_EQ(table.GetColumn(NameColumn)->GetWidth(), name + (w - 480));
        EXPECT_EQ(table.GetRowCount(), 30u);
        EXPECT_EQ(table.GetCurrentRow(), current);
        EXPECT_TRUE(table.IsRowSelected(current));
        EXPECT_FALSE(table.IsRowSelected(2));
        // Scrolled as far as before, unless the taller table leaves no room.
        EXPECT_EQ(table.GetScrollBar().GetValue(), std::min(first, table.GetScrollBar().GetTotal()));
        first = table.GetScrollBar().GetValue();
        // Drawn at the new size, to the window's bottom right corner.
        EXPECT_EQ(dialog->GetWindowSurface().GetWidth(), w);
        EXPECT_EQ(
            dialog->Offscreen().GetPixels().Row(h - 12)[w - 20], StandardColorValue(CBevel::DefaultFace));
        EXPECT_EQ(dialog->Offscreen().GetPixels().Row(h - 40)[w - 40],
            StandardColorValue(CBevel::DefaultHighlight));
    }
}

TEST_F(ExtractorTest, LogoIsDrawnUnderAboutFramedDarkSunken)
{
    ShowFiles({ { "a.txt", "a" } });
    ASSERT_TRUE(dialog->HasLogoPicture());
    EXPECT_EQ(dialog->GetLogoWidth(), 86);
    EXPECT_EQ(dialog->GetLogoHeight(), 76);
    const PixelBuffer& pixels = dialog->Offscreen().GetPixels();
    const uint32_t dark = 0x000000, light = PixelRgb(224, 224, 224);
    // `right` and `bottom` are the last column and row inside the picture, not one past it: a logo
    // of 86 by 76 at (7, 191) ends at 92 and 266.
    const int32_t left = 7, top = 191, right = 7 + 85, bottom = 191 + 75;
    // Dark on the top and left edges with light on the bottom and right ones makes the frame look
    // sunken. The samples lie 40 along and 30 down, well away from the corners where two edges
    // meet.
    EXPECT_EQ(pixels.Row(top)[left + 40], dark);
    EXPECT_EQ(pixels.Row(top + 30)[left], dark);
    EXPECT_EQ(pixels.Row(bottom)[left + 40], light);
    EXPECT_EQ(pixels.Row(top + 30)[right], light);
    // Inside the frame the picture's own pixels: the dialog's face colour
    // is not what fills it.
    bool picture = false;
    // A pixel near the window's top left corner stands for the bare face colour. One differing
    // pixel inside the frame is enough, and both loops stop at it.
    const uint32_t face = pixels.Row(2)[2];
    for (int32_t y = top + 1; y < bottom && !picture; ++y)
        for (int32_t x = left + 1; x < right && !picture; ++x)
            picture = pixels.Row(y)[x] != face;
    EXPECT_TRUE(picture);
    // What was drawn is on the window.
    PixelBuffer window;
    // The checks above read the offscreen buffer; these read the window, so a drawing that was
    // never copied across would be caught here.
    ASSERT_TRUE(GetWindowPixels(dialog->Handle(), window));
    EXPECT_EQ(window.Row(top)[left + 40], dark);
    EXPECT_EQ(window.Row(bottom)[left + 40], light);
}

TEST_F(ExtractorTest, StatusShowsOnTheWindowAtOnce)
{
    ShowFiles({ { "a.txt", "a" } });
    PixelBuffer window;
    ASSERT_TRUE(GetWindowPixels(dialog->Handle(), window));
    const PixelBuffer& offscreen = dialog->Offscreen().GetPixels();
    auto barOnWindow = [&] {
        for (int32_t y = 346; y < 370; ++y)
            for (int32_t x = 0; x < 480; ++x)
                if (window.Row(y)[x] != offscreen.Row(y)[x])
                    return false;
        return true;
    };
    const std::vector<uint32_t> before(window.Row(355), window.Row(355) + 480);
    dialog->SetStatus("Something else entirely, and long", "Busy");
    // No message pumped: the new texts are on the window already.
    EXPECT_TRUE(barOnWindow());
    EXPECT_NE(std::vector<uint32_t>(window.Row(355), window.Row(355) + 480), before);
}

// With nothing to save the two buttons that save are disabled, and the
// keyboard starts on a control that works; a stream with attachments
// dropped on the window enables them again.
TEST_F(ExtractorTest, StreamWithoutAttachmentsSaysSoAndDisablesTheSaveButtons)
{
    TnefWriter writer;
    writer.MessageHeader();
    ASSERT_TRUE(dialog->Show(Stream(writer.Bytes()).c_str()));
    Pump();
    EXPECT_EQ(Table().GetRowCount(), 0u);
    EXPECT_EQ(Status(0), "No attachments found in ms-tnef data.");
    EXPECT_EQ(Status(1), "Ready");
    for (const char* key : { "Extract", "ExtractAs" }) {
        EXPECT_FALSE(dialog->FindByKey(key)->IsEnabled()) << key;
        EXPECT_FALSE(dialog->FindByKey(key)->GetHasFocus()) << key;
    }
    EXPECT_TRUE(dialog->FindByKey("Cancel")->GetHasFocus());
    Click("Extract");
    Click("ExtractAs");
    EXPECT_EQ(Status(0), "No attachments found in ms-tnef data.");
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_TRUE(Entries(base / "out").empty());

    WriteWholeFile(base / "other.dat", TnefWriter().MessageHeader().File("x.doc", "xx").Bytes());
    dialog->ShowDroppedFile((base / "other.dat").c_str());
    for (const char* key : { "Extract", "ExtractAs" })
        EXPECT_TRUE(dialog->FindByKey(key)->IsEnabled()) << key;
}

// A stream that breaks after two whole attachments shows those two.
TEST_F(ExtractorTest, DamagedStreamShowsWhatCouldBeReadWithAnError)
{
    TnefWriter writer;
    writer.MessageHeader().File("first.txt", "one").File("second.txt", "two");
    std::string bytes
        = TnefWriter(writer).BeginAttachment().Title("third.txt").Data(std::string(100, 'x')).Bytes();
    bytes.resize(bytes.size() - 40); // the third one's data is cut off
    ASSERT_TRUE(dialog->Show(Stream(bytes).c_str()));
    Pump();
    ASSERT_GE(Table().GetRowCount(), 2u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "first.txt");
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(2), "second.txt");
    EXPECT_EQ(Status(0),
        "ms-tnef data is damaged (the file ends inside an attribute); showing what could be read. "
        "Greyed rows were cut short and cannot be saved.");
    EXPECT_EQ(Status(1), "Error");
    // The row the damage cut short is greyed in every column, the others not.
    ASSERT_EQ(Table().GetRowCount(), 3u);
    for (uint32_t column = KindColumn; column <= SizeColumn; ++column) {
        EXPECT_FALSE(Table().GetColumn(column)->IsRowDimmed(2)) << column;
        EXPECT_TRUE(Table().GetColumn(column)->IsRowDimmed(3)) << column;
    }
    // What was read can be saved; the cut one cannot.
    Table().SelectRow(2);
    Table().SelectRow(3);
    Click("Extract");
    EXPECT_EQ(ReadWholeFile("second.txt"), "two");
    EXPECT_EQ(Entries("."), std::vector<std::string> { "second.txt" });
    EXPECT_EQ(Status(0), "Error saving attachment `third.txt'; 1 other extracted.");
}

// Stray bytes after a whole stream are said in the status bar, and every
// attachment is there to be saved.
TEST_F(ExtractorTest, BytesAfterTheStreamAreIgnoredAndSaid)
{
    TnefWriter writer;
    writer.MessageHeader().File("first.txt", "one").File("second.txt", "two");
    ASSERT_TRUE(dialog->Show(Stream(writer.Bytes() + "QUJDRA==\r\nQUJDRA==\r\n").c_str()));
    Pump();
    ASSERT_EQ(Table().GetRowCount(), 2u);
    EXPECT_EQ(Status(0), "20 bytes after the end of the stream are not TNEF: ignored.");
    EXPECT_EQ(Status(1), "Ready");
    Table().SelectRow(2);
    Click("Extract");
    EXPECT_EQ(ReadWholeFile("second.txt"), "two");
}

struct UnusableFile {
    const char* what;
    std::string bytes;
};

// Joins the extractor fixture with a parameter, so the test body can use `dialog` and Stream and
// runs once per file in the list below.
class ExtractorUnusable : public ExtractorTest, public ::testing::WithParamInterface<UnusableFile> { };

TEST_P(ExtractorUnusable, ShowsNothing)
{
    // Run reports failure by its return value; that no screen is counted afterwards shows that the
    // refused file left no window behind, not even a hidden one.
    EXPECT_FALSE(dialog->Run(Stream(GetParam().bytes).c_str()));
    EXPECT_FALSE(dialog->HasWindow());
    EXPECT_EQ(CountScreens(), 0u);
}

// `what` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores. "ShortSignature" holds just the first two of the bytes that "NoKey" starts with, so
// the two files break off at different points.
INSTANTIATE_TEST_SUITE_P(Files, ExtractorUnusable,
    ::testing::Values(UnusableFile { "Empty", "" }, UnusableFile { "ShortSignature", "\x78\x9f" },
        UnusableFile { "OtherSignature", "GIF87a and more" },
        UnusableFile { "NoKey", std::string("\x78\x9f\x3e\x22\x01", 5) }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(ExtractorTest, MissingFileShowsNothing)
{
    EXPECT_FALSE(dialog->Run((base / "no-such-file").c_str()));
    EXPECT_EQ(CountScreens(), 0u);
}

// ---- Extract ------------------------------------------------------------------

TEST_F(ExtractorTest, ExtractSavesTheClickedRow)
{
    // The length is given because the data starts with a null byte; without it the string would
    // end there and be empty. Comparing the file with the same four bytes shows that the contents
    // are written unchanged.
    ShowFiles({ { "a.txt", "alpha" }, { "b.bin", std::string("\0\1\2\xff", 4) } });
    ClickRow(2);
    ASSERT_TRUE(Table().IsRowSelected(2));
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), std::vector<std::string> { "b.bin" });
    EXPECT_EQ(ReadWholeFile("b.bin"), std::string("\0\1\2\xff", 4));
    EXPECT_EQ(Status(0), "Extracted 1 attachment.");
    EXPECT_EQ(Status(1), "Ready");
}

TEST_F(ExtractorTest, ExtractSavesEverySelectedRowAndCountsThem)
{
    // Row 3 stays unselected between selected ones, so the listing shows that the selection is
    // followed row by row and not taken as a range from first to last.
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" }, { "c.txt", "gamma" }, { "d.txt", "delta" } });
    for (uint32_t row : { 1u, 2u, 4u })
        Table().SelectRow(row);
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), (std::vector<std::string> { "a.txt", "b.txt", "d.txt" }));
    EXPECT_EQ(ReadWholeFile("d.txt"), "delta");
    EXPECT_EQ(Status(0), "Extracted 3 attachments.");
    EXPECT_EQ(Status(1), "Ready");
}

TEST_F(ExtractorTest, ExtractWithNothingSelectedWritesNothing)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" } });
    Click("Extract");
    EXPECT_TRUE(Entries(base / "out").empty());
    EXPECT_EQ(Status(0), SelectHint);
    EXPECT_EQ(Status(1), "Ready");
}

// The selected rows are saved; a cursor row a Control+click deselected is
// not. Without a selected row the cursor row is saved.
TEST_F(ExtractorTest, CursorRowIsSavedOnlyWhenNoRowIsSelected)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" }, { "c.txt", "gamma" } });
    Table().SetCurrentRow(2);
    Table().DeselectRow(2);
    Table().SelectRow(3);
    ASSERT_FALSE(Table().IsRowSelected(2));
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), (std::vector<std::string> { "c.txt" }));
    Table().ClearSelection();
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), (std::vector<std::string> { "b.txt", "c.txt" }));
    EXPECT_EQ(Status(0), "Extracted 1 attachment.");
}

TEST_F(ExtractorTest, NameWithDirectoryPartsIsSavedUnderItsLastComponent)
{
    // Both kinds of slash and a drive prefix are cut off, leaving "evil.txt" and "plain.txt".
    ShowFiles({ { "..\\../up/evil.txt", "evil" }, { "c:plain.txt", "plain" } });
    Table().SelectRow(1);
    Table().SelectRow(2);
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), (std::vector<std::string> { "evil.txt", "plain.txt" }));
    EXPECT_EQ(ReadWholeFile("evil.txt"), "evil");
    // The parent folder is listed too: a name that had kept its ".." parts would have put a file
    // outside "out".
    EXPECT_EQ(Entries(base), (std::vector<std::string> { "out", "winmail.dat" }));
}

// A row that cannot be saved does not stop the others: every other
// selected row is saved, and the status names each failure and its reason.
TEST_F(ExtractorTest, FailedRowsAreNamedAndTheOthersSaved)
{
    ShowFiles({ { "a.txt", "alpha" }, { "", "nameless" }, { "c.txt", "gamma" }, { "dir/..", "dots" },
        { "e.txt", "epsilon" } });
    for (uint32_t row : { 1u, 2u, 3u })
        Table().SelectRow(row);
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"), (std::vector<std::string> { "a.txt", "c.txt" }));
    EXPECT_EQ(ReadWholeFile("c.txt"), "gamma");
    EXPECT_EQ(Status(0), "Error saving attachment in row 2; 2 others extracted.");
    EXPECT_EQ(Status(1), "Error");
    auto* bar = ObjectAs<CStatusBar>(dialog->FindByKey("StatusBar"));
    EXPECT_STREQ(bar->GetFieldReason(0), "it has no usable name");

    // Two failures of different kinds, then a save.
    fs::create_symlink(base / "target", "e.txt");
    Table().ClearSelection();
    for (uint32_t row : { 2u, 4u, 5u, 1u })
        Table().SelectRow(row);
    Click("Extract");
    EXPECT_EQ(Status(0), "Error saving 3 attachments; 1 extracted.");
    EXPECT_STREQ(bar->GetFieldReason(0),
        "in row 2: it has no usable name; in row 4: it has no usable name; "
        "`e.txt': is a symbolic link, not followed");
    EXPECT_FALSE(fs::exists(base / "target"));
    EXPECT_EQ(ReadWholeFile("a.txt"), "alpha");
}

TEST_F(ExtractorTest, SymbolicLinkUnderTheNameIsNotFollowed)
{
    ShowFiles({ { "a.txt", "alpha" } });
    // The link sits in "out" under the attachment's name and points to a file outside it. The save
    // has to fail, and the target still reading "kept" shows that nothing was written through the
    // link.
    WriteWholeFile(base / "target", "kept");
    fs::create_symlink(base / "target", "a.txt");
    Table().SelectRow(1);
    Click("Extract");
    EXPECT_EQ(Status(0), "Error saving attachment `a.txt'");
    EXPECT_EQ(ReadWholeFile(base / "target"), "kept");
}

// Names that repeat within one extraction are numbered instead of the later
// attachment replacing the one just saved; a file that was there before
// the extraction is replaced.
TEST_F(ExtractorTest, RepeatedNamesInOneExtractionAreNumbered)
{
    // The second name loses its folder part and so clashes with the first and third. The number
    // goes before the extension, "a (2).txt", or to the end where there is none, "README (2)".
    ShowFiles({ { "a.txt", "first" }, { "dir/a.txt", "second" }, { "a.txt", "third" }, { "README", "r1" },
        { "README", "r2" } });
    // An older file does not count as a repeat: the first attachment takes over "a.txt", and
    // numbering starts with the second one.
    WriteWholeFile("a.txt", "there before");
    for (uint32_t row = 1; row <= 5; ++row)
        Table().SelectRow(row);
    Click("Extract");
    EXPECT_EQ(Entries(base / "out"),
        (std::vector<std::string> { "README", "README (2)", "a (2).txt", "a (3).txt", "a.txt" }));
    EXPECT_EQ(ReadWholeFile("a.txt"), "first");
    EXPECT_EQ(ReadWholeFile("a (2).txt"), "second");
    EXPECT_EQ(ReadWholeFile("a (3).txt"), "third");
    EXPECT_EQ(ReadWholeFile("README (2)"), "r2");
    EXPECT_EQ(Status(0), "Extracted 5 attachments.");
    // The next extraction starts afresh and replaces what the last one wrote.
    Table().ClearSelection();
    // Row 3 was "a (3).txt" a moment ago; alone in a new extraction it gets the plain name,
    // because the names used are remembered for a single extraction.
    Table().SelectRow(3);
    Click("Extract");
    EXPECT_EQ(ReadWholeFile("a.txt"), "third");
    EXPECT_EQ(Status(0), "Extracted 1 attachment.");
}

// ---- Files made from the message --------------------------------------------

// The calendar file tobrin-cli makes beside the attachments is a row after
// them: listed with its size, saved (numbered after an attachment of the
// same name) and opened like an attachment, with the CLI's very bytes.
TEST_F(ExtractorTest, MeetingRequestListsAndSavesTheCalendarFileAsTheCliDoes)
{
    const fs::path stream
        = Stream(MeetingRequestStream({ { "agenda.txt", "1. money" }, { "invite.ics", "mine" } }));
    ASSERT_TRUE(dialog->Show(stream.c_str()));
    Pump();
    fs::create_directories(base / "cli");
    const std::string cli = "cd '" + (base / "cli").string() + "' && " TOBRIN_CLI " extract '"
        + stream.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cli.c_str()), 0);
    const std::string made = ReadWholeFile(base / "cli" / "invite (2).ics");
    ASSERT_EQ(made.rfind("BEGIN:VCALENDAR", 0), 0u) << made;
    EXPECT_NE(made.find("SUMMARY:Budget review"), std::string::npos) << made;

    ASSERT_EQ(Table().GetRowCount(), 3u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(3), "invite.ics");
    EXPECT_EQ(Table().GetColumn(SizeColumn)->GetRowTip(3), ExactSize(made.size()));
    EXPECT_EQ(Status(0), ProductLine);
    for (uint32_t row = 1; row <= 3; ++row)
        Table().SelectRow(row);
    Click("Extract");
    EXPECT_EQ(
        Entries(base / "out"), (std::vector<std::string> { "agenda.txt", "invite (2).ics", "invite.ics" }));
    EXPECT_EQ(ReadWholeFile("invite.ics"), "mine");
    EXPECT_EQ(ReadWholeFile("invite (2).ics"), made);
    EXPECT_EQ(Status(0), "Extracted 3 attachments.");

    // Extract As proposes its name; a stream holding only the invitation
    // shows it instead of "No attachments found".
    chooser.answers = { ChooserResult::Chosen };
    chooser.paths = { (base / "chosen.ics").string() };
    Table().ClearSelection();
    Table().SetCurrentRow(3);
    Click("ExtractAs");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].proposedName, "invite.ics");
    EXPECT_EQ(ReadWholeFile(base / "chosen.ics"), made);
    dialog->ShowDroppedFile(Stream(MeetingRequestStream({})).c_str());
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "invite.ics");
    EXPECT_EQ(Status(0), ProductLine);
}

// A task's and a contact's file are rows after the attachments as the
// calendar file is: listed with their sizes and saved with the CLI's bytes.
TEST_F(ExtractorTest, TaskAndContactShowAndSaveTheirFilesAsTheCliDoes)
{
    const std::pair<std::string, std::string> cases[] = {
        { TaskMessageStream({ { "notes.txt", "figures" } }), "task.ics" },
        { ContactMessageStream({ { "notes.txt", "figures" } }), "contact.vcf" },
    };
    for (const auto& [bytes, name] : cases) {
        const fs::path stream = Stream(bytes);
        fs::remove_all(base / "cli");
        fs::create_directories(base / "cli");
        const std::string cli = "cd '" + (base / "cli").string() + "' && " TOBRIN_CLI " extract '"
            + stream.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cli.c_str()), 0);
        const std::string made = ReadWholeFile(base / "cli" / name);
        ASSERT_FALSE(made.empty()) << name;

        ASSERT_TRUE(dialog->Show(stream.c_str()));
        Pump();
        ASSERT_EQ(Table().GetRowCount(), 2u) << name;
        EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(2), name.c_str());
        EXPECT_EQ(Table().GetColumn(SizeColumn)->GetRowTip(2), ExactSize(made.size()));
        Table().ClearSelection();
        Table().SelectRow(2);
        Click("Extract");
        EXPECT_EQ(ReadWholeFile(base / "out" / name), made) << name;
    }
}

// Attached Outlook items as Outlook writes them: each row shows and saves the
// form tobrin-cli extract saves, under its name; a damaged item stays its
// stream under its plain name.
TEST_F(ExtractorTest, ItemsShowAndSaveInTheFormsTheCliSaves)
{
    const std::string forwarded = TnefWriter()
                                      .MessageHeader(1252, "IPM.Note")
                                      .Sender("Ann Smith", "SMTP:ann@example.com")
                                      .MessageText(TnefWriter::Subject, "Plans for May")
                                      .Date(TnefWriter::DateSent, 2027, 1, 4, 9, 30, 0)
                                      .MessageText(TnefWriter::Body, "See the notes.")
                                      .Bytes();
    const std::string meeting = MeetingRequestStream({});
    const std::string cut = meeting.substr(0, meeting.size() - 4);
    const std::pair<std::string, std::string> rows[] = {
        { "top.txt", "t" },
        { "Plans.eml", "" },
        { "Review.ics", "" },
        { "Ann.vcf", "" },
        { "Cut", cut },
    };
    const fs::path stream = Stream(TnefWriter()
                                       .MessageHeader()
                                       .File("top.txt", "t")
                                       .Item("Plans", forwarded)
                                       .Item("Review", meeting)
                                       .Item("Ann", ContactMessageStream())
                                       .Item("Cut", cut)
                                       .Bytes());
    fs::create_directories(base / "cli");
    const std::string cli = "cd '" + (base / "cli").string() + "' && " TOBRIN_CLI " extract '"
        + stream.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cli.c_str()), 0);

    ASSERT_TRUE(dialog->Show(stream.c_str()));
    Pump();
    ASSERT_EQ(Table().GetRowCount(), std::size(rows));
    for (uint32_t row = 1; row <= std::size(rows); ++row) {
        const auto& [name, raw] = rows[row - 1];
        const std::string made = ReadWholeFile(base / "cli" / name);
        ASSERT_FALSE(made.empty()) << name;
        if (!raw.empty()) {
            EXPECT_EQ(made, raw) << name;
        }
        EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(row), name.c_str());
        EXPECT_EQ(Table().GetColumn(SizeColumn)->GetRowTip(row), ExactSize(made.size())) << name;
        Table().SelectRow(row);
    }
    Click("Extract");
    EXPECT_EQ(Status(0), "Extracted 5 attachments.");
    for (const auto& [name, raw] : rows)
        EXPECT_EQ(ReadWholeFile(base / "out" / name), ReadWholeFile(base / "cli" / name)) << name;

    // Extract As proposes the saved name and writes the form.
    chooser.answers = { ChooserResult::Chosen };
    chooser.paths = { (base / "chosen.vcf").string() };
    Table().ClearSelection();
    Table().SetCurrentRow(4);
    Click("ExtractAs");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].proposedName, "Ann.vcf");
    EXPECT_EQ(ReadWholeFile(base / "chosen.vcf"), ReadWholeFile(base / "cli" / "Ann.vcf"));
}

// A calendar item of the public samples, which tobrin-cli lists as
// "471\tinvite.ics".
TEST_F(ExtractorTest, CorpusAppointmentShowsItsCalendarFile)
{
    const fs::path triples = TnefCorpusDir() / "triples.tnef";
    if (!fs::exists(triples))
        GTEST_SKIP() << "no corpus at " << triples;
    ASSERT_TRUE(dialog->Show(triples.c_str()));
    Pump();
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "invite.ics");
    EXPECT_STREQ(Table().GetColumn(SizeColumn)->GetRowTip(1), "471 bytes");
    EXPECT_EQ(Status(0), ProductLine);
    Table().SelectRow(1);
    Click("Extract");
    EXPECT_EQ(fs::file_size(base / "out" / "invite.ics"), 471u);
}

// ---- Extract As ---------------------------------------------------------------

TEST_F(ExtractorTest, ExtractAsAsksPerAttachmentAndCancellingStopsTheRest)
{
    ShowFiles({ { "..\\a.txt", "alpha" }, { "b.txt", "beta" }, { "c.txt", "gamma" } });
    fs::create_directories(base / "elsewhere");
    // Three rows are selected but two answers given. The cancelled second one ends the extraction,
    // so there are two requests and the third row is not asked about.
    chooser.answers = { ChooserResult::Chosen, ChooserResult::Cancelled };
    chooser.paths = { (base / "elsewhere" / "first.dat").string() };
    for (uint32_t row : { 1u, 2u, 3u })
        Table().SelectRow(row);
    Click("ExtractAs");
    ASSERT_EQ(chooser.requests.size(), 2u);
    // The folder part is already gone from both the title and the proposed name, just as it would
    // be for a plain "Extract".
    EXPECT_EQ(chooser.requests[0].title, "Extract `a.txt' As");
    EXPECT_EQ(chooser.requests[0].proposedName, "a.txt");
    EXPECT_TRUE(chooser.requests[0].save);
    EXPECT_EQ(chooser.requests[1].title, "Extract `b.txt' As");
    EXPECT_EQ(ReadWholeFile(base / "elsewhere" / "first.dat"), "alpha");
    EXPECT_TRUE(Entries(base / "out").empty());
    // After a cancel the product line comes back instead of a count, although the first attachment
    // has been saved and stays on disk.
    EXPECT_EQ(Status(0), ProductLine);
    EXPECT_EQ(Status(1), "Ready");
    EXPECT_TRUE(dialog->HasWindow());
}

TEST_F(ExtractorTest, ExtractAsSavesWhereverChosenAndCounts)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" } });
    // Each chosen path belongs to one attachment in row order, and its file name need not resemble
    // the attachment's.
    chooser.answers = { ChooserResult::Chosen, ChooserResult::Chosen };
    chooser.paths = { (base / "one").string(), (base / "two").string() };
    Table().SelectRow(1);
    Table().SelectRow(2);
    Click("ExtractAs");
    EXPECT_EQ(ReadWholeFile(base / "one"), "alpha");
    EXPECT_EQ(ReadWholeFile(base / "two"), "beta");
    EXPECT_EQ(Status(0), "Extracted 2 attachments.");
}

// While the chooser for the second attachment is open, the status tells
// that the first is saved, not that a save is under way.
TEST_F(ExtractorTest, StatusClaimsNoSaveWhileTheNextChooserIsOpen)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" } });
    chooser.answers = { ChooserResult::Chosen, ChooserResult::Cancelled };
    chooser.paths = { (base / "one").string() };
    std::vector<std::pair<std::string, std::string>> seen;
    // Runs inside the chooser call, so it reads the status in the middle of the extraction.
    // seen[0] is from before any save and is not checked; seen[1] is from after the first save and
    // before the second.
    chooser.whileOpen = [&] { seen.emplace_back(Status(0), Status(1)); };
    Table().SelectRow(1);
    Table().SelectRow(2);
    Click("ExtractAs");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, "Extracted 1 attachment.");
    EXPECT_EQ(seen[1].second, "Ready");
    EXPECT_EQ(ReadWholeFile(base / "one"), "alpha");
}

TEST_F(ExtractorTest, ExtractAsWithoutAChooserSaysWhatToInstall)
{
    ShowFiles({ { "a.txt", "alpha" } });
    // A missing chooser is told apart from a cancelled one: it ends the extraction as an error
    // with a hint, where cancelling leaves the state at "Ready".
    chooser.answers = { ChooserResult::NotInstalled };
    Table().SelectRow(1);
    Click("ExtractAs");
    EXPECT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(Status(0), "No file chooser found (install zenity).");
    EXPECT_EQ(Status(1), "Error");
    EXPECT_TRUE(Entries(base / "out").empty());
}

// A chooser named by TOBRIN_FILE_CHOOSER that cannot run: the status names
// it and says why, whatever else is installed.
struct ForcedChooser {
    const char* what;
    const char* chooser;
    std::string status;
};

void PrintTo(const ForcedChooser& forced, std::ostream* out) { *out << forced.chooser; }

class ExtractorForcedChooser : public ExtractorTest, public ::testing::WithParamInterface<ForcedChooser> { };

TEST_P(ExtractorForcedChooser, SaysWhichChooserFailedAndWhy)
{
    const std::string folder = (base / "out").string();
    ScopedEnvironment forced { "TOBRIN_FILE_CHOOSER", GetParam().chooser };
    ScopedEnvironment noPrograms { "PATH", folder.c_str() };
    ScopedEnvironment noBus { "DBUS_SESSION_BUS_ADDRESS", nullptr };
    ScopedEnvironment noRuntimeBus { "XDG_RUNTIME_DIR", folder.c_str() };
    SetFileChooserOverride(nullptr);
    ShowFiles({ { "a.txt", "alpha" } });
    Table().SelectRow(1);
    Click("ExtractAs");
    EXPECT_EQ(Status(0), GetParam().status);
    EXPECT_EQ(Status(1), "Error");
    EXPECT_TRUE(Entries(base / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Choosers, ExtractorForcedChooser,
    ::testing::Values(ForcedChooser { "Kdialog", "kdialog", "No file chooser: kdialog is not installed." },
        ForcedChooser { "Zenity", "zenity", "No file chooser: zenity is not installed." },
        ForcedChooser { "Portal", "portal",
            "No file chooser: the desktop portal needs a session bus, and there is none." }),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// While a chooser is open, clicks on the window are not taken: neither
// "Extract" again nor "Close" runs in the middle of the extraction.
TEST_F(ExtractorTest, WindowTakesNoClicksWhileAChooserIsOpen)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" } });
    chooser.answers = { ChooserResult::Chosen, ChooserResult::Chosen };
    chooser.paths = { (base / "one").string(), (base / "two").string() };
    // The clicks are queued and pumped while the extraction is still waiting for its answer, once
    // per chooser call. A click taken by "Extract" would leave files in "out", and one taken by
    // "Close" would end the window; the checks below rule out both, and also that the clicks are
    // kept and acted on later.
    chooser.whileOpen = [this] {
        PushClick(*dialog, 50, 23); // Extract
        PushClick(*dialog, 50, 93); // Close
        Pump();
    };
    Table().SelectRow(1);
    Table().SelectRow(2);
    Click("ExtractAs");
    EXPECT_EQ(chooser.requests.size(), 2u);
    EXPECT_TRUE(dialog->HasWindow());
    EXPECT_TRUE(Entries(base / "out").empty());
    EXPECT_EQ(ReadWholeFile(base / "two"), "beta");
    EXPECT_EQ(Status(0), "Extracted 2 attachments.");
}

// A chosen path far longer than 255 bytes shows whole in the status.
TEST_F(ExtractorTest, LongPathShowsWholeInTheErrorStatus)
{
    ShowFiles({ { "a.txt", "alpha" } });
    // The folder does not exist, and its 300 character name is longer than common Linux file
    // systems allow, so the save must fail and bring the path into the message.
    const std::string path = (base / std::string(300, 'd') / "a.txt").string();
    chooser.answers = { ChooserResult::Chosen };
    chooser.paths = { path };
    Table().SelectRow(1);
    Click("ExtractAs");
    EXPECT_EQ(Status(0), "Error saving attachment `" + path + "'");
    EXPECT_EQ(Status(1), "Error");
}

// A name holding a conversion spec is shown as it stands.
TEST_F(ExtractorTest, NameIsNeverTakenAsAFormat)
{
    ShowFiles({ { "%s%n%x.txt", "x" } });
    Table().SelectRow(1);
    chooser.answers = { ChooserResult::Chosen };
    // The folder "missing" is never created, which forces the error message that quotes the path.
    // The title and the status are thus both tried with a name full of conversion specs.
    chooser.paths = { (base / "missing" / "%s%n.txt").string() };
    Click("ExtractAs");
    EXPECT_EQ(chooser.requests.at(0).title, "Extract `%s%n%x.txt' As");
    EXPECT_EQ(Status(0), "Error saving attachment `" + (base / "missing" / "%s%n.txt").string() + "'");
}

// ---- About and the end of a run ----------------------------------------------

TEST_F(ExtractorTest, AboutOpensItsBoxAndOkayClosesIt)
{
    ShowFiles({ { "a.txt", "alpha" } });
    auto* about = ObjectAs<CButtonDlg>(dialog->FindByKey("About"));
    ASSERT_NE(about, nullptr);
    CDialog& box = about->GetNestedDialog();
    // The test keeps a plain pointer and does not delete the clicker. It reads the clicker after
    // the box has closed but while the box and its list of children still exist.
    auto* clicker = new COkayClicker;
    box.GetObjects().Insert(clicker, CObjectList::AtEnd);
    // The box opens and closes within this call: the clicker queues the click on "Okay" during the
    // opening, and without it nothing would close the box.
    Click("About");
    EXPECT_EQ(clicker->attaches, 1);
    EXPECT_TRUE(clicker->wasModal);
    EXPECT_EQ(clicker->title, "About Tobrin v" TOBRIN_VERSION);
    EXPECT_FALSE(box.HasWindow());
    // "Okay" leaves the result 1; the main window then has to be the modal screen again, with its
    // status untouched.
    EXPECT_EQ(box.GetResult(), 1);
    EXPECT_TRUE(dialog->HasWindow());
    EXPECT_EQ(ModalScreen(), dialog.get());
    EXPECT_EQ(Status(0), ProductLine);
}

// The wheel through the real event path: over the table one notch scrolls
// three rows, the selection and the cursor row stay; over a button nothing
// scrolls.
TEST_F(ExtractorTest, WheelOverTheTableScrollsItsRows)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 1; i <= 40; ++i)
        files.emplace_back("file" + std::to_string(i) + ".txt", "x");
    ShowFiles(files);
    ClickRow(2);
    ASSERT_EQ(Table().GetCurrentRow(), 2u);
    const uint32_t id = SDL_GetWindowID(SdlWindowOf(dialog->Handle()));
    const int32_t x = Table().GetX() + 50;
    const int32_t y = RowY(5);
    PushSdlWheel(id, 0, -2, x, y);
    Pump();
    EXPECT_EQ(Table().GetScrollBar().GetValue(), 6u);
    EXPECT_EQ(Table().GetColumn(NameColumn)->GetFirstVisible(), 7u);
    EXPECT_EQ(Table().GetCurrentRow(), 2u);
    EXPECT_TRUE(Table().IsRowSelected(2));
    EXPECT_EQ(Table().GetNthSelectedRow(2), 0u);
    PushSdlWheel(id, 0, 1, x, y);
    Pump();
    EXPECT_EQ(Table().GetColumn(NameColumn)->GetFirstVisible(), 4u);
    PushSdlWheel(id, 0, -1, 50, 23); // over "Extract"
    Pump();
    EXPECT_EQ(Table().GetColumn(NameColumn)->GetFirstVisible(), 4u);
}

// ---- Opening with the desktop, dropping, tooltips ----------------------------

// A stand-in xdg-open on the PATH that writes its arguments, one a line.
class ExtractorDesktopTest : public ExtractorTest {
protected:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        fs::create_directories(base / "bin");
        fs::create_directories(base / "run");
        fs::permissions(base / "run", fs::perms::owner_all);
        // The script writes to "opened.part" and then renames it. The rename happens in one step
        // within the folder, so once "opened" exists its contents are complete.
        WriteWholeFile(base / "bin" / "xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (base / "opened.part").string()
                + "'\nmv '" + (base / "opened.part").string() + "' '" + (base / "opened").string() + "'\n");
        fs::permissions(base / "bin" / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", ((base / "bin").string() + ":" + oldPath).c_str(), 1);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        oldRuntime = runtime ? runtime : "";
        // Sends the folder for opened files into the test's own tree, where the test can check its
        // place and TearDown removes whatever is left.
        setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    }
    void TearDown() override
    {
        // The variables belong to the whole process, so they are put back before the tests that
        // follow.
        setenv("PATH", oldPath.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        ExtractorTest::TearDown();
    }
    std::string Opened()
    {
        // The opener is a process of its own and finishes in its own time. The wait is at most 200
        // times 10 ms, about two seconds; if no file appears the result is empty, which the caller
        // can check.
        for (int i = 0; i < 200 && !fs::exists(base / "opened"); ++i)
            usleep(10000);
        return fs::exists(base / "opened") ? ReadWholeFile(base / "opened") : std::string();
    }
    CStatusBar& Bar() { return *ObjectAs<CStatusBar>(dialog->FindByKey("StatusBar")); }
    std::string oldPath;
    std::string oldRuntime;
};

TEST_F(ExtractorDesktopTest, DoubleClickOpensTheRowFromAPrivateFolder)
{
    ShowFiles({ { "a.txt", "alpha" }, { "..\\b.sh", "#!/bin/sh\n" } });
    ClickRow(2);
    // The faked clock is not moved between the two clicks, so they count as a double click.
    ClickRow(2);
    const std::string opened = Opened();
    ASSERT_FALSE(opened.empty()) << "xdg-open was not started";
    // Cuts off the newline that the script prints after each argument. A second argument would
    // leave a newline inside the text and fail the comparison below.
    const fs::path file = opened.substr(0, opened.size() - 1);
    const fs::path folder = dialog->GetOpenFolder();
    EXPECT_EQ(file, folder / "b.sh");
    EXPECT_EQ(folder.parent_path(), base / "run");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // Readable and writable for the owner and nothing more: a script from an attachment is saved
    // without the right to execute, even though it starts with "#!".
    EXPECT_EQ(
        fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadWholeFile(file), "#!/bin/sh\n");
    EXPECT_EQ(Status(0), "Opening `b.sh'");
    EXPECT_EQ(Status(1), "Ready");
    EXPECT_TRUE(Entries(base / "out").empty());
    // Destroying the dialog removes the folder with the opened files. `folder` is a copy of the
    // path, so it can still be used, and the reset in TearDown then finds nothing to do.
    dialog.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// Enter on the table opens the row under the keyboard cursor as a double
// click does; a single click does not.
TEST_F(ExtractorDesktopTest, EnterOpensTheCursorRow)
{
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" } });
    ClickRow(2);
    EXPECT_TRUE(Opened().empty());
    PressKey(*dialog, SDL_SCANCODE_UP, SDLK_UP);
    PressKey(*dialog, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump();
    const std::string opened = Opened();
    ASSERT_FALSE(opened.empty()) << "xdg-open was not started";
    EXPECT_EQ(fs::path(opened.substr(0, opened.size() - 1)), fs::path(dialog->GetOpenFolder()) / "a.txt");
    EXPECT_EQ(Status(0), "Opening `a.txt'");
    EXPECT_TRUE(dialog->HasWindow());
}

// An item opens in its form, so the desktop gives it to the program of its kind.
TEST_F(ExtractorDesktopTest, DoubleClickOpensAnItemInItsForm)
{
    const std::string task = TaskMessageStream();
    WriteWholeFile(base / "task.dat", task);
    const std::string cli = TOBRIN_CLI " calendar '" + (base / "task.dat").string() + "' > '"
        + (base / "task.ics").string() + "'";
    ASSERT_EQ(std::system(cli.c_str()), 0);
    ASSERT_TRUE(dialog->Show(
        Stream(TnefWriter().MessageHeader().File("a.txt", "a").Item("Report", task).Bytes()).c_str()));
    Pump();
    ClickRow(2);
    ClickRow(2);
    const std::string opened = Opened();
    ASSERT_FALSE(opened.empty()) << "xdg-open was not started: " << Status(0) << " / "
                                 << Bar().GetFieldReason(0);
    const fs::path file = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(file, fs::path(dialog->GetOpenFolder()) / "Report.ics");
    EXPECT_EQ(ReadWholeFile(file), ReadWholeFile(base / "task.ics"));
    EXPECT_EQ(Status(0), "Opening `Report.ics'");
}

TEST_F(ExtractorDesktopTest, TwoSlowClicksOnARowOpenNothing)
{
    ShowFiles({ { "a.txt", "alpha" } });
    ClickRow(1);
    // Moves the faked clock on between the clicks, far enough that the second one starts a new
    // click instead of completing a double click.
    FakeNow() += 800;
    ClickRow(1);
    EXPECT_NE(Status(0), "Opening `a.txt'");
    // The folder is made when the first attachment is opened, so an empty path shows that no
    // opening was begun.
    EXPECT_TRUE(dialog->GetOpenFolder().empty()) << "nothing was saved to be opened";
}

TEST_F(ExtractorDesktopTest, OpenerMissingNamesTheFailure)
{
    ShowFiles({ { "z.txt", "zeta" }, { "a.txt", "alpha" } });
    setenv("PATH", (base / "out").c_str(), 1);
    ClickRow(2);
    ClickRow(2);
    EXPECT_EQ(Status(0), "Error opening attachment `a.txt'");
    EXPECT_EQ(Status(1), "Error");
    // The reason is kept beside the message and not in it; the status bar's tooltip joins the two.
    EXPECT_EQ(Bar().GetFieldReason(0), std::string("xdg-open is not installed"));
}

// An opener that starts and then fails (xdg-open knows no application for
// the type: exit status 3) shows its failure once it ends.
TEST_F(ExtractorDesktopTest, OpenerThatFailsLaterNamesTheFailure)
{
    WriteWholeFile(base / "bin" / "xdg-open", "#!/bin/sh\nexit 3\n");
    ShowFiles({ { "z.txt", "zeta" }, { "a.txt", "alpha" } });
    ClickRow(2);
    ClickRow(2);
    EXPECT_EQ(Status(0), "Opening `a.txt'");
    for (int i = 0; i < 500 && Status(1) != "Error"; ++i) {
        usleep(10000);
        FakeNow() += 200;
        Pump();
    }
    EXPECT_EQ(Status(0), "Error opening attachment `a.txt'");
    EXPECT_EQ(Status(1), "Error");
    EXPECT_EQ(Bar().GetFieldReason(0),
        std::string("xdg-open found no application or tool to open it (exit status 3)"));
}

// Drops as the window system delivers them: one file alone, or several
// between a begin and a complete.
void Drop(const CScreen& screen, const std::vector<fs::path>& paths, bool grouped)
{
    const uint32_t id = SDL_GetWindowID(SdlWindowOf(screen.Handle()));
    auto push = [id](uint32_t type, const char* file) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = type;
        event.drop.windowID = id;
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    if (grouped)
        push(SDL_DROPBEGIN, nullptr);
    for (const fs::path& path : paths)
        push(SDL_DROPFILE, path.c_str());
    if (grouped)
        push(SDL_DROPCOMPLETE, nullptr);
    while (PumpMessage(0)) { }
}

TEST_F(ExtractorDesktopTest, DroppedFileReplacesTheListUnlessItIsNoTnefStream)
{
    ShowFiles({ { "a.txt", "alpha" } });
    auto drop = [&](const fs::path& path) { Drop(*dialog, { path }, false); };
    WriteWholeFile(base / "notes.txt", "not a stream");
    drop(base / "notes.txt");
    EXPECT_EQ(Status(0), "`" + (base / "notes.txt").string() + "': not ms-tnef data");
    EXPECT_EQ(Status(1), "Error");
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "a.txt");

    TnefWriter writer;
    writer.MessageHeader().File("x.doc", "xx").File("y.doc", "yyy");
    WriteWholeFile(base / "other.dat", writer.Bytes());
    drop(base / "other.dat");
    ASSERT_EQ(Table().GetRowCount(), 2u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(2), "y.doc");
    EXPECT_STREQ(Table().GetColumn(SizeColumn)->GetRowTip(2), "3 bytes");
    EXPECT_EQ(Status(0), ProductLine);
    Table().SelectRow(2);
    Click("Extract");
    EXPECT_EQ(ReadWholeFile(base / "out" / "y.doc"), "yyy");
}

TEST_F(ExtractorDesktopTest, TooltipsShowCutTextsAndReasons)
{
    const std::string longName = std::string(60, 'n') + ".txt";
    ShowFiles({ { "a.txt", "alpha" }, { "b.txt", "beta" }, { longName, "x" } });
    const int32_t statusY = 358;
    EXPECT_EQ(Bar().TooltipAt(100, statusY), ""); // the product line fits
    EXPECT_EQ(Bar().TooltipAt(360, statusY), "");
    const int32_t nameX = Table().GetX() + 50;
    EXPECT_EQ(Table().CutCellTextAt(nameX, RowY(2)), nullptr);
    ASSERT_NE(Table().CutCellTextAt(nameX, RowY(3)), nullptr);
    EXPECT_EQ(Table().CutCellTextAt(nameX, RowY(3)), longName);
    // A save into a folder that does not exist: the reason is the system's.
    chooser.answers = { ChooserResult::Chosen };
    chooser.paths = { (base / "missing" / "a.txt").string() };
    Table().SelectRow(1);
    Click("ExtractAs");
    const std::string message = "Error saving attachment `" + (base / "missing" / "a.txt").string() + "'";
    EXPECT_EQ(Status(0), message);
    EXPECT_EQ(Bar().TooltipAt(100, statusY), message + ": " + std::strerror(ENOENT));
}

// A file that cannot be read says why, not that it is no TNEF stream; of
// several files dropped at once the first is shown and the status says so.
TEST_F(ExtractorDesktopTest, DropsSayWhyAFileIsNotShownAndWhichOfSeveralIs)
{
    ShowFiles({ { "a.txt", "alpha" } });
    const fs::path missing = base / "no-such.dat";
    Drop(*dialog, { missing }, false);
    EXPECT_EQ(Status(0), "`" + missing.string() + "': " + std::strerror(ENOENT));
    EXPECT_EQ(Status(1), "Error");
    Drop(*dialog, { base / "out" }, true);
    EXPECT_EQ(Status(0), "`" + (base / "out").string() + "': " + std::strerror(EISDIR));
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "a.txt");

    WriteWholeFile(base / "one.dat", TnefWriter().MessageHeader().File("one.doc", "1").Bytes());
    WriteWholeFile(base / "two.dat", TnefWriter().MessageHeader().File("two.doc", "2").Bytes());
    Drop(*dialog, { base / "one.dat", base / "two.dat" }, true);
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "one.doc");
    EXPECT_EQ(Status(0), ProductLine + " (the first of 2 files dropped)");
    EXPECT_EQ(Status(1), "Ready");
    Drop(*dialog, { missing, base / "two.dat" }, true);
    EXPECT_EQ(Status(0),
        "`" + missing.string() + "': " + std::strerror(ENOENT) + " (the first of 2 files dropped)");
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "one.doc");
}

// A tooltip shown over the table goes with the stream it belonged to.
TEST_F(ExtractorDesktopTest, DropHidesTheTooltipOfTheStreamShownBefore)
{
    const std::string longName = std::string(60, 'n') + ".txt";
    ShowFiles({ { "a.txt", "alpha" }, { longName, "x" } });
    Activate(*dialog);
    const int32_t x = Table().GetX() + 50;
    const int32_t y = RowY(2);
    dialog->MovePointer(x, y);
    PushMotion(*dialog, x, y);
    Pump();
    FakeNow() += CScreen::TooltipDelayMs;
    Pump();
    ASSERT_NE(dialog->GetTooltipHandle(), nullptr);
    WriteWholeFile(base / "other.dat", TnefWriter().MessageHeader().File("x.doc", "xx").Bytes());
    Drop(*dialog, { base / "other.dat" }, false);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "x.doc");
    EXPECT_EQ(dialog->GetTooltipHandle(), nullptr);
}

// The about box's child that presses Escape as soon as the box opens.
class CEscapePresser : public CObject {
public:
    bool Attach(CScreen* owner) override
    {
        if (owner && owner->HasWindow()) {
            const uint32_t id = SDL_GetWindowID(SdlWindowOf(owner->Handle()));
            // The focus event is queued ahead of the keys, so the box counts as focused by the
            // time Escape arrives.
            PushSdlWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
            PushSdlKey(id, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
            PushSdlKey(id, false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        }
        return CObject::Attach(owner);
    }
    // Refuses the focus, so that this extra child cannot take it from "Okay", which the test
    // expects to hold it.
    bool Focus(int) override { return false; }
};

// The about box opens with the focus on "Okay" and Escape closes it as
// "Okay" does; the main window opens with the focus on its first button,
// which Enter presses, and Escape closes it.
TEST_F(ExtractorTest, KeyboardWorksFromTheStart)
{
    ShowFiles({ { "a.txt", "alpha" } });
    EXPECT_TRUE(dialog->FindByKey("Extract")->GetHasFocus());
    auto* about = ObjectAs<CButtonDlg>(dialog->FindByKey("About"));
    ASSERT_NE(about, nullptr);
    CDialog& box = about->GetNestedDialog();
    box.GetObjects().Insert(new CEscapePresser, CObjectList::AtEnd);
    Click("About");
    EXPECT_FALSE(box.HasWindow());
    EXPECT_EQ(box.GetResult(), 1);
    EXPECT_TRUE(box.GetOkObject()->GetHasFocus());
    EXPECT_TRUE(dialog->HasWindow());
    dialog->GetObjects().UnfocusAll();
    dialog->FindByKey("Extract")->Focus(FocusTake);
    Activate(*dialog);
    PushKey(*dialog, true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKey(*dialog, false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump();
    EXPECT_EQ(Status(0), SelectHint);
    // Escape on the main window closes it, as "Close" does.
    PushKey(*dialog, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(*dialog, false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Pump();
    EXPECT_FALSE(dialog->HasWindow());
    EXPECT_FALSE(dialog->IsQuitRequested());
}

// The window's own keys: Escape and Control+W close it, Control+Q closes
// it and asks for no further window, F1 opens the about box.
TEST_F(ExtractorTest, WindowKeysCloseQuitAndOpenTheAboutBox)
{
    const struct {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint16_t mod;
        bool closes;
        bool quits;
    } cases[] = {
        { "Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, true, false },
        { "Control+W", SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL, true, false },
        { "Control+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL, true, true },
        { "W alone", SDL_SCANCODE_W, SDLK_w, 0, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog = std::make_unique<ExtractorDialog>();
        ShowFiles({ { "a.txt", "alpha" } });
        Activate(*dialog);
        if (c.mod)
            PushKey(*dialog, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
        PressKey(*dialog, c.scancode, c.keycode, c.mod);
        if (c.mod)
            PushKey(*dialog, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
        Pump();
        EXPECT_EQ(dialog->HasWindow(), !c.closes);
        EXPECT_EQ(dialog->IsQuitRequested(), c.quits);
    }

    // F1: the about box runs (an Escape inside closes it) and the window
    // stays.
    dialog = std::make_unique<ExtractorDialog>();
    ShowFiles({ { "a.txt", "alpha" } });
    auto* about = ObjectAs<CButtonDlg>(dialog->FindByKey("About"));
    ASSERT_NE(about, nullptr);
    auto* presser = new CEscapePresser;
    about->GetNestedDialog().GetObjects().Insert(presser, CObjectList::AtEnd);
    about->GetNestedDialog().SetResult(7);
    Activate(*dialog);
    PressKey(*dialog, SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_EQ(about->GetNestedDialog().GetResult(), 1) << "closed by Escape as its Okay";
    EXPECT_TRUE(dialog->HasWindow());
}

// A dialog whose first drawing asks for something to end the run.
class CEndingExtractor : public ExtractorDialog {
public:
    // Run does not return until the window is closed, so the test needs a hook that is called
    // during the run, and drawing serves as one. The request waits for the window and for the
    // "Cancel" child, which shows that the description has been read.
    bool Draw() override
    {
        if (HasWindow() && !asked && FindByKey("Cancel")) {
            // Set before the call, so that a drawing caused by `ask` itself does not ask again.
            asked = true;
            ask(*this);
        }
        return ExtractorDialog::Draw();
    }
    // Has to be set before Run, as calling an empty std::function throws.
    std::function<void(CScreen&)> ask;
    bool asked = false;
};

TEST_F(ExtractorTest, CloseBoxEndsTheRun)
{
    TnefWriter writer;
    writer.MessageHeader().File("a.txt", "alpha");
    // A separate extractor: the fixture's own `dialog` exists but is not shown here, so no modal
    // screen may be left once this run ends.
    CEndingExtractor ending;
    ending.ask = [](CScreen& screen) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(SdlWindowOf(screen.Handle()));
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
    };
    EXPECT_TRUE(ending.Run(Stream(writer.Bytes()).c_str()));
    EXPECT_TRUE(ending.asked);
    EXPECT_FALSE(ending.HasWindow());
    EXPECT_EQ(ModalScreen(), nullptr);
    // The attachments outlast the window and can still be read after the run.
    EXPECT_EQ(ending.GetAttachments().Count(), 1u);
}

TEST_F(ExtractorTest, CloseButtonEndsTheRun)
{
    TnefWriter writer;
    writer.MessageHeader().File("a.txt", "alpha");
    CEndingExtractor ending;
    // Starts from a result other than the expected one, so the 0 at the end must have come from
    // the "Close" button.
    ending.SetResult(1);
    ending.ask = [](CScreen& screen) { PushClick(screen, 50, 93); };
    EXPECT_TRUE(ending.Run(Stream(writer.Bytes()).c_str()));
    EXPECT_FALSE(ending.HasWindow());
    EXPECT_EQ(ending.GetResult(), 0);
    EXPECT_TRUE(Entries(base / "out").empty());
}

} // namespace

// ---- Messages and mboxes ------------------------------------------------------

// A message shows its TNEF part's attachments; of several parts the first,
// the status saying how many there are; a message without one is not shown.
TEST_F(ExtractorTest, MessagesShowTheirFirstTnefPart)
{
    const std::string first = TnefWriter().MessageHeader().File("one.doc", "1").Bytes();
    const std::string second
        = TnefWriter().MessageHeader().File("two.doc", "22").File("three.doc", "333").Bytes();
    WriteWholeFile(base / "mail.eml", OutlookMessage("One", first));
    ASSERT_TRUE(dialog->Show((base / "mail.eml").c_str()));
    ASSERT_EQ(Table().GetRowCount(), 1u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(1), "one.doc");
    EXPECT_EQ(Status(0), ProductLine);

    WriteWholeFile(base / "inbox",
        Mbox({ MailMessage("Plain", TextPart("x")), OutlookMessage("Two", second),
            OutlookMessage("One", first) }));
    Drop(*dialog, { base / "inbox" }, true);
    ASSERT_EQ(Table().GetRowCount(), 2u);
    EXPECT_STREQ(Table().GetColumn(NameColumn)->GetRowText(2), "three.doc");
    EXPECT_EQ(Status(0), "Showing 2/winmail.dat, the first of 2 TNEF parts.");
    Table().SelectRow(2);
    Click("Extract");
    EXPECT_EQ(ReadWholeFile("three.doc"), "333");

    WriteWholeFile(base / "plain.eml", MailMessage("Plain", TextPart("no attachments")));
    Drop(*dialog, { base / "plain.eml" }, true);
    EXPECT_EQ(Status(0), "`" + (base / "plain.eml").string() + "': no TNEF part in this message");
    EXPECT_EQ(Table().GetRowCount(), 2u);
    ExtractorDialog other;
    EXPECT_FALSE(other.Run((base / "plain.eml").c_str()));
    EXPECT_EQ(
        other.GetReadFailure(), "`" + (base / "plain.eml").string() + "': no TNEF part in this message");
}
