// The gallery example: one dialog holding every registered control type,
// which opens, draws and prints the values of the controls on every page.
// Every example written out as the framework writes it keeps every object,
// its OK and Cancel keys and its values.
#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "object/registry.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Loads the example descriptions shipped in the source tree and checks them against the type
// registry, on a real window and against their own rewritten text. Type names are counted by
// scanning the text itself, not by walking the loaded objects, so the counts do not depend on the
// reader being tested. Values are compared as the lines a dialog writes for DescWriteValue. Only
// the window test opens its dialog; the round trip just loads and writes.
const std::string GalleryPath = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/gallery.desc";

// How often each type is named by a line that makes an object ("CObject
// Table", "CellObject Button", "SubMenu Menu").
std::map<std::string, int> NamedTypeCounts(std::istream& in)
{
    std::map<std::string, int> types;
    std::string keyword;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type;
        // Extraction skips indentation, so "  SubMenu Menu" counts one Menu. A line of fewer than
        // two words stops at the failed extraction, and the keyword left from an earlier line is
        // not looked at.
        if (words >> keyword >> type
            && (keyword == "CObject" || keyword == "CellObject" || keyword == "SubMenu"))
            ++types[type];
    }
    return types;
}

std::set<std::string> NamedTypes(const std::string& path)
{
    // A file that cannot be opened yields no lines and so an empty set, which fails the check for
    // each registered type.
    std::ifstream in(path);
    std::set<std::string> types;
    for (const auto& [type, count] : NamedTypeCounts(in))
        types.insert(type);
    return types;
}

Lines ValuesOf(CDialog& dialog, const char* name)
{
    return WrittenLines(name, [&](CDescFile& out) { dialog.Describe(DescWriteValue, out); });
}

TEST(Gallery, NamesEveryRegisteredType)
{
    const std::set<std::string> named = NamedTypes(GalleryPath);
    // Goes from the registry to the example, so registering a new type fails here until
    // gallery.desc has an object of it.
    for (uint32_t i = 0; i < RegisteredTypeCount(); ++i)
        EXPECT_EQ(named.count(RegisteredTypeName(i)), 1u) << RegisteredTypeName(i);
}

class GalleryOnWindow : public ScreenTest { };

TEST_F(GalleryOnWindow, OpensAndPrintsTheValuesOfEveryPage)
{
    CDialog dialog;
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(GalleryPath.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
    ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
    Pump();
    const Lines values
        = WrittenLines("gallery-values", [&](CDescFile& out) { dialog.Describe(DescWriteValue, out); });
    // A value from each page, the last page's last control included.
    for (const char* line : { "Replace 1", "Name Ada Lovelace", "Paper a4", "Pictures 0", "Date 2026-12-22",
             "Time 1:19 PM", "Apply 0", "Okay 0" })
        EXPECT_NE(std::find(values.begin(), values.end(), line), values.end()) << line;
    // Reached even when a value is absent, since the loop above uses EXPECT and not ASSERT.
    dialog.Close();
}

TEST(Examples, WrittenAgainTheyKeepEveryObjectTheirButtonsAndValues)
{
    const std::string folder = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".desc")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        CDialog original;
        CDescFile file;
        ASSERT_TRUE(file.OpenFile(entry.path().c_str(), true));
        ASSERT_EQ(original.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        // DescWrite gives the whole description, which can be loaded again; DescWriteValue gives
        // the values alone.
        const Lines written
            = WrittenLines("example", [&](CDescFile& out) { original.Describe(DescWrite, out); });

        CDialog again;
        CDescFile text;
        // Held in a named string because OpenText gets a pointer into it, which must stay valid
        // through the load.
        const std::string writtenText = JoinedLines(written);
        ASSERT_TRUE(text.OpenText(writtenText.c_str(), true));
        ASSERT_EQ(again.LoadDescription(text), DescEnd) << ReportError(ErrGet);
        std::ifstream originalText(entry.path());
        std::istringstream formattedText(writtenText);
        // Compares how often each type is named, so losing one of two buttons fails although the
        // type still occurs.
        EXPECT_EQ(NamedTypeCounts(formattedText), NamedTypeCounts(originalText));
        EXPECT_STREQ(again.GetOkKey(), original.GetOkKey());
        EXPECT_STREQ(again.GetCancelKey(), original.GetCancelKey());
        EXPECT_EQ(ValuesOf(again, "again-values"), ValuesOf(original, "original-values"));
    }
}

} // namespace
