// The owning child list, its object-list description form and the class
// registry.

#include "object/object_list.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/object/object_test_support.h"
#include "window/recorder.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The keys of the list's children, in order, and checks the back links on
// the way.
std::string Keys(const CObjectList& list)
{
    // The walk compares each child's back link with the node just left, and the check on GetLast
    // closes the chain at the tail. For an empty list previous stays null, so GetLast must be null
    // too. The checks are EXPECT because ASSERT can't be used in a function that returns a value.
    std::string keys;
    const CObject* previous = nullptr;
    for (const CObject* child = list.GetFirst(); child; child = child->GetNext()) {
        EXPECT_EQ(child->GetPrev(), previous);
        keys += child->GetKey();
        previous = child;
    }
    EXPECT_EQ(list.GetLast(), previous);
    return keys;
}

// The caller owns the probe until it is inserted; from then on the list deletes it, unless Remove
// or RemoveAll hands it back.
CProbe* Keyed(const char* key)
{
    auto* probe = new CProbe;
    probe->SetKey(key);
    return probe;
}

TEST(ObjectList, InsertAtPositions)
{
    CObjectList list;
    list.Insert(Keyed("a"), 2); // beyond the end of an empty list: appended
    list.Insert(Keyed("b"), 2); // a list of one child: appended
    EXPECT_EQ(Keys(list), "ab");
    // Positions count from 0 and the new child takes the place named, pushing the rest back: "c"
    // at 0 turns "ab" into "cab", then "d" at 1 gives "cdab".
    list.Insert(Keyed("c"), 0);
    EXPECT_EQ(Keys(list), "cab");
    list.Insert(Keyed("d"), 1);
    EXPECT_EQ(Keys(list), "cdab");
    list.Insert(Keyed("e"), CObjectList::AtEnd);
    EXPECT_EQ(Keys(list), "cdabe");
    list.Insert(Keyed("f"), 5); // exactly the count: last
    EXPECT_EQ(Keys(list), "cdabef");
    // A null child is ignored: no node is added and the links stay as they were.
    list.Insert(nullptr, 0);
    EXPECT_EQ(Keys(list), "cdabef");
    // Index 3 of "cdabef" is "b"; index 6 is one past the last child and gives null.
    EXPECT_STREQ(list.GetAt(3)->GetKey(), "b");
    EXPECT_EQ(list.GetAt(6), nullptr);
}

TEST(ObjectList, RemoveUnlinksWithoutDeleting)
{
    CObjectList list;
    CProbe* a = Keyed("a");
    CProbe* b = Keyed("b");
    CProbe* c = Keyed("c");
    for (CProbe* probe : { a, b, c })
        list.Insert(probe, CObjectList::AtEnd);
    // The order of removal covers a middle child, then the tail, then a sole child, so that each
    // way of relinking the neighbours and both list ends is exercised.
    EXPECT_TRUE(list.Remove(b));
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(b->GetPrev(), nullptr);
    EXPECT_EQ(Keys(list), "ac");
    EXPECT_TRUE(list.Remove(c)); // the tail
    EXPECT_TRUE(list.Remove(a)); // the head, now the only child
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetLast(), nullptr);
    // Using the pointer here is valid because Remove deletes nothing; for the same reason the
    // three probes must be deleted by hand below.
    EXPECT_FALSE(list.Remove(a)); // empty list
    delete a;
    delete b;
    delete c;
}

TEST(ObjectList, RemovingAStrangerChangesNothing)
{
    CObjectList list, other;
    list.Insert(Keyed("a"), CObjectList::AtEnd);
    other.Insert(Keyed("x"), CObjectList::AtEnd);
    other.Insert(Keyed("y"), CObjectList::AtEnd);
    // Clearing the stored error first ensures that the message read below comes from this Remove
    // and not from an earlier test.
    ReportError(ErrClear);
    EXPECT_FALSE(list.Remove(other.GetFirst()));
    EXPECT_STREQ(ReportError(ErrGet), "Couldn't find CObject in the list.");
    // Both lists are compared, since unlinking a child through the wrong list could damage the
    // neighbours or the ends of either one.
    EXPECT_EQ(Keys(list), "a");
    EXPECT_EQ(Keys(other), "xy");
}

