// The built-in chooser's view of a folder the test lays out: the rows and
// their order, hidden entries, the type filter, going in and up, what typed
// names come to, and folders that cannot be read.

#include "controls/builtin_chooser.h"

#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder, with names picked to catch ordering and filtering
// mistakes: mixed case, hidden entries, a nested folder and a link to a folder.
class ChooserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, and root
        // can be taken from it only after the call.
        char pattern[] = "/tmp/tobrin-builtin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* file : { "b.txt", "A.dat", "c.DAT", ".hidden.txt", "sub/deeper/x.txt" }) {
            // Creating the parent first also makes sub and sub/deeper, which is why they are not
            // created below.
            fs::create_directories((root / file).parent_path());
            WriteWholeFile(root / file, "x");
        }
        fs::create_directories(root / "Zeta");
        fs::create_directories(root / "alpha");
        fs::create_directories(root / ".cfg");
        // A link to a folder has to be listed among the folders, as link/, and not among the
        // files.
        fs::create_directory_symlink(root / "alpha", root / "link");
    }
    void TearDown() override
    {
        // One test takes every permission off sub. The owner's bits must be back before
        // remove_all, which otherwise could not go into sub to delete what it holds.
        fs::permissions(root / "sub", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }

    // Folders get a trailing slash, so one comparison checks the names, their order and which rows
    // count as folders.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (const FolderEntry& entry : folder.GetRows())
            rows.push_back(entry.name + (entry.isFolder ? "/" : ""));
        return rows;
    }

    fs::path root;
    ChooserFolder folder;
};

using Names = std::vector<std::string>;

TEST_F(ChooserFolderTest, FoldersFirstThenFilesEachByNameHiddenOnlyForADot)
{
    ASSERT_TRUE(folder.Enter(root.string()));
    EXPECT_EQ(folder.GetFolder(), root.string());
    // The order ignores case: by byte value Zeta would come before alpha, and c.DAT would still
    // follow b.txt. That makes eight rows: the way up, four folders and three files.
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "A.dat", "b.txt", "c.DAT" }));
    // The leading dot works as a switch, not as a prefix to match: .cfg appears as well, although
    // it does not start with .h.
    folder.FollowTypedName(".h");
    EXPECT_EQ(Rows(),
        (Names {
            "../", ".cfg/", "alpha/", "link/", "sub/", "Zeta/", ".hidden.txt", "A.dat", "b.txt", "c.DAT" }));
    // A dot further on in the name does not count, so the two hidden entries go and ten rows
    // become eight again.
    folder.FollowTypedName("h.");
    EXPECT_EQ(Rows().size(), 8u);
}

TEST_F(ChooserFolderTest, TheTypeFilterLeavesFoldersAlone)
{
    ASSERT_TRUE(folder.Enter(root.string()));
    // Matching ignores case, so c.DAT passes too. The rows follow the new patterns without
    // entering the folder again.
    folder.SetPatterns({ "*.dat" });
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "A.dat", "c.DAT" }));
    // One matching pattern is enough: *.none matches nothing here and does not keep b.txt out. The
    // hidden .hidden.txt matches *.txt but stays away, as no dot was typed.
    folder.SetPatterns({ "*.txt", "*.none" });
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "b.txt" }));
    folder.SetPatterns({ "*" });
    EXPECT_EQ(Rows().size(), 8u);
}

TEST_F(ChooserFolderTest, GoingInAndUp)
{
    // The path is cleaned before it is kept: sub/..//sub/./deeper comes to sub/deeper, so GoUp
    // then leads to sub.
    ASSERT_TRUE(folder.Enter((root / "sub" / "..//sub/./deeper").string()));
    EXPECT_EQ(folder.GetFolder(), (root / "sub" / "deeper").string());
    EXPECT_EQ(Rows(), (Names { "../", "x.txt" }));
    ASSERT_TRUE(folder.GoUp());
    EXPECT_EQ(folder.GetFolder(), (root / "sub").string());
    ASSERT_TRUE(folder.Enter("/"));
    EXPECT_EQ(folder.GetFolder(), "/");
    // The top folder has no parent, so it has no row for going up and GoUp reports false.
    EXPECT_NE(Rows().front(), "../");
    EXPECT_FALSE(folder.GoUp());
}

