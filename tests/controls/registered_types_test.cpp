// Every class the standard factory makes, through the registry alone: it
// carries its own type name, and writing it, reading the text back and
// writing again gives the same text, both with its defaults and with a
// sample of properties that differ from them. A control that is registered
// needs a sample here.
#include "controls/control_classes.h"
#include "describe/desc_file.h"
#include "object/registry.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The lines under each class's "CObject" line, as the class writes them
// (a column writes its "ColWidth" as the base "Width").
const std::map<std::string, std::string> Samples = {
    { "Arrow",
        "X 10\nY 20\nWidth 24\nHeight 24\nOutline 5\nEnabled 0\nDescription Next month\nKey Next\n"
        "ArrowDir 5\n" },
    { "Button",
        "X 10\nY 200\nWidth 80\nHeight 26\nOutline 5\nEnabled 0\nDescription Saves the selection\n"
        "Key Extract\nTitle Extract\nButtonType 3\nIsPressed 1\n" },
    // A dialog button writes the dialog it opens last, as a nested block.
    { "ButtonDlg",
        "X 10\nY 155\nWidth 80\nHeight 26\nTitle About\nKey About\nDlgBtnDialog\n X 200\n Y 200\n Width 240\n"
        " Height 110\n DlgTitle About\n DlgOK Okay\n DlgObjects\n CObject Button\n  Key Okay\n  Title Okay\n"
        " EndObjectList\n" },
    { "Calendar",
        "X 10\nY 20\nWidth 210\nHeight 200\nOutline 5\nDescription Pick a day\nKey Date\nCalDate 14\n"
        "CalMonth 9\nCalYear 1752\n" },
    { "CheckBox",
        "X 10\nY 20\nWidth 150\nHeight 22\nOutline 1\nEnabled 0\nDescription Replaces files\nBgColor 13\n"
        "Key Replace\nTitle Replace them\nCheckBoxSize 12\nCheckBoxOutline 3\nIsChecked 1\n" },
    { "Clock",
        "X 10\nY 20\nWidth 200\nHeight 150\nOutline 5\nDescription Pick a time\nKey Time\nClockHour 7\n"
        "ClockMinute 45\nClockAmPm 1\n" },
    // A board writes its grid and then each cell's block: the cell's lines
    // and its object.
    { "ChessBoard",
        "X 10\nY 20\nWidth 200\nHeight 100\nOutline 2\nKey board\nNumColumns 2\nNumRows 1\n"
        "ChessCell\n BgColor 15\n CellObject Button\n  X 15\n  Y 25\n  Width 60\n  Height 24\n  Key Go\n"
        "  Title Go\nChessCell\n" },
    { "Field",
        "X 10\nY 44\nWidth 300\nHeight 24\nOutline 6\nDescription Any text of one line\nKey Name\n"
        "FieldValue caf\xC3\xA9 au lait\n" },
    { "DropBox",
        "X 10\nY 20\nWidth 120\nHeight 22\nOutline 6\nKey colour\nDropSelected 2\nDropMaxHeight 120\n"
        "DropList\n0 red\n1 green\n2 blue\n" },
    // A form writes its children last, as a nested object list.
    { "Form",
        "X 5\nY 6\nWidth 200\nHeight 150\nOutline 2\nKey page\nFormX 30\nFormY 40\nSlateWidth 400\n"
        "SlateHeight 600\nFormScrollDim 14\nFormObjects\nCObject Button\n X 10\n Y 300\n Width 80\n"
        " Height 26\n Key inside\n Title Inside\nEndObjectList\n" },
    { "ListBox",
        "X 10\nY 20\nWidth 150\nHeight 80\nOutline 5\nKey fruit\nListItems\n0 apple\n1 banana\n2 cherry\n"
        "ListSelected 2\nListMode 1\nListScrollW 16\n" },
    { "MappedDropBox",
        "X 10\nY 20\nWidth 120\nHeight 22\nKey level\nDropSelected 3\nDropList\n0 Low\n1 Middle\n2 High\n"
        "MapValues\n0 1\n1 5\n2 9\n" },
    // A menu writes its items last, as a nested object list.
    { "Menu",
        "X 0\nY 20\nWidth 86\nHeight 46\nKey filemenu\nMenuItems\nCObject Button\n X 2\n Y 2\n Width 80\n"
        " Height 20\n Key open\n Title Open\nEndObjectList\n" },
    // A menu button writes its submenu one level deeper.
    { "MenuButton",
        "X 10\nY 30\nWidth 60\nHeight 20\nKey file\nTitle File\nSubMenu Menu\n X 0\n Y 20\n MenuItems\n"
        " CObject CheckBox\n  X 2\n  Y 2\n  Width 80\n  Height 20\n  Key wrap\n  Title Wrap\n"
        "  IsChecked 1\n EndObjectList\n" },
    { "ScrollBar",
        "X 30\nY 40\nWidth 120\nHeight 18\nOutline 5\nKey pan\nSlideTotal 500\nSlidePartial 25\n"
        "SlideValue 499\nSlideOrient 0\n" },
    { "Section",
        "X 10\nY 20\nWidth 200\nHeight 90\nOutline 3\nDescription Where files go\nKey Group\n"
        "SecTitle Attachments\n" },
    { "Slide",
        "X 5\nY 6\nWidth 120\nHeight 18\nOutline 5\nSlideOrient 1\nSlideTotal 1000\nSlidePartial 50\n"
        "SlideValue 999\nKey position\n" },
    { "StatusBar",
        "X 4\nY 250\nWidth 400\nHeight 24\nOutline 2\nKey status\n"
        "StatFields\n0 Extracted 3 attachments.\n1 Ready\n2 \nStatWidths\n0 320\n1 70\n2 5\n" },
    // A page and a notebook write their pages and controls last.
    { "TabbedPage",
        "TabLabel General\nTabbedPageObjects\nCObject Button\nX 10\nY 40\nWidth 80\nHeight 24\n"
        "Title Apply\nKey Apply\nEndObjectList\n" },
    { "TabbedPages",
        "X 10\nY 10\nWidth 300\nHeight 200\nOutline 5\nKey notebook\nTabActivePage 2\nTabbedPageList\n"
        "CObject TabbedPage\nTabLabel One\nCObject TabbedPage\nTabLabel Two\nEndObjectList\n" },
    { "Table",
        "X 10\nY 20\nWidth 290\nHeight 120\nOutline 6\nKey Files\nTableScrollW 16\nTableSelMode 1\n"
        "TableCol\n  ColTitle Name\n  Width 210\n  ColRows\n  0 a.txt\n  1 b.txt\n"
        "TableCol\n  ColTitle Size\n  Width 76\n  ColRows\n  0 12\n  1 3400\n" },
    { "TextBlock",
        "X 10\nY 20\nWidth 300\nHeight 170\nOutline 0\nKey about\nTextLines\n0 Tobrin\n1 \n"
        "2 \x01"
        "bold\x01 and plain\nTextSpacing 3\nTextJustify 2\n" },
    { "TextView",
        "X 10\nY 20\nWidth 300\nHeight 170\nOutline 5\nKey body\nViewLines\n0 Dear all,\n1 \n"
        "2 the text.\nViewScrollW 16\n" },
    { "Thermometer",
        "X 10\nY 20\nWidth 200\nHeight 14\nOutline 6\nDescription Progress\nBgColor 3\nKey Level\n"
        "ThermTotal 4294967295\nThermValue 123456789\nThermOrient 0\n" },
    // A turn page writes its pages last, one list each.
    { "TurnPage",
        "X 10\nY 10\nWidth 300\nHeight 200\nOutline 5\nKey steps\nNumTurnPages 2\nTurnPageObjects\n"
        "CObject Button\nX 20\nY 40\nWidth 80\nHeight 24\nTitle Go\nKey Go\nEndObjectList\nTurnPageObjects\n"
        "EndObjectList\n" },
};