TEST(ObjectList, MoveAllToKeepsTheOrder)
{
    CObjectList from, to;
    to.Insert(Keyed("z"), CObjectList::AtEnd);
    for (const char* key : { "a", "b", "c" })
        from.Insert(Keyed(key), CObjectList::AtEnd);
    // The moved children are appended behind those already in the target, so "z" stays in front of
    // "abc".
    from.MoveAllTo(to);
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(Keys(to), "zabc");
    to.MoveAllTo(to); // onto itself: nothing moves, and it ends
    EXPECT_EQ(Keys(to), "zabc");
    // RemoveAll deletes nothing: the objects are ours again.
    std::vector<CObject*> children;
    // The pointers must be collected before RemoveAll: it clears the links of every child, so
    // afterwards there is no chain left to walk.
    for (CObject* child = to.GetFirst(); child; child = child->GetNext())
        children.push_back(child);
    to.RemoveAll();
    EXPECT_TRUE(to.IsEmpty());
    for (CObject* child : children) {
        EXPECT_EQ(child->GetNext(), nullptr);
        EXPECT_EQ(child->GetPrev(), nullptr);
        delete child;
    }
}

// Counts how many of its kind are alive, so deletion can be seen.
class CCounted : public CObject {
public:
    // The object keeps a reference to the counter, so the counter must outlive it; the destructor
    // still writes to it.
    explicit CCounted(int& counter)
        : alive(counter)
    {
        ++alive;
    }
    ~CCounted() override { --alive; }
    int& alive;
};

TEST(ObjectList, DeletingTheListDeletesItsChildren)
{
    // The counter stands outside the inner block so that it can still be read after the list's
    // destructor has run.
    int alive = 0;
    {
        CObjectList list;
        for (int i = 0; i < 4; ++i)
            list.Insert(new CCounted(alive), CObjectList::AtEnd);
        EXPECT_EQ(alive, 4);
        // DeleteAll leaves an empty list that can be used again. The child inserted after it is
        // left in place on purpose, so that the destructor has something to delete.
        list.DeleteAll();
        EXPECT_EQ(alive, 0);
        list.Insert(new CCounted(alive), 0);
    }
    EXPECT_EQ(alive, 0);
}

TEST(ObjectList, FindByKeySearchesNestedContainers)
{
    CObjectList list;
    list.Insert(Keyed("Extract"), CObjectList::AtEnd);
    auto* box = new CBox;
    box->Children.Insert(Keyed("Table"), CObjectList::AtEnd);
    list.Insert(box, CObjectList::AtEnd);
    list.Insert(Keyed("Table"), CObjectList::AtEnd);
    // The search goes depth first in list order: "Extract" doesn't match, then the box compares
    // its own key and searches its children, so its inner "Table" is found before the later one at
    // the outer level.
    CObject* found = list.FindByKey("Table");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, box->Children.GetFirst()); // the first answer wins
    // Keys are compared with regard to case.
    EXPECT_EQ(list.FindByKey("table"), nullptr);
    EXPECT_EQ(list.FindByKey(""), box); // the box has no key: the empty key finds it
}

TEST(ObjectList, DrawAllStopsAtTheFirstFailure)
{
    CSurface surface;
    ASSERT_TRUE(surface.CreateOffscreen(8, 8, 8));
    CObjectList list;
    CProbe* probes[3];
    // The loop variable is a reference to the pointer, so each new probe is also stored in the
    // array for the checks below.
    for (CProbe*& probe : probes) {
        probe = new CProbe;
        probe->SetSurface(&surface);
        list.Insert(probe, CObjectList::AtEnd);
    }
    EXPECT_TRUE(list.DrawAll());
    probes[1]->failDraw = true;
    EXPECT_FALSE(list.DrawAll());
    // A probe counts the call before it fails. The first pass draws all three, the second reaches
    // the failing one and stops, which gives 2, 2 and 1.
    EXPECT_EQ(probes[0]->draws, 2);
    EXPECT_EQ(probes[1]->draws, 2);
    EXPECT_EQ(probes[2]->draws, 1);
    // An empty list has nothing that can fail, so drawing it succeeds.
    EXPECT_TRUE(CObjectList().DrawAll());
}

