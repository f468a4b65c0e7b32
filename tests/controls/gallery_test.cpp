// The gallery example: one dialog holding every registered control type,
// which opens, draws and prints the values of the controls on every page.
#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "object/registry.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const std::string GalleryPath = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/gallery.desc";

// The type named by each line that makes an object ("CObject Table",
// "CellObject Button", "SubMenu Menu").
std::set<std::string> NamedTypes(const std::string& path)
{
    std::set<std::string> types;
    std::ifstream in(path);
    std::string keyword;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type;
        if (words >> keyword >> type
            && (keyword == "CObject" || keyword == "CellObject" || keyword == "SubMenu"))
            types.insert(type);
    }
    return types;
}

TEST(Gallery, NamesEveryRegisteredType)
{
    const std::set<std::string> named = NamedTypes(GalleryPath);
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
    dialog.Close();
}

} // namespace
