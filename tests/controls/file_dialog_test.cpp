// The file dialog over the desktop's chooser: what it asks the chooser (via
// the chooser's test seam), what it answers, the process-wide memories, and
// that the program's screens take no input while a chooser is open.

#include "controls/file_dialog.h"

#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the stand-in chooser saw and does.
struct Chooser {
    FileChooserRequest request;
    int calls = 0;
    ChooserResult answer = ChooserResult::Cancelled;
    std::string path;
    bool wasRunning = false;
    const CFileDialog* dialog = nullptr;
    std::function<void()> whileOpen;
};

Chooser* chooser = nullptr;

ChooserResult StandIn(const FileChooserRequest& request, std::string& chosen)
{
    chooser->request = request;
    ++chooser->calls;
    chooser->wasRunning = chooser->dialog && chooser->dialog->IsRunning();
    if (chooser->whileOpen)
        chooser->whileOpen();
    if (chooser->answer == ChooserResult::Chosen)
        chosen = chooser->path;
    return chooser->answer;
}

class FileDialogTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        chooser = &stand;
        SetFileChooserOverride(StandIn);
        CFileDialog::ForgetLastChoice();
    }
    void TearDown() override
    {
        SetFileChooserOverride(nullptr);
        chooser = nullptr;
        CFileDialog::ForgetLastChoice();
        ScreenTest::TearDown();
    }

    Chooser stand;
};

TEST_F(FileDialogTest, ChoosingAnswersTheFullPathAndRemembersItsFolderAndName)
{
    CFileDialog dialog;
    stand.dialog = &dialog;
    ASSERT_TRUE(dialog.SetTitle("Extract `a.txt' As"));
    ASSERT_TRUE(dialog.SetFileName("a.txt"));
    dialog.SetSaveMode(1);
    stand.answer = ChooserResult::Chosen;
    stand.path = "/tmp/out/b.txt";

    ASSERT_TRUE(dialog.Run(nullptr));
    EXPECT_STREQ(dialog.GetFileName(), "/tmp/out/b.txt");
    EXPECT_EQ(stand.request.title, "Extract `a.txt' As");
    EXPECT_EQ(stand.request.proposedName, "a.txt");
    EXPECT_TRUE(stand.request.save);
    EXPECT_TRUE(stand.wasRunning);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_STREQ(CFileDialog::LastFolder(), "/tmp/out");
    EXPECT_STREQ(CFileDialog::LastName(), "b.txt");

    // The next dialog starts in that folder, unless it names its own.
    stand.answer = ChooserResult::Cancelled;
    CFileDialog next;
    ASSERT_TRUE(next.SetFileName("c.txt"));
    EXPECT_FALSE(next.Run(nullptr));
    EXPECT_EQ(stand.request.proposedName, "/tmp/out/c.txt");
    EXPECT_FALSE(stand.request.save);
    ASSERT_TRUE(next.SetInitialDir("/srv/"));
    next.Run(nullptr);
    EXPECT_EQ(stand.request.proposedName, "/srv/c.txt");

    // Without a name of its own, the last chosen name is proposed.
    CFileDialog unnamed;
    unnamed.Run(nullptr);
    EXPECT_EQ(stand.request.proposedName, "/tmp/out/b.txt");
}

TEST_F(FileDialogTest, CancelAndFailureKeepTheProposedName)
{
    for (ChooserResult answer : { ChooserResult::Cancelled, ChooserResult::Failed }) {
        CFileDialog dialog;
        ASSERT_TRUE(dialog.SetFileName("a.txt"));
        stand.answer = answer;
        EXPECT_FALSE(dialog.Run(nullptr));
        EXPECT_STREQ(dialog.GetFileName(), "a.txt");
        EXPECT_FALSE(dialog.IsChooserMissing());
        EXPECT_STREQ(CFileDialog::LastFolder(), "");
    }
}