TEST_F(ChooserFolderTest, WhatATypedNameComesTo)
{
    using Outcome = ChooserFolder::Outcome;
    struct Case {
        const char* typed;
        bool save;
        Outcome outcome;
        std::string path; // from the root; the reason when refused
    };
    // The flag matters just for a file that does not exist: new.txt is chosen when saving and
    // refused when opening. A folder is entered either way, and a missing parent folder is refused
    // even when saving.
    const Case cases[] = {
        { "sub", true, Outcome::EnterFolder, "/sub" },
        { "sub/deeper/", false, Outcome::EnterFolder, "/sub/deeper" },
        { "../", true, Outcome::EnterFolder, ".." },
        { "new.txt", true, Outcome::Choose, "/new.txt" },
        { "sub/deeper/new name.txt", true, Outcome::Choose, "/sub/deeper/new name.txt" },
        { "b.txt", true, Outcome::Choose, "/b.txt" },
        { "b.txt", false, Outcome::Choose, "/b.txt" },
        { "missing/x.txt", true, Outcome::Refused, "No such folder." },
        { "missing/", true, Outcome::Refused, "No such folder." },
        { "new.txt", false, Outcome::Refused, "No such file." },
        { "", true, Outcome::Refused, "Type a file name." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.save ? " (save)" : " (open)"));
        // Relative names are resolved against the folder shown, so each case starts again from
        // root.
        ASSERT_TRUE(folder.Enter(root.string()));
        std::string path;
        EXPECT_EQ(folder.Resolve(c.typed, c.save, path), c.outcome);
        // For a refused name the last column holds the message. The ".." case has its own branch
        // because the answer is the cleaned parent path, not root with dots appended.
        if (c.outcome == Outcome::Refused)
            EXPECT_EQ(folder.Refusal(), c.path);
        else if (c.path == "..")
            EXPECT_EQ(path, root.parent_path().string());
        else
            EXPECT_EQ(path, root.string() + c.path);
    }
    // An absolute path is taken as it is.
    std::string path;
    EXPECT_EQ(folder.Resolve((root / "alpha").string(), true, path), Outcome::EnterFolder);
    EXPECT_EQ(path, (root / "alpha").string());
}

TEST_F(ChooserFolderTest, AFolderThatCannotBeReadSaysWhy)
{
    // A failed Enter still moves to the path it was given, leaving just the way up and the
    // system's reason.
    EXPECT_FALSE(folder.Enter((root / "b.txt").string()));
    EXPECT_EQ(folder.Reason(), "Not a directory");
    EXPECT_EQ(Rows(), (Names { "../" }));
    EXPECT_FALSE(folder.Enter((root / "gone").string()));
    EXPECT_EQ(folder.Reason(), "No such file or directory");
    // Going up from gone arrives at root, which shows that the failed path had become the current
    // folder. A folder that reads well clears the reason.
    EXPECT_TRUE(folder.GoUp());
    EXPECT_EQ(folder.GetFolder(), root.string());
    EXPECT_EQ(folder.Reason(), "");
}

TEST_F(ChooserFolderTest, AFolderWithoutPermissionsSaysWhy)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "a folder without permissions is readable by root";
    fs::permissions(root / "sub", fs::perms::none);
    EXPECT_FALSE(folder.Enter((root / "sub").string()));
    EXPECT_EQ(folder.Reason(), "Permission denied");
}

} // namespace

// The chooser's dialog through the real event path, over the same folder.

#include "controls/drop_box.h"
#include "controls/field.h"
#include "controls/list_box.h"
#include "controls/text_block.h"
#include "tests/window/screen_test_support.h"

