// What the extractor's window does beyond a selection's save, on SDL's
// headless driver: "Extract All" into a folder from the folder chooser,
// File > Open and Control+O showing another stream in the same window
// (its title "NAME - Tobrin"), and a row dragged out of the window.

#include "app/extractor_dialog.h"
#include "tests/app/extractor_window_fixture.h"

#include "controls/file_dialog.h"
#include "controls/menu.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "platform/drag_source.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t NameColumn = ExtractorDialog::NameColumn;

// What the stand-in drag was offered, and its answer.
std::vector<std::vector<std::string>> dragged;
std::vector<std::string> draggedBytes;

DragOutcome StandInDrag(const std::vector<std::string>& paths)
{
    dragged.push_back(paths);
    for (const std::string& path : paths)
        draggedBytes.push_back(ReadWholeFile(path));
    return DragOutcome::Dropped;
}

class ExtractorActionsTest : public ExtractorWindowTest {
protected:
    ExtractorActionsTest()
        : ExtractorWindowTest("tobrin-actions-", StandInChooser)
    {
    }
    void SetUp() override
    {
        dragged.clear();
        draggedBytes.clear();
        SetDragSourceOverride(StandInDrag);
        ExtractorWindowTest::SetUp();
    }
    void TearDown() override
    {
        ExtractorWindowTest::TearDown();
        SetDragSourceOverride(nullptr);
    }
    fs::path Write(const char* name, const std::string& bytes)
    {
        WriteWholeFile(base / name, bytes);
        return base / name;
    }
    std::string Reason() { return ObjectAs<CStatusBar>(dialog->FindByKey("StatusBar"))->GetFieldReason(0); }
    std::vector<std::string> Names() { return Column(NameColumn); }
    std::string WindowTitle() { return SDL_GetWindowTitle(SdlWindowOf(dialog->Handle())); }
};

// Every row, selected or not, goes into the chosen folder in the form the
// CLI saves it in (a damaged item as its stream); a row without a usable
// name is named in the status, and the others are counted.
TEST_F(ExtractorActionsTest, ExtractAllSavesEveryRowIntoTheChosenFolderAsTheCliDoes)
{
    const std::string forwarded = TnefWriter()
                                      .MessageHeader(1252, "IPM.Note")
                                      .Sender("Ann Smith", "SMTP:ann@example.com")
                                      .MessageText(TnefWriter::Subject, "Plans for May")
                                      .MessageText(TnefWriter::Body, "See the notes.")
                                      .Bytes();
    const std::string meeting = MeetingRequestStream({});
    const std::string cut = meeting.substr(0, meeting.size() - 4);
    const fs::path stream = Write("winmail.dat",
        TnefWriter()
            .MessageHeader()
            .File("top.txt", "t")
            .Item("Plans", forwarded)
            .Item("Review", meeting)
            .Item("Ann", ContactMessageStream())
            .Item("Cut", cut)
            .File("", "nameless")
            .Bytes());
    fs::create_directories(base / "cli");
    const std::string cli = "cd '" + (base / "cli").string() + "' && " TOBRIN_CLI " extract '"
        + stream.string() + "' >/dev/null 2>&1";
    ASSERT_GE(std::system(cli.c_str()), 0);
    ASSERT_TRUE(dialog->Show(stream.c_str()));
    Pump();
    ASSERT_EQ(
        Names(), (std::vector<std::string> { "top.txt", "Plans.eml", "Review.ics", "Ann.vcf", "Cut", "" }));

    // Cancelled: nothing is written.
    ControlKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].folder);
    EXPECT_EQ(asked[0].title, "Extract All Into");
    EXPECT_EQ(Status(), ExtractorDialog::ProductLine);

    fs::create_directories(base / "all");
    chosenPath = (base / "all").string();
    Table().SelectRow(2); // a selection changes nothing
    ControlKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_EQ(asked.size(), 2u);
    for (const char* name : { "top.txt", "Plans.eml", "Review.ics", "Ann.vcf", "Cut" }) {
        const std::string made = ReadWholeFile(base / "cli" / name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_EQ(ReadWholeFile(base / "all" / name), made) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(base / "all"), fs::directory_iterator()), 5);
    EXPECT_EQ(Status(), "Error saving attachment in row 6; 5 others extracted.");
    EXPECT_EQ(Reason(), "it has no usable name");
    EXPECT_TRUE(fs::is_empty(base / "out"));
    // The next folder chooser starts in the folder chosen.
    EXPECT_STREQ(CFileDialog::LastFolder(), chosenPath.c_str());
}