TEST_F(FileDialogTest, AChosenPathLongerThanTheNameBufferIsAFailure)
{
    CFileDialog dialog;
    ASSERT_TRUE(dialog.SetFileName("a.txt"));
    stand.answer = ChooserResult::Chosen;
    stand.path = "/" + std::string(CFileDialog::FileNameCapacity, 'p');
    EXPECT_FALSE(dialog.Run(nullptr));
    EXPECT_STREQ(dialog.GetFileName(), "a.txt");
    EXPECT_EQ(dialog.LastResult(), ChooserResult::Failed);
}

TEST_F(FileDialogTest, ALongProposedNameIsCutTo8191CharactersWithoutSplittingOne)
{
    CFileDialog dialog;
    ASSERT_TRUE(dialog.SetFileName(std::string(9000, 'n').c_str()));
    dialog.Run(nullptr);
    EXPECT_EQ(stand.request.proposedName, std::string(8191, 'n'));
    EXPECT_EQ(std::string(dialog.GetFileName()).size(), 9000u);

    // "é" is two bytes; one that would straddle the cut is left out whole.
    std::string accented = std::string(8190, 'n') + "\xC3\xA9";
    ASSERT_TRUE(dialog.SetFileName(accented.c_str()));
    dialog.Run(nullptr);
    EXPECT_EQ(stand.request.proposedName, std::string(8190, 'n'));
}

TEST_F(FileDialogTest, TypeList)
{
    struct Case {
        const char* filterName;
        std::vector<const char*> patterns;
        std::string list; // the bytes of the type list, final zero included
        std::string chooserName;
        std::vector<std::string> chooserPatterns;
    };
    const Case cases[] = {
        { "", {}, std::string("Filter\0\0\0\0", 10), "Filter", {} },
        { "", { "*.dat", "*.tnef" }, std::string("Filter\0*.dat;*.tnef\0\0\0", 22), "Filter",
            { "*.dat", "*.tnef" } },
        { "TNEF", { "*.dat" }, std::string("TNEF\0*.dat\0\0\0\0", 14), "TNEF", { "*.dat" } },
    };
    for (const Case& c : cases) {
        CFileDialog dialog;
        ASSERT_TRUE(dialog.SetFilterName(c.filterName));
        for (const char* pattern : c.patterns)
            ASSERT_TRUE(dialog.AddPattern(pattern));
        char list[CFileDialog::TypeListSize];
        uint32_t size = dialog.BuildTypeList(list);
        EXPECT_EQ(std::string(list, size), c.list) << c.filterName;
        dialog.Run(nullptr);
        EXPECT_EQ(stand.request.filterName, c.chooserName);
        std::vector<std::string> patterns(c.chooserPatterns);
        EXPECT_EQ(stand.request.patterns, patterns);
    }
}

TEST_F(FileDialogTest, ATypeListLongerThanItsBufferStaysEnded)
{
    CFileDialog dialog;
    ASSERT_TRUE(dialog.SetFilterName(std::string(2000, 'f').c_str()));
    char list[CFileDialog::TypeListSize];
    EXPECT_EQ(dialog.BuildTypeList(list), CFileDialog::TypeListSize);
    EXPECT_EQ(list[CFileDialog::TypeListSize - 1], '\0');
}

// While the chooser is open, a click on the dialog underneath reaches the
// window procedure but not the dialog; afterwards the dialog is modal again.
TEST_F(FileDialogTest, TheParentTakesNoClicksWhileTheChooserIsOpen)
{
    CRecordingWindow parent;
    ASSERT_TRUE(parent.Open(100, 100, 8));
    parent.SetModal(true);
    CFileDialog dialog;
    stand.whileOpen = [&] {
        EXPECT_NE(ModalScreen(), &parent);
        PushButton(parent, true, 10, 10);
        PushButton(parent, false, 10, 10);
        Pump();
    };
    dialog.Run(&parent);
    EXPECT_EQ(parent.Count(DeviceMouse, PointerDown), 0);
    EXPECT_EQ(parent.Count(DeviceMouse, PointerUp), 0);
    EXPECT_EQ(parent.Count(DeviceWindow, WindowClickedElsewhere), 0);
    EXPECT_EQ(ModalScreen(), &parent);

    // The same click once the chooser is gone arrives.
    PushButton(parent, true, 10, 10);
    Pump();
    EXPECT_EQ(parent.Count(DeviceMouse, PointerDown), 1);
}