TEST(ObjectList, RefreshAllDrawsOnlyChangedChildren)
{
    CSurface surface;
    ASSERT_TRUE(surface.CreateOffscreen(8, 8, 8));
    CObjectList list;
    CProbe* a = new CProbe;
    CProbe* b = new CProbe;
    for (CProbe* probe : { a, b }) {
        probe->SetSurface(&surface);
        list.Insert(probe, CObjectList::AtEnd);
    }
    EXPECT_FALSE(list.RefreshAll()); // nothing changed since construction
    // Moving the child marks it as changed. The refresh draws it and answers true, and drawing
    // clears the mark, so the next refresh finds nothing to do.
    b->SetX(3);
    EXPECT_TRUE(list.RefreshAll());
    EXPECT_EQ(a->draws, 0);
    EXPECT_EQ(b->draws, 1);
    EXPECT_FALSE(list.RefreshAll());
}

TEST(ObjectList, TrackPointerGoesToTheFirstChildWithItsOwnCursor)
{
    CObjectList list;
    CProbe* plain = new CProbe; // under the point, but without its own cursor
    CProbe* first = new CProbe;
    CProbe* second = new CProbe;
    for (CProbe* probe : { plain, first, second }) {
        // All three share one box, so at (5, 5) the choice depends on the cursor and the list
        // order alone.
        probe->Place(nullptr, 0, 0, 10, 10);
        list.Insert(probe, CObjectList::AtEnd);
    }
    first->SetCursor(CursorText);
    second->SetCursor(CursorHand);
    list.TrackPointer(nullptr, 5, 5);
    EXPECT_EQ(plain->tracks, 0);
    EXPECT_EQ(first->tracks, 1);
    EXPECT_EQ(second->tracks, 0);
    list.TrackPointer(nullptr, 50, 5); // nobody there: the arrow
    EXPECT_EQ(first->tracks, 1);
}

// ---- The object-list description form ----

TEST(ObjectListDescribe, WritesTwoButtonsAtIndentationOne)
{
    CObjectList list;
    for (const char* key : { "Extract", "Close" }) {
        CProbe* button = Keyed(key);
        // The name set here is what stands after "CObject" in the written line; the object itself
        // is still a probe.
        button->SetTypeName("Button");
        list.Insert(button, CObjectList::AtEnd);
    }
    int result = -1;
    const Lines lines = WrittenLines("two-buttons", [&](CDescFile& file) {
        // This indentation gives the "CObject" and "EndObjectList" lines their one space; each
        // child's own lines go one level deeper.
        file.Indent();
        result = list.Describe(DescWrite, file);
    });
    EXPECT_EQ(result, DescDone);
    Lines expected;
    for (const char* key : { "Extract", "Close" }) {
        expected.push_back(" CObject Button");
        for (const char* line :
            { "X 0", "Y 0", "Width 0", "Height 0", "Outline 1", "Enabled 1", "Description ", "BgColor 9" })
            expected.push_back(std::string("  ") + line);
        expected.push_back(std::string("  Key ") + key);
    }
    expected.push_back(" EndObjectList");
    EXPECT_EQ(lines, expected);
}

TEST(ObjectListDescribe, EmptyListAndWriteTo)
{
    CObjectList list;
    int result = -1;
    EXPECT_EQ(WrittenLines("empty", [&](CDescFile& file) { result = list.Describe(DescWrite, file); }),
        Lines { "EndObjectList" });
    EXPECT_EQ(result, DescNextLine);
    bool written = false;
    // WriteTo writes the keyword at the current level and the list one level below it, so the end
    // line is indented without the caller calling Indent.
    EXPECT_EQ(WrittenLines("write-to", [&](CDescFile& file) { written = list.WriteTo("DlgObjects", file); }),
        (Lines { "DlgObjects", " EndObjectList" }));
    EXPECT_TRUE(written);
    CDescFile closed;
    EXPECT_FALSE(list.WriteTo("DlgObjects", closed));
    // An empty list has no value to write and so doesn't touch the unopened file, while WriteTo
    // above must write its keyword line and fails.
    EXPECT_EQ(list.Describe(DescWriteValue, closed), DescNextLine);
}

TEST(ObjectListDescribe, WriteFailureStillTriesTheEndLine)
{
    CObjectList list;
    list.Insert(Keyed("a"), CObjectList::AtEnd);
    CDescFile file;
    file.OpenText("", false); // every write fails
    ReportError(ErrClear);
    EXPECT_EQ(list.Describe(DescWrite, file), DescFailed);
    const char* message = ReportError(ErrGet);
    ASSERT_NE(message, nullptr);
    // The child has already failed by then, so a last message that names the end line shows that
    // this line was attempted as well.
    EXPECT_NE(std::string(message).find("EndObjectList"), std::string::npos) << message;
}

