// Tasks given their properties as Outlook writes them, written as a VTODO
// and read back by libical, field by field.
#include "tnef/item_properties.h"
#include "tnef/task.h"

#include "tests/support/tnef_writer.h"
#include "tests/tnef/content_lines.h"
#include "tests/tnef/ical_checks.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <optional>
#include <string>

namespace {

// The length is given because the bytes contain zeros, where a plain C string would end. The first
// field is little-endian: 03 20 06 00 reads as 0x00062003.
const std::string TaskSet
    = std::string("\x03\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
const std::string CommonSet
    = std::string("\x08\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropImportance = 0x0017;
constexpr uint16_t PropSensitivity = 0x0036;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropBody = 0x1000;
constexpr uint16_t PropCreationTime = 0x3007;
constexpr uint16_t PropLastModificationTime = 0x3008;

// Outlook's "no date": 1,525,252,320 minutes after 1601, in 4501.
constexpr uint64_t NoDate = 1525252320ull * 600000000ull;

// A task as Outlook puts it into its message's property list: the common
// properties, then the task set's named ones under the ids the store gave
// them (not their names' numbers), the common start and due in UTC beside
// the task's own local dates.
struct OutlookTask {
    // The defaults describe a task one quarter done, and a test changes just the fields it is
    // about. An empty optional leaves its property out of the block, which is different from
    // writing NoDate.
    std::u16string subject = u"Quarterly report \u2014 draft";
    std::u16string body = u"Figures, tables; and a summary.\r\nSecond line.";
    uint32_t status = 1;
    double percent = 0.25;
    bool complete = false;
    std::optional<uint64_t> start = FileTimeOf(2027, 3, 1, 0, 0, 0);
    std::optional<uint64_t> due = FileTimeOf(2027, 3, 12, 0, 0, 0);
    std::optional<uint64_t> dateCompleted;
    uint32_t importance = 1;
    uint32_t sensitivity = 0;
    std::optional<std::string> globalId;

    TnefPropertyBlock Block() const
    {
        // In the named calls the number after the set is the id used in this list and the next one
        // is the name's number: status is listed as 0x8022 and named 0x8101. A collector has to
        // match on set and name, since the ids can differ from one message to another.
        TnefPropertyBlock block;
        block.AddString8(PropMessageClass, "IPM.Task")
            .AddLong(PropImportance, importance)
            .AddLong(PropSensitivity, sensitivity)
            .AddUnicode(PropSubject, subject)
            .AddUnicode(PropBody, body)
            .AddSystime(PropCreationTime, FileTimeOf(2027, 2, 20, 9, 0, 0))
            .AddSystime(PropLastModificationTime, FileTimeOf(2027, 2, 27, 16, 45, 10))
            .AddNamedLongIn(TaskSet, 0x8022, 0x8101, status)
            .AddNamedDoubleIn(TaskSet, 0x8023, 0x8102, percent)
            .AddNamedBooleanIn(TaskSet, 0x8024, 0x811C, complete);
        if (start) {
            block.AddNamedSystimeIn(TaskSet, 0x8025, 0x8104, *start);
            // One hour earlier, in units of 100 nanoseconds. Midnight on 1 March becomes 23:00 on
            // 28 February, so taking this property by mistake would show as the wrong day.
            block.AddNamedSystimeIn(CommonSet, 0x8030, 0x8516, *start - 3600ull * 10000000ull);
        }
        if (due) {
            block.AddNamedSystimeIn(TaskSet, 0x8026, 0x8105, *due);
            block.AddNamedSystimeIn(CommonSet, 0x8031, 0x8517, *due - 3600ull * 10000000ull);
        }
        if (dateCompleted)
            block.AddNamedSystimeIn(TaskSet, 0x8027, 0x810F, *dateCompleted);
        if (globalId)
            block.AddNamedBinaryIn(CommonSet, 0x8032, 0x8519, *globalId);
        return block;
    }
};

// The properties walked as a list and given to the collector one by one.
TaskItem Collect(const TnefPropertyBlock& block, uint32_t codePage = 1252)
{
    TaskCollector collector(codePage);
    // Kept in a variable because the walk reads through a pointer into it.
    std::string bytes = block.Bytes();
    ForEachItemPropertyValue(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
        [&collector](const MapiPropertyHead& head, const uint8_t* value, uint32_t length) {
            if (collector.KeepsProperty(head))
                collector.PropertyRead(head, value, length);
        });
    return collector.Item();
}

std::string TaskText(const TaskItem& task)
{
    ICalendarObject object = WriteTaskICalendar(task, ICalendarNoLimit, ICalendarKeep::Text);
    EXPECT_FALSE(object.overLimit);
    // Runs on the raw text, because libical undoes line folding and escaping when it parses.
    ExpectContentLines(object.text);
    return object.text;
}

// The object's one VTODO, after libical read it without objecting.
struct ReadTodo {
    Component root;
    icalcomponent* todo = nullptr;

    explicit ReadTodo(const std::string& text)
        : root(icalparser_parse_string(text.c_str()))
    {
        if (!root) {
            ADD_FAILURE() << text;
            return;
        }
        EXPECT_EQ(icalcomponent_isa(root.get()), ICAL_VCALENDAR_COMPONENT) << text;
        EXPECT_EQ(ParseErrors(root.get()), 0) << icalcomponent_as_ical_string(root.get());
        EXPECT_EQ(icalcomponent_count_components(root.get(), ICAL_VTODO_COMPONENT), 1) << text;
        todo = icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
    }

    // A property's value as libical writes it; "" when there is none.
    std::string Value(icalproperty_kind kind) const
    {
        // A repeated property would otherwise go unnoticed, because only the first one is read.
        EXPECT_LE(icalcomponent_count_properties(todo, kind), 1);
        icalproperty* property = todo ? icalcomponent_get_first_property(todo, kind) : nullptr;
        const char* value = property ? icalproperty_get_value_as_string(property) : nullptr;
        return value ? value : "";
    }
    // Summary and Description come back with their escapes undone, so tests compare them with
    // plain text, unlike the result of Value.
    std::string Summary() const { return Text(icalcomponent_get_summary(todo)); }
    std::string Description() const { return Text(icalcomponent_get_description(todo)); }
    static std::string Text(const char* text) { return text ? text : ""; }
};

TEST(TaskItem, OutlookTaskCarriesEveryField)
{
    OutlookTask outlook;
    outlook.importance = 2;
    outlook.sensitivity = 2; // private
    outlook.globalId = std::string("\x5A\x01\x9C\xF3\x00\x10\x44\x2E\x80\x7B\x11\x22\x33\x44\xAB\xCD", 16);
    ReadTodo read(TaskText(Collect(outlook.Block())));
    ASSERT_TRUE(read.todo);
    EXPECT_EQ(read.Summary(), "Quarterly report \u2014 draft");
    EXPECT_EQ(read.Description(), "Figures, tables; and a summary.\nSecond line.");
    // The task's own dates, not the common ones an hour earlier in UTC.
    EXPECT_EQ(read.Value(ICAL_DTSTART_PROPERTY), "20270301");
    EXPECT_EQ(read.Value(ICAL_DUE_PROPERTY), "20270312");
    // Taken from the last modification on 27 February, not the creation a week before.
    EXPECT_EQ(read.Value(ICAL_DTSTAMP_PROPERTY), "20270227T164510Z");
    // The sixteen bytes of the global id written as upper-case hexadecimal, two digits each.
    EXPECT_EQ(read.Value(ICAL_UID_PROPERTY), "5A019CF30010442E807B11223344ABCD");
    EXPECT_EQ(read.Value(ICAL_STATUS_PROPERTY), "IN-PROCESS");
    EXPECT_EQ(read.Value(ICAL_PERCENTCOMPLETE_PROPERTY), "25");
    EXPECT_EQ(read.Value(ICAL_PRIORITY_PROPERTY), "1");
    EXPECT_EQ(read.Value(ICAL_CLASS_PROPERTY), "PRIVATE");
    EXPECT_EQ(read.Value(ICAL_COMPLETED_PROPERTY), "");
}

TEST(TaskItem, EveryStatusBecomesItsVtodoStatus)
{
    // Each row gives the raw values and the text expected for them. Importance runs the other way
    // from priority: 0, 1 and 2 become 9, 5 and 1.
    struct Case {
        uint32_t status;
        double percent;
        bool complete;
        uint32_t importance;
        const char* vtodoStatus;
        const char* percentComplete;
        const char* priority;
    };
    const Case cases[] = {
        { 0, 0.0, false, 0, "NEEDS-ACTION", "0", "9" },
        { 1, 0.5, false, 1, "IN-PROCESS", "50", "5" },
        { 2, 1.0, true, 2, "COMPLETED", "100", "1" },
        { 3, 0.75, false, 1, "IN-PROCESS", "75", "5" }, // waiting on somebody else
        { 4, 0.1, false, 1, "CANCELLED", "10", "5" }, // deferred
        // Marked complete whatever the status says, as Outlook shows it.
        { 1, 0.9, true, 1, "COMPLETED", "90", "5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vtodoStatus);
        OutlookTask outlook;
        outlook.status = c.status;
        outlook.percent = c.percent;
        outlook.complete = c.complete;
        outlook.importance = c.importance;
        // Completed at midnight of Central Europe, converted to UTC.
        if (c.complete)
            outlook.dateCompleted = FileTimeOf(2027, 3, 9, 23, 0, 0);
        ReadTodo read(TaskText(Collect(outlook.Block())));
        ASSERT_TRUE(read.todo);
        EXPECT_EQ(read.Value(ICAL_STATUS_PROPERTY), c.vtodoStatus);
        EXPECT_EQ(read.Value(ICAL_PERCENTCOMPLETE_PROPERTY), c.percentComplete);
        EXPECT_EQ(read.Value(ICAL_PRIORITY_PROPERTY), c.priority);
        // COMPLETED stays a UTC date and time, 23:00 on 9 March, where start and due are written
        // as bare dates.
        EXPECT_EQ(read.Value(ICAL_COMPLETED_PROPERTY), c.complete ? "20270309T230000Z" : "");
        EXPECT_EQ(read.Value(ICAL_CLASS_PROPERTY), "PUBLIC");
    }
}

TEST(TaskItem, UidMadeFromTheContentsIsTheSameEachTime)
{
    OutlookTask outlook;
    // No global id is set, so the UID has to come from the task itself. Each line builds and reads
    // a new object, so anything that varies between calls, such as a random number, would break
    // the equality.
    std::string first = ReadTodo(TaskText(Collect(outlook.Block()))).Value(ICAL_UID_PROPERTY);
    std::string again = ReadTodo(TaskText(Collect(outlook.Block()))).Value(ICAL_UID_PROPERTY);
    outlook.subject = u"Another task";
    std::string other = ReadTodo(TaskText(Collect(outlook.Block()))).Value(ICAL_UID_PROPERTY);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(TaskItem, HostileTextsFoldWithinCharactersAndReadBackWhole)
{
    OutlookTask outlook;
    std::u16string subject;
    std::string expected;
    // Each pair takes seven octets, so the fold points drift through the characters. On the first
    // line SUMMARY: uses 8 of the 75 octets iCalendar allows and nine pairs bring it to 71; the
    // next euro sign makes 74, and the calendar sign's four octets no longer fit, so the fold has
    // to come before it.
    for (int i = 0; i < 120; ++i) {
        subject += u"\u20AC\U0001F4C5"; // three and four octets in UTF-8
        expected += "\u20AC\U0001F4C5";
    }
    outlook.subject = subject + u"\u0001\u001B[31m,;\\";
    expected += "[31m,;\\"; // control characters go, the rest is escaped and given back
    outlook.body = std::u16string(300, u'\u00E9') + u"\r\n\r\nend";
    std::string expectedBody;
    for (int i = 0; i < 300; ++i)
        expectedBody += "\u00E9";
    ReadTodo read(TaskText(Collect(outlook.Block())));
    ASSERT_TRUE(read.todo);
    EXPECT_EQ(read.Summary(), expected);
    EXPECT_EQ(read.Description(), expectedBody + "\n\nend");
}

TEST(TaskItem, EightBitTextsConvertThroughTheCodePage)
{
    // Built by hand because OutlookTask writes its texts as Unicode. The status has another list
    // id here, 0x8040, with the same name number.
    TnefPropertyBlock block;
    block.AddString8(PropMessageClass, "IPM.Task")
        .AddString8(PropSubject, "\xCE\xF2\xF7\xE5\xF2") // "Отчет" in Windows-1251
        .AddString8(PropBody, "\xC3\xEE\xE4")
        .AddNamedLongIn(TaskSet, 0x8040, 0x8101, 0);
    ReadTodo read(TaskText(Collect(block, 1251)));
    ASSERT_TRUE(read.todo);
    EXPECT_EQ(read.Summary(), "Отчет");
    EXPECT_EQ(read.Description(), "Год");
    EXPECT_EQ(read.Value(ICAL_STATUS_PROPERTY), "NEEDS-ACTION");
}

TEST(TaskItem, NoDatesAndValuesOfAnotherTypeAreLeftOut)
{
    OutlookTask outlook;
    // NoDate is a valid time value, so the property is present and has to be recognised by its
    // value.
    outlook.start = NoDate;
    outlook.due = NoDate;
    TnefPropertyBlock block = outlook.Block();
    // The status again as a string and the percentage as a long: not what
    // the task set says they are, so the values before them stand.
    block.AddNamedString8In(TaskSet, 0x8050, 0x8101, "2").AddNamedLongIn(TaskSet, 0x8051, 0x8102, 1);
    ReadTodo read(TaskText(Collect(block)));
    ASSERT_TRUE(read.todo);
    EXPECT_EQ(read.Value(ICAL_DTSTART_PROPERTY), "");
    EXPECT_EQ(read.Value(ICAL_DUE_PROPERTY), "");
    // The 1 from the block still counts; the later string 2 did not replace it.
    EXPECT_EQ(read.Value(ICAL_STATUS_PROPERTY), "IN-PROCESS");
    EXPECT_EQ(read.Value(ICAL_PERCENTCOMPLETE_PROPERTY), "25");
}

TEST(TaskItem, DueBeforeStartIsLeftOutWithAWarning)
{
    OutlookTask outlook;
    outlook.due = FileTimeOf(2027, 2, 1, 0, 0, 0);
    // Called directly because TaskText hands back the text alone, without the warnings.
    ICalendarObject object
        = WriteTaskICalendar(Collect(outlook.Block()), ICalendarNoLimit, ICalendarKeep::Text);
    ReadTodo read(object.text);
    ASSERT_TRUE(read.todo);
    EXPECT_EQ(read.Value(ICAL_DTSTART_PROPERTY), "20270301");
    EXPECT_EQ(read.Value(ICAL_DUE_PROPERTY), "");
    EXPECT_EQ(object.warnings, std::vector<std::string> { "DUE before DTSTART is left out" });
}

TEST(TaskItem, ObjectIsCountedWithoutItsTextAndStopsAtItsLimit)
{
    OutlookTask outlook;
    outlook.body = std::u16string(5000, u'\u00E9');
    TaskItem task = Collect(outlook.Block());
    ICalendarObject whole = WriteTaskICalendar(task, ICalendarNoLimit, ICalendarKeep::Text);
    // The count covers folds and escapes too, or it would differ from the text's length.
    ICalendarObject counted = WriteTaskICalendar(task, ICalendarNoLimit, ICalendarKeep::SizeOnly);
    EXPECT_EQ(counted.size, whole.text.size());
    EXPECT_TRUE(counted.text.empty());
    // A limit one octet short is enough to fail. The result then holds no partial text, so
    // overLimit, not an empty text, tells this case from a counting run.
    ICalendarObject cut = WriteTaskICalendar(task, whole.size - 1, ICalendarKeep::Text);
    EXPECT_TRUE(cut.overLimit);
    EXPECT_LE(cut.size, whole.size - 1);
    EXPECT_TRUE(cut.text.empty());
}

} // namespace