// A folder that cannot be opened says so; the "Extract All" button and the
// File menu's item ask as Control+E does.
TEST_F(ExtractorActionsTest, ExtractAllFromTheButtonAndTheMenuAndAFolderThatIsGone)
{
    ASSERT_TRUE(
        dialog->Show(Write("winmail.dat", TnefWriter().MessageHeader().File("a.txt", "a").Bytes()).c_str()));
    Pump();
    chosenPath = (base / "gone").string();
    CObject* button = dialog->FindByKey("ExtractAll");
    ASSERT_NE(button, nullptr);
    ClickAt(*dialog, button->GetX() + 10, button->GetY() + 10);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Status(), "Cannot extract into `" + chosenPath + "'");
    EXPECT_EQ(Reason(), "No such file or directory");

    chosenPath = (base / "out").string();
    auto* menu = ObjectAs<CMenuButton>(dialog->FindByKey("FileMenu"));
    ASSERT_NE(menu, nullptr);
    ClickAt(*dialog, menu->GetX() + 10, menu->GetY() + 10);
    ASSERT_NE(menu->GetSubMenu(), nullptr);
    ASSERT_TRUE(menu->GetSubMenu()->HasWindow());
    CObject* item = menu->GetSubMenu()->FindByKey("MenuExtractAll");
    ASSERT_NE(item, nullptr);
    ClickAt(*menu->GetSubMenu(), item->GetX() + 10, item->GetY() + 5);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].folder);
    EXPECT_EQ(ReadWholeFile(base / "out" / "a.txt"), "a");
    EXPECT_EQ(Status(), "Extracted 1 attachment.");
}

// Control+O and File > Open show another stream (or a message holding one)
// in the same window, its name in the title; a file that cannot be shown
// says why and leaves what was shown.
TEST_F(ExtractorActionsTest, OpenShowsAnotherFileInTheSameWindow)
{
    ASSERT_TRUE(
        dialog->Show(Write("first.dat", TnefWriter().MessageHeader().File("a.txt", "a").Bytes()).c_str()));
    Pump();
    EXPECT_EQ(WindowTitle(), "first.dat - Tobrin");
    const WindowHandle window = dialog->Handle();

    chosenPath
        = Write("second.dat", TnefWriter().MessageHeader().File("b.txt", "b").File("c.txt", "c").Bytes());
    ControlKey(SDL_SCANCODE_O, SDLK_o);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].folder);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(dialog->Handle(), window);
    EXPECT_EQ(Names(), (std::vector<std::string> { "b.txt", "c.txt" }));
    EXPECT_EQ(WindowTitle(), "second.dat - Tobrin");
    EXPECT_STREQ(dialog->GetTitle(), "second.dat - Tobrin");

    chosenPath = Write("notes.txt", "not a stream\n");
    auto* menu = ObjectAs<CMenuButton>(dialog->FindByKey("FileMenu"));
    ASSERT_NE(menu, nullptr);
    ClickAt(*dialog, menu->GetX() + 10, menu->GetY() + 10);
    ASSERT_TRUE(menu->GetSubMenu() && menu->GetSubMenu()->HasWindow());
    CObject* item = menu->GetSubMenu()->FindByKey("MenuOpen");
    ClickAt(*menu->GetSubMenu(), item->GetX() + 10, item->GetY() + 5);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(Status(), "`" + chosenPath + "': not ms-tnef data");
    EXPECT_EQ(Names(), (std::vector<std::string> { "b.txt", "c.txt" }));
    EXPECT_EQ(WindowTitle(), "second.dat - Tobrin");

    // A later command of the window is not taken for the menu's old choice.
    chosenPath.clear();
    CEvent command;
    command.SetPlain(DeviceCommand, CommandChosen);
    dialog->HandleEvent(command);
    EXPECT_EQ(asked.size(), 2u);
}

// A press on a row dragged a few pixels past the window's edge drags that
// row's file out, staged in the private folder; short of that distance
// nothing is dragged, and the table's selection stays.
TEST_F(ExtractorActionsTest, ARowDraggedOutOfTheWindowOffersItsStagedFile)
{
    ASSERT_TRUE(dialog->Show(
        Write("winmail.dat", TnefWriter().MessageHeader().File("a.txt", "a").File("b.bin", "\1\2\3").Bytes())
            .c_str()));
    Pump();
    const int32_t x = Table().GetX() + 60;
    const int32_t y = RowY(2);
    PushButton(*dialog, true, x, y);
    PushMotion(*dialog, dialog->GetWidth() + 2, y);
    Pump();
    EXPECT_TRUE(dragged.empty());
    EXPECT_TRUE(Table().IsRowSelected(2));
    PushMotion(*dialog, dialog->GetWidth() + 20, y);
    Pump();
    ASSERT_EQ(dragged.size(), 1u);
    ASSERT_EQ(dragged[0].size(), 1u);
    EXPECT_EQ(dragged[0][0], dialog->GetOpenFolder() + "/b.bin");
    EXPECT_EQ(draggedBytes[0], "\1\2\3");
    EXPECT_EQ(Status(), "Dropped `b.bin'.");
    PushButton(*dialog, false, dialog->GetWidth() + 20, y);
    Pump();
}

} // namespace