// Reads a list from text whose first line introduces it (as "DlgObjects"
// of a dialog would).
struct ListRead {
    CDescFile file;
    CObjectList list;
    int result = -1;
    explicit ListRead(const char* text)
    {
        // ReadFrom expects the introducing line to be the current one, so NextLine has to come
        // first.
        file.OpenText(text, true);
        EXPECT_TRUE(file.NextLine());
        result = list.ReadFrom(file);
    }
};

TEST(ObjectListDescribe, ButtonThenEndGivesOneDefaultChild)
{
    // The scope must stand before the read, because the children are created by type name through
    // the registry while the text is read.
    TestFactoryScope factory;
    ListRead read("DlgObjects\n CObject Button\n EndObjectList\n");
    // The input stops right after the end line, hence DescEnd; where another line follows, the
    // same read answers DescDone.
    EXPECT_EQ(read.result, DescEnd);
    ASSERT_NE(read.list.GetFirst(), nullptr);
    EXPECT_EQ(read.list.GetFirst(), read.list.GetLast());
    const CObject* button = read.list.GetFirst();
    EXPECT_TRUE(button->IsType("Button"));
    EXPECT_EQ(button->GetOutline(), 1);
    EXPECT_EQ(button->GetWidth(), 0);
}

TEST(ObjectListDescribe, ChildrenReadTheirOwnLines)
{
    TestFactoryScope factory;
    ListRead read("DlgObjects\n"
                  " CObject Probe\n  X 10\n  Key First\n"
                  " CObject Gauge\n  Level 7\n  Key Second\n"
                  " EndObjectList\n"
                  "DlgTitle Main\n");
    EXPECT_EQ(read.result, DescDone);
    EXPECT_EQ(CurrentKeyword(read.file), "DlgTitle"); // the line after the end is the container's
    EXPECT_EQ(Keys(read.list), "FirstSecond");
    EXPECT_EQ(read.list.GetFirst()->GetX(), 10);
    // "Level" is taken by the gauge itself, while "Key" falls through to CObject::Describe; both
    // must reach the same child.
    auto* gauge = ObjectAs<CGauge>(read.list.GetLast());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->level, 7u);
}

TEST(ObjectListDescribe, UnknownTypeFailsAndKeepsWhatWasRead)
{
    TestFactoryScope factory;
    // No factory knows "Gadget", so the read fails there. The first probe is already in the list
    // and stays, and the probe after the failure is not read.
    ListRead read(
        "DlgObjects\n CObject Probe\n  Key Kept\n CObject Gadget\n  X 4\n CObject Probe\n EndObjectList\n");
    EXPECT_EQ(read.result, DescFailed);
    EXPECT_EQ(Keys(read.list), "Kept"); // nothing for the unknown line, nothing after it
}

TEST(ObjectListDescribe, UnknownKeywordEndsTheList)
{
    TestFactoryScope factory;
    // There is no end line here. "DlgOK" belongs neither to the last probe nor to the list, so
    // both give it up and it stays the current line for the container.
    ListRead read("DlgObjects\n CObject Probe\n  Key A\n CObject Probe\n  Key B\nDlgOK A\n");
    EXPECT_EQ(read.result, DescDone);
    EXPECT_EQ(Keys(read.list), "AB");
    EXPECT_EQ(CurrentKeyword(read.file), "DlgOK");
    ListRead bare("DlgObjects\nDlgTitle T\n"); // a list with no children at all
    EXPECT_EQ(bare.result, DescDone);
    EXPECT_TRUE(bare.list.IsEmpty());
    EXPECT_EQ(CurrentKeyword(bare.file), "DlgTitle");
}

TEST(ObjectListDescribe, EndOfInputInsideTheList)
{
    TestFactoryScope factory;
    ListRead inChild("DlgObjects\n CObject Probe\n  X 1\n");
    EXPECT_EQ(inChild.result, DescEnd);
    // The child has no key, so this string would be empty for an empty list as well; the check of
    // X below tells the two apart.
    EXPECT_EQ(Keys(inChild.list), "");
    EXPECT_EQ(inChild.list.GetFirst()->GetX(), 1); // the child is in the list all the same
    ListRead atStart("DlgObjects\n");
    EXPECT_EQ(atStart.result, DescEnd);
    EXPECT_TRUE(atStart.list.IsEmpty());
}