namespace {

// Drives the dialog by queued key, text and pointer events; the helpers pump after queuing, so a
// test can check the result at once.
class BuiltinChooserTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        char pattern[] = "/tmp/tobrin-builtin-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* file : { "b.txt", "A.dat", ".hidden.txt", "sub/deeper/x.txt" }) {
            fs::create_directories((root / file).parent_path());
            WriteWholeFile(root / file, "x");
        }
    }
    void TearDown() override
    {
        // The chooser is a member and outlives TearDown, so its window is closed here, while the
        // screen of the base fixture still exists.
        chooser.Close();
        fs::remove_all(root);
        ScreenTest::TearDown();
    }

    // The proposed path is given relative to root. For files its last part becomes the name and
    // the rest the folder shown; with folder set, the whole path is the folder. A failed ASSERT
    // returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open(bool save, const std::vector<std::string>& patterns = {}, const std::string& at = "a.txt",
        bool folder = false)
    {
        FileChooserRequest request;
        request.title = "Choose";
        request.save = save;
        request.folder = folder;
        request.patterns = patterns;
        request.filterName = "TNEF";
        ASSERT_TRUE(chooser.Open(request, (root / at).string(), nullptr));
        Pump();
    }
    // The text goes to whatever has the focus. After Open that is the name field with its proposed
    // name selected, so typing replaces it.
    void Type(const char* text)
    {
        PushSdlText(IdOf(chooser), text);
        Pump();
    }
    void Press(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushKey(chooser, true, scancode, keycode);
        PushKey(chooser, false, scancode, keycode);
        Pump();
    }
    void Enter() { Press(SDL_SCANCODE_RETURN, SDLK_RETURN); }
    CListBox& List() { return *dynamic_cast<CListBox*>(chooser.FindByKey("ChooserRows")); }
    CField& Name() { return *dynamic_cast<CField*>(chooser.FindByKey("ChooserName")); }
    std::string Reason() { return dynamic_cast<CTextBlock*>(chooser.FindByKey("ChooserReason"))->GetLine(0); }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        // List rows count from 1: row 1 is the first string returned, and ClickRow uses the same
        // numbers.
        for (uint32_t i = 1; i <= List().GetItemCount(); ++i)
            rows.push_back(List().GetItemText(i));
        return rows;
    }
    // Clicks the row `count` times.
    void ClickRow(uint32_t row, int count)
    {
        CListBox& list = List();
        int32_t y = list.GetY();
        // Searches downwards pixel by pixel until the list reports the row, so the test needs no
        // row height; the click then lands two pixels inside it.
        while (y < list.GetY() + list.GetHeight() && list.ItemAt(y) != row)
            ++y;
        for (int i = 0; i < count; ++i) {
            PushButton(chooser, true, list.GetX() + 20, y + 2);
            PushButton(chooser, false, list.GetX() + 20, y + 2);
            Pump();
        }
    }

    fs::path root;
    CBuiltinChooser chooser;
};

TEST_F(BuiltinChooserTest, ATypedNameReplacesTheProposedOneAndIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    EXPECT_EQ(Shown(), (Names { "..", "sub/", "A.dat", "b.txt" }));
    EXPECT_STREQ(Name().GetText(), "a.txt");
    Type("new name.txt");
    EXPECT_STREQ(Name().GetText(), "new name.txt");
    Enter();
    EXPECT_FALSE(chooser.HasWindow());
    EXPECT_EQ(chooser.GetChosen(), (root / "new name.txt").string());
}

TEST_F(BuiltinChooserTest, FoldersAreEnteredByATypedPathAndLeftByDotDot)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Type("sub/deeper");
    Enter();
    ASSERT_TRUE(chooser.HasWindow());
    EXPECT_EQ(chooser.GetFolder().GetFolder(), (root / "sub" / "deeper").string());
    EXPECT_EQ(Shown(), (Names { "..", "x.txt" }));
    // Entering a folder empties the name field, so the typed path is not applied a second time.
    EXPECT_STREQ(Name().GetText(), "");
    // Row 1 is the way up, and two clicks on it leave the folder.
    ClickRow(1, 2);
    EXPECT_EQ(chooser.GetFolder().GetFolder(), (root / "sub").string());
    ClickRow(2, 2); // deeper/
    EXPECT_EQ(chooser.GetFolder().GetFolder(), (root / "sub" / "deeper").string());
    // A file's row gives its name; an existing file is replaced without a question.
    ClickRow(2, 2);
    EXPECT_FALSE(chooser.HasWindow());
    EXPECT_EQ(chooser.GetChosen(), (root / "sub" / "deeper" / "x.txt").string());
}