Lines Split(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Trimmed(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Writes the object, reads the text back through the registry, writes what
// was made; both texts must be the same and name the class.
void ExpectRoundTrip(const std::string& name, CObject* object, Lines& first)
{
    first = WrittenObject(name + "-1", object);
    CObject* copy = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(first, copy));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsType(name.c_str()));
    EXPECT_EQ(WrittenObject(name + "-2", copy), first);
    delete copy;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "CObject " + name);
}

TEST(RegisteredTypes, EveryNameHasItsControl)
{
    CObjectFactory factory;
    EXPECT_TRUE(RegisterControlClasses(factory));
    // Both a fresh factory and the standard one of the tests make every
    // name, and each has its sample.
    for (uint32_t i = 0; i < RegisteredTypeCount(); ++i) {
        const std::string name = RegisteredTypeName(i);
        EXPECT_TRUE(factory.HasMaker(i)) << name;
        EXPECT_TRUE(ClassRegistry().StandardFactory().HasMaker(i)) << name;
        EXPECT_EQ(Samples.count(name), 1u) << name;
    }
    EXPECT_EQ(Samples.size(), RegisteredTypeCount());
}

TEST(RegisteredTypes, WriteReadWriteGivesTheSameText)
{
    for (uint32_t i = 0; i < RegisteredTypeCount(); ++i) {
        const std::string name = RegisteredTypeName(i);
        SCOPED_TRACE(name);
        CObject* object = ClassRegistry().Create(name.c_str());
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsType(name.c_str()));
        Lines defaults;
        ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(name, object, defaults));

        const auto sample = Samples.find(name);
        ASSERT_NE(sample, Samples.end()) << "no sample description for a registered control";
        CDescFile file;
        ASSERT_TRUE(file.OpenText(sample->second.c_str(), true));
        ASSERT_EQ(object->DescribeAll(DescRead, file), DescEnd);
        Lines written;
        ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(name, object, written));
        // What the sample changed is in the text (unless the class writes
        // nothing of its own).
        if (written.size() > 1) {
            EXPECT_NE(written, defaults);
            for (const std::string& line : Split(sample->second)) {
                const bool found = std::any_of(written.begin(), written.end(),
                    [&](const std::string& w) { return Trimmed(w) == Trimmed(line); });
                EXPECT_TRUE(found) << "sample line not written: " << line;
            }
        }
        delete object;
    }
}

} // namespace