TEST(ObjectListDescribe, NestedListsWriteAndReadBack)
{
    TestFactoryScope factory;
    const char* text = "Objects\n"
                       " CObject Box\n  Key Outer\n  BoxObjects\n"
                       "   CObject Probe\n    Key Inner\n"
                       "   EndObjectList\n"
                       "  Y 3\n" // the box's own line after its list
                       " CObject Gauge\n  Level 2\n"
                       " EndObjectList\n";
    // At "BoxObjects" the box passes the file to its own list, which reads up to the inner end
    // line. The box then goes on with "Y 3", and the next "CObject" returns control to the outer
    // list.
    ListRead read(text);
    EXPECT_EQ(read.result, DescEnd);
    auto* box = ObjectAs<CBox>(read.list.GetFirst());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetY(), 3);
    EXPECT_EQ(Keys(box->Children), "Inner");
    EXPECT_NE(read.list.FindByKey("Inner"), nullptr);
    // Write, read, write again: the same text.
    const Lines once
        = WrittenLines("nested-once", [&](CDescFile& file) { read.list.WriteTo("Objects", file); });
    // WrittenLines strips the line ends, so they are put back here. The first line is again
    // "Objects", the introducing line that ListRead needs.
    std::string written;
    for (const std::string& line : once)
        written += line + "\n";
    ListRead again(written.c_str());
    EXPECT_EQ(again.result, DescEnd);
    // The two written texts are compared with each other and not with the source, because writing
    // adds lines for default values that the source leaves out.
    EXPECT_EQ(
        WrittenLines("nested-twice", [&](CDescFile& file) { again.list.WriteTo("Objects", file); }), once);
}

std::string NestedBoxes(int depth)
{
    // The text holds depth + 1 lists, the outer one and one for each box, and therefore depth + 1
    // end lines. It has no indentation: the reader goes by keywords.
    std::string text = "Objects\n";
    for (int i = 0; i < depth; ++i)
        text += "CObject Box\nBoxObjects\n";
    for (int i = 0; i < depth; ++i)
        text += "EndObjectList\n";
    return text + "EndObjectList\n";
}

TEST(ObjectListDescribe, NestingDepthIsCapped)
{
    TestFactoryScope factory;
    // The outer list and 63 boxes inside one another: 64 list levels.
    const std::string deepest = NestedBoxes(CDescFile::MaxNesting - 1);
    ListRead allowed(deepest.c_str());
    EXPECT_EQ(allowed.result, DescEnd);
    EXPECT_EQ(allowed.file.GetNesting(), 0u);
    // One box more than before makes 65 levels, the first count above the cap.
    const std::string tooDeep = NestedBoxes(CDescFile::MaxNesting);
    ListRead refused(tooDeep.c_str());
    EXPECT_EQ(refused.result, DescFailed);
    EXPECT_EQ(refused.file.GetNesting(), 0u); // every level entered was left
    // A depth bomb ends at the cap, not in a stack overflow.
    const std::string bomb = NestedBoxes(200000);
    ListRead bombed(bomb.c_str());
    EXPECT_EQ(bombed.result, DescFailed);
}

TEST(ObjectListDescribe, CreateFromLineCountsItsLevel)
{
    TestFactoryScope factory;
    CDescFile file;
    file.OpenText("CellObject Probe\n", true);
    ASSERT_TRUE(file.NextLine());
    // Every level is used up by hand. "Probe" is a type the factory knows, so the failure below
    // can come only from the level that CreateFromLine must enter itself.
    for (int i = 0; i < CDescFile::MaxNesting; ++i)
        ASSERT_TRUE(file.EnterNesting());
    CObject* object = nullptr;
    EXPECT_EQ(CreateFromLine(file, object), DescFailed);
    EXPECT_EQ(object, nullptr);
}