// Choosing a folder: folders only, from the proposed folder itself; a typed
// folder is entered, a file's name refused, and OK with no name chooses
// the folder shown.
TEST_F(BuiltinChooserTest, FolderModeShowsFoldersAndChoosesTheOneShown)
{
    ASSERT_NO_FATAL_FAILURE(Open(false, { "*.txt" }, "sub", true));
    EXPECT_EQ(chooser.GetFolder().GetFolder(), (root / "sub").string());
    EXPECT_EQ(Shown(), (Names { "..", "deeper/" }));
    EXPECT_STREQ(Name().GetText(), "");
    // Taken from sub, this names a file that does exist; it is refused because a folder is wanted.
    Type("../b.txt");
    Enter();
    ASSERT_TRUE(chooser.HasWindow());
    EXPECT_EQ(Reason(), "No such folder.");
    Type("deeper"); // the refused name is selected: typing replaces it
    Enter();
    ASSERT_TRUE(chooser.HasWindow());
    EXPECT_EQ(chooser.GetFolder().GetFolder(), (root / "sub" / "deeper").string());
    // x.txt is in this folder and matches *.txt, so it is the folder mode that keeps it out, not
    // the filter.
    EXPECT_EQ(Shown(), (Names { ".." })) << "files show while choosing a folder";
    // Back up to sub with the name left empty, so OK has just the shown folder to choose.
    ClickRow(1, 2);
    CObject* ok = chooser.FindByKey("ChooserOK");
    PushButton(chooser, true, ok->GetX() + 5, ok->GetY() + 5);
    PushButton(chooser, false, ok->GetX() + 5, ok->GetY() + 5);
    Pump();
    EXPECT_FALSE(chooser.HasWindow());
    EXPECT_EQ(chooser.GetChosen(), (root / "sub").string());
}

TEST_F(BuiltinChooserTest, HiddenEntriesForADotAndTheTypeFilter)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, { "*.dat" }));
    EXPECT_EQ(Shown(), (Names { "..", "sub/", "A.dat" }));
    // The dot turns hidden entries on, but .hidden.txt still has to pass *.dat.
    Type(".");
    EXPECT_EQ(Shown(), (Names { "..", "sub/", "A.dat" })) << "no hidden file matches";
    // Tab to the type list, Down to "All files".
    Press(SDL_SCANCODE_TAB, SDLK_TAB);
    Press(SDL_SCANCODE_DOWN, SDLK_DOWN);
    // The dot is still in the name field, so lifting the filter brings in .hidden.txt along with
    // b.txt.
    EXPECT_EQ(Shown(), (Names { "..", "sub/", ".hidden.txt", "A.dat", "b.txt" }));
}

TEST_F(BuiltinChooserTest, CancelChoosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    CObject* cancel = chooser.FindByKey("ChooserCancel");
    PushButton(chooser, true, cancel->GetX() + 5, cancel->GetY() + 5);
    PushButton(chooser, false, cancel->GetX() + 5, cancel->GetY() + 5);
    Pump();
    EXPECT_FALSE(chooser.HasWindow());
    // The proposed a.txt was in the name field all along, yet cancelling must not hand it back.
    EXPECT_EQ(chooser.GetChosen(), "");
}

TEST_F(BuiltinChooserTest, OpenModeTakesOnlyExistingFilesAndUnreadableFoldersSayWhy)
{
    // The folder part of this path is the file b.txt. The dialog opens all the same and shows the
    // reason in place of rows.
    ASSERT_NO_FATAL_FAILURE(Open(false, {}, "b.txt/x"));
    EXPECT_EQ(Reason(), "Cannot read this folder: Not a directory")
        << chooser.GetFolder().GetFolder() << "|" << chooser.GetFolder().Reason();
    // The two dots are resolved on the path's text: from b.txt they lead to root, although the
    // system itself could not step through a file.
    Type("../nope.txt");
    Enter();
    ASSERT_TRUE(chooser.HasWindow());
    EXPECT_EQ(Reason(), "No such file.");
    Type("../b.txt");
    EXPECT_STREQ(Name().GetText(), "../b.txt");
    Enter();
    EXPECT_FALSE(chooser.HasWindow()) << Reason();
    EXPECT_EQ(chooser.GetChosen(), (root / "b.txt").string());
}

} // namespace
