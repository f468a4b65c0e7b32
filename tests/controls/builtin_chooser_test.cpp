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

class ChooserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tobrin-builtin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* file : { "b.txt", "A.dat", "c.DAT", ".hidden.txt", "sub/deeper/x.txt" }) {
            fs::create_directories((root / file).parent_path());
            WriteWholeFile(root / file, "x");
        }
        fs::create_directories(root / "Zeta");
        fs::create_directories(root / "alpha");
        fs::create_directories(root / ".cfg");
        fs::create_directory_symlink(root / "alpha", root / "link");
    }
    void TearDown() override
    {
        fs::permissions(root / "sub", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }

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
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "A.dat", "b.txt", "c.DAT" }));
    folder.FollowTypedName(".h");
    EXPECT_EQ(Rows(),
        (Names {
            "../", ".cfg/", "alpha/", "link/", "sub/", "Zeta/", ".hidden.txt", "A.dat", "b.txt", "c.DAT" }));
    folder.FollowTypedName("h.");
    EXPECT_EQ(Rows().size(), 8u);
}

TEST_F(ChooserFolderTest, TheTypeFilterLeavesFoldersAlone)
{
    ASSERT_TRUE(folder.Enter(root.string()));
    folder.SetPatterns({ "*.dat" });
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "A.dat", "c.DAT" }));
    folder.SetPatterns({ "*.txt", "*.none" });
    EXPECT_EQ(Rows(), (Names { "../", "alpha/", "link/", "sub/", "Zeta/", "b.txt" }));
    folder.SetPatterns({ "*" });
    EXPECT_EQ(Rows().size(), 8u);
}

TEST_F(ChooserFolderTest, GoingInAndUp)
{
    ASSERT_TRUE(folder.Enter((root / "sub" / "..//sub/./deeper").string()));
    EXPECT_EQ(folder.GetFolder(), (root / "sub" / "deeper").string());
    EXPECT_EQ(Rows(), (Names { "../", "x.txt" }));
    ASSERT_TRUE(folder.GoUp());
    EXPECT_EQ(folder.GetFolder(), (root / "sub").string());
    ASSERT_TRUE(folder.Enter("/"));
    EXPECT_EQ(folder.GetFolder(), "/");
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
        ASSERT_TRUE(folder.Enter(root.string()));
        std::string path;
        EXPECT_EQ(folder.Resolve(c.typed, c.save, path), c.outcome);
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
    EXPECT_FALSE(folder.Enter((root / "b.txt").string()));
    EXPECT_EQ(folder.Reason(), "Not a directory");
    EXPECT_EQ(Rows(), (Names { "../" }));
    EXPECT_FALSE(folder.Enter((root / "gone").string()));
    EXPECT_EQ(folder.Reason(), "No such file or directory");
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