// A stand-in chooser program on PATH; the seam is off for these, and no
// session bus is found, so no desktop portal is asked first.
class ChooserProgramTest : public ScreenTest {
protected:
    ScopedEnvironment noBus { "DBUS_SESSION_BUS_ADDRESS", nullptr };
    ScopedEnvironment noRuntimeBus { "XDG_RUNTIME_DIR", nullptr };
    ScopedEnvironment noneForced { "TOBRIN_FILE_CHOOSER", nullptr };

    void SetUp() override
    {
        ScreenTest::SetUp();
        CFileDialog::ForgetLastChoice();
        char pattern[] = "/tmp/tobrin-filedialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
        CFileDialog::ForgetLastChoice();
        ScreenTest::TearDown();
    }

    fs::path dir;
    std::string oldPath;
};

TEST_F(ChooserProgramTest, NoChooserInstalledIsToldApart)
{
    // Only a chooser program is asked: the framework's own is left out.
    ScopedEnvironment forced("TOBRIN_FILE_CHOOSER", "zenity");
    CFileDialog dialog;
    ASSERT_TRUE(dialog.SetFileName("a.txt"));
    EXPECT_FALSE(dialog.Run(nullptr));
    EXPECT_TRUE(dialog.IsChooserMissing());
    EXPECT_STREQ(dialog.GetFileName(), "a.txt");
}

TEST_F(ChooserProgramTest, AChosenPathComesBackAndTheCurrentDirectoryStays)
{
    // The chooser browses elsewhere before it answers.
    fs::path script = dir / "zenity";
    std::ofstream(script) << "#!/bin/sh\ncd /\nprintf '/tmp/elsewhere/b.txt\\n'\nexit 0\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::path before = fs::current_path();

    CFileDialog dialog;
    ASSERT_TRUE(dialog.SetFileName("a.txt"));
    dialog.SetSaveMode(1);
    ASSERT_TRUE(dialog.Run(nullptr));
    EXPECT_STREQ(dialog.GetFileName(), "/tmp/elsewhere/b.txt");
    EXPECT_EQ(fs::current_path(), before);
}

// Input that arrives while a real chooser runs is used up by the dialog's
// pump without reaching the screen: no click, no key stroke.
TEST_F(ChooserProgramTest, InputDuringARunningChooserIsDropped)
{
    fs::path script = dir / "zenity";
    std::ofstream(script) << "#!/bin/sh\n/bin/sleep 0.3\nexit 1\n";
    fs::permissions(script, fs::perms::owner_all);

    CRecordingWindow parent;
    ASSERT_TRUE(parent.Open(100, 100, 8));
    Activate(parent);
    PushButton(parent, true, 10, 10);
    PushButton(parent, false, 10, 10);
    PushKey(parent, true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKey(parent, false, SDL_SCANCODE_RETURN, SDLK_RETURN);

    CFileDialog dialog;
    EXPECT_FALSE(dialog.Run(&parent));
    EXPECT_EQ(dialog.LastResult(), ChooserResult::Cancelled);
    Pump();
    EXPECT_EQ(parent.Count(DeviceMouse, PointerDown), 0);
    EXPECT_EQ(parent.Count(DeviceKeyboard, KeyPressed), 0);
    EXPECT_EQ(parent.Count(DeviceKeyboard, KeyReleased), 0);
}

TEST(OsInfo, NameIsTheSystemsName)
{
    struct utsname system;
    ASSERT_EQ(uname(&system), 0);
    EXPECT_STREQ(COsInfo().Name(), system.sysname);
}

} // namespace