TEST(ObjectListDescribe, ValuesDocument)
{
    TestFactoryScope factory;
    CObjectList list;
    auto* size = new CGauge;
    size->SetKey("Size");
    size->level = 12;
    auto* unnamed = new CGauge; // no key: no value line
    unnamed->level = 5;
    auto* count = new CGauge;
    count->SetKey("Count");
    count->level = 3;
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (CObject* child : { static_cast<CObject*>(size), static_cast<CObject*>(unnamed),
             static_cast<CObject*>(Keyed("Plain")), static_cast<CObject*>(count) })
        list.Insert(child, CObjectList::AtEnd);
    int result = -1;
    // The unnamed gauge answers without writing and the plain probe has no value, so two lines
    // come from four children.
    EXPECT_EQ(WrittenLines("values", [&](CDescFile& file) { result = list.WriteValues(file); }),
        (Lines { "Size 12", "Count 3" }));
    EXPECT_EQ(result, DescNextLine); // the last child wrote its line
    CDescFile closed;
    EXPECT_EQ(CObjectList().WriteValues(closed), DescNextLine);

    CDescFile file;
    // The lines are not in the order of the children: "Count 9" is refused by the first gauge and
    // taken by the last, and "Other" is taken by none.
    file.OpenText("Count 9\nOther 1\nSize 4\n", true);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(list.ReadValue(file), DescNextLine);
    EXPECT_EQ(count->level, 9u);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(list.ReadValue(file), DescNotMine);
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(list.ReadValue(file), DescNextLine);
    EXPECT_EQ(size->level, 4u);
    EXPECT_EQ(unnamed->level, 5u);
    EXPECT_EQ(CObjectList().ReadValue(file), DescNotMine);
}

// ---- The class registry ----

TEST(ClassRegistry, KnowsTheStandardTypeNames)
{
    const char* const names[] = { "Arrow", "Button", "ButtonDlg", "Calendar", "CheckBox", "ChessBoard",
        "Clock", "DropBox", "Field", "Form", "ListBox", "Menu", "MenuButton", "ScrollBar", "Section", "Slide",
        "StatusBar", "Table", "TabbedPage", "TabbedPages", "TextBlock", "Thermometer", "TurnPage",
        "MappedDropBox", "TextView" };
    ASSERT_EQ(RegisteredTypeCount(), 25u);
    for (uint32_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(RegisteredTypeName(i), names[i]);
        // This layer gives no class a maker: the controls give theirs.
        EXPECT_FALSE(ClassRegistry().StandardFactory().HasMaker(i));
        EXPECT_EQ(ClassRegistry().Create(names[i]), nullptr);
    }
    EXPECT_EQ(RegisteredTypeName(std::size(names)), nullptr);
}

TEST(ClassRegistry, FactoryMakesANameThroughTheMakerItWasGiven)
{
    CObjectFactory factory;
    const ObjectMaker makeProbe = [] { return static_cast<CObject*>(new CProbe); };
    EXPECT_EQ(factory.Create("Table"), nullptr);
    ASSERT_TRUE(factory.SetMaker("Table", makeProbe));
    // HasMaker takes the position in the list of names: "Table" is 17, its neighbour "StatusBar"
    // at 16 is unaffected, and 24 is past the end.
    EXPECT_TRUE(factory.HasMaker(17));
    EXPECT_FALSE(factory.HasMaker(16));
    EXPECT_FALSE(factory.HasMaker(24));
    CObject* made = factory.Create("Table");
    // The factory returns whatever the maker makes, so asking for "Table" yields a probe here; the
    // caller owns it.
    EXPECT_NE(ObjectAs<CProbe>(made), nullptr);
    delete made;
    // Only the standard names take a maker; null takes one away.
    for (const char* name : { "Probe", "table", "", static_cast<const char*>(nullptr) })
        EXPECT_FALSE(factory.SetMaker(name, makeProbe));
    ASSERT_TRUE(factory.SetMaker("Table", nullptr));
    EXPECT_EQ(factory.Create("Table"), nullptr);
    // The standard factory is another one.
    EXPECT_EQ(ClassRegistry().Create("Table"), nullptr);
}

TEST(ClassRegistry, UnknownNamesMakeNothing)
{
    // Several of these are near misses of real names: other case, a space before or after, and a
    // longer name that begins with "Table". The match must be exact.
    for (const char* name : { "", "Unknown", "button", "Button ", " Button", "CObject", "TableX" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ClassRegistry().Create(name), nullptr);
    }
    EXPECT_EQ(ClassRegistry().Create(nullptr), nullptr);
}

TEST(ClassRegistry, CarriesAnInactiveRecorder)
{
    EXPECT_FALSE(ClassRegistry().Recorder().IsRecording());
    // The addresses are compared because the registry must hand out the one shared recorder, not a
    // second one in the same state.
    EXPECT_EQ(&ClassRegistry().Recorder(), &GetEventRecorder());
}

} // namespace
