// Calendar items written by the tests, turned into iCalendar objects and
// read back by libical, field by field.
#include "tnef/calendar.h"
#include "tnef/calendar_time.h"
#include "tnef/icalendar.h"
#include "tnef/recurrence.h"

#include "tests/support/corpus.h"
#include "tests/support/recurrence_writer.h"
#include "tests/support/tnef_writer.h"
#include "tests/tnef/ical_checks.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Message properties.
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSensitivity = 0x0036;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropClientSubmitTime = 0x0039;
constexpr uint16_t PropSentRepresentingName = 0x0042;
constexpr uint16_t PropSentRepresentingAddrType = 0x0064;
constexpr uint16_t PropSentRepresentingEmail = 0x0065;
constexpr uint16_t PropBody = 0x1000;
// Recipient rows.
constexpr uint16_t PropRecipientType = 0x0C15;
constexpr uint16_t PropDisplayName = 0x3001;
constexpr uint16_t PropAddrType = 0x3002;
constexpr uint16_t PropEmailAddress = 0x3003;
// Set on a row whose address type is EX, this value becomes the mailto address;
// AttendeeWithoutSmtpAddressKeepsItsName compares a row with it and one without.
constexpr uint16_t PropSmtpAddress = 0x39FE;
constexpr uint16_t PropRecipientFlags = 0x5FFD;

// The length 16 is passed because the literal holds zero bytes: built from the pointer alone, the
// string would end after \x04.
const std::string GlobalIdPrefix
    = std::string("\x04\x00\x00\x00\x82\x00\xE0\x00\x74\xC5\xB7\x10\x1A\x82\xE0\x08", 16);

// A global object id: the fixed array, an instance date (zero for the
// series), a creation time, reserved bytes, then the data after its size.
std::string GlobalObjectId(
    const std::string& data, uint16_t instanceYear = 0, uint8_t month = 0, uint8_t day = 0)
{
    std::string id = GlobalIdPrefix;
    // The year goes in high byte first, unlike the size further down, so 2027 (0x07EB) becomes 07
    // EB. With the default arguments the four date bytes are zero, which marks the id of a whole
    // series.
    id += char(instanceYear >> 8);
    id += char(instanceYear & 0xFF);
    id += char(month);
    id += char(day);
    // Both runs are constant, so two ids with the same data differ in their date bytes alone. The
    // UID test depends on that when it compares the id of an instance with the id of its series.
    id += std::string(8, '\x07') + std::string(8, '\0');
    // Prefix 16, date 4, creation time 8, reserved 8 and size 4 put 40 bytes before the data. The
    // default three data bytes make an id of 43 bytes, or 86 hex digits as a UID.
    return id + Le32(uint32_t(data.size())) + data;
}

// Digits are upper case because the tests compare the result with the UID exactly. The loop
// variable is unsigned so that a byte such as 0xE0 shifts to 14; as a signed char it would be
// negative and index before the table.
std::string Hex(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += Digits[c >> 4];
        hex += Digits[c & 0x0F];
    }
    return hex;
}

// The Windows zone structure of Central Europe: UTC+1, summer time from
// the last Sunday of March at 2:00 to the last Sunday of October at 3:00.
std::string CentralEuropeZone()
{
    // The eight 16-bit fields are those of a Windows SYSTEMTIME: year, month, day of week, day,
    // hour, minute, second, milliseconds. A zero year makes it a yearly rule, in which day of week
    // 0 is Sunday and the day field counts weeks, 5 meaning the last one in the month.
    auto systemTime = [](uint16_t month, uint16_t week, uint16_t hour) {
        return Le16(0) + Le16(month) + Le16(0) + Le16(week) + Le16(hour) + Le16(0) + Le16(0) + Le16(0);
    };
    // A bias is the number of minutes added to local time to reach UTC, so UTC+1 is -60 and the
    // summer bias of a further -60 gives UTC+2. 09:30 local is thus 08:30 UTC in winter and 07:30
    // in summer. The winter change comes first, then the summer one; the whole structure takes 48
    // bytes, the length the hand-made zones further down also have.
    return Le32(uint32_t(-60)) + Le32(0) + Le32(uint32_t(-60)) + Le16(0) + systemTime(10, 5, 3) + Le16(0)
        + systemTime(3, 5, 2);
}

// The type decides the role read back: 1 is a required participant, 2 an optional one and 3 a
// resource. The address type is fixed to SMTP, so a test that needs another kind builds its row by
// hand.
TnefPropertyBlock Recipient(
    const std::string& name, const std::string& address, uint32_t type, uint32_t flags = 1)
{
    TnefPropertyBlock row;
    row.AddString8(PropDisplayName, name)
        .AddString8(PropAddrType, "SMTP")
        .AddString8(PropEmailAddress, address)
        .AddLong(PropRecipientType, type)
        .AddLong(PropRecipientFlags, flags);
    return row;
}

// Holds the input of one test as plain values. The defaults describe a complete meeting request; a
// test changes the members it is about and calls Stream. An empty optional means that the property
// is not written, which is how tests ask what happens when a field is absent.
struct Meeting {
    std::string messageClass = "IPM.Schedule.Meeting.Request";
    // Goes into the message header and says how the bytes of the narrow strings are to be read. A
    // test that sets Cyrillic text has to set 1251 here as well, since the strings are written as
    // the bytes they hold.
    uint32_t codePage = 1252;
    std::string subject = "Quarterly review";
    std::optional<std::string> location = std::string("Room 4, east wing");
    // Start and end are instants in UTC, whereas the times inside a recurrence blob are on the
    // local clock. A test that sets both has to keep them in step, for example 08:30 here for
    // 09:30 in a winter series of Central Europe.
    std::optional<uint64_t> start = FileTimeOf(2026, 12, 22, 10, 0, 0);
    std::optional<uint64_t> end = FileTimeOf(2026, 12, 22, 11, 30, 0);
    bool allDay = false;
    // Value 0 reads back as a transparent event, 1 as tentative and 2 as confirmed and opaque,
    // unless the message class settles the status, as a cancellation does.
    uint32_t busyStatus = 2;
    std::optional<uint32_t> sequence = 3;
    // Two meetings left at this default share one UID, so tests can compare a changed message with
    // the series it belongs to.
    std::optional<std::string> globalId = GlobalObjectId("\x01\x02\x03");
    std::optional<std::string> recurrence;
    std::optional<std::string> timeZone;
    // The value 2 reads back as CLASS:PRIVATE.
    std::optional<uint32_t> sensitivity = 2;
    // The semicolon, the comma and the line break are there because iCalendar text has to escape
    // them. The CRLF comes back from libical as a single \n.
    std::optional<std::string> body = std::string("Figures; plans, and\r\nquestions");
    std::string senderName = "Ada Organizer";
    std::string senderAddress = "ada@example.com";
    std::vector<TnefPropertyBlock> recipients = {
        Recipient("Bob Required", "bob@example.com", 1),
        Recipient("Cy Optional", "cy@example.com", 2),
        Recipient("Room 4", "room4@example.com", 3),
    };

    // Builds the stream anew from the current members at each call, so a test may change a member
    // between calls and compare the results. Message properties go in first, then the recipient
    // table if there are any recipients.
    std::string Stream() const
    {
        TnefPropertyBlock props;
        props.AddString8(PropMessageClass, messageClass)
            .AddString8(PropSubject, subject)
            .AddSystime(PropClientSubmitTime, FileTimeOf(2026, 12, 1, 9, 15, 30))
            .AddString8(PropSentRepresentingName, senderName)
            .AddString8(PropSentRepresentingAddrType, "SMTP")
            .AddString8(PropSentRepresentingEmail, senderAddress);
        if (sensitivity)
            props.AddLong(PropSensitivity, *sensitivity);
        if (body)
            props.AddString8(PropBody, *body);
        // In the named properties the id from 0x8001 up is just a slot in this message and must be
        // different for each; the meaning comes from the set and the number behind it, here 0x8205
        // for the busy status.
        props.AddNamedLongIn(AppointmentSetGuid, 0x8001, 0x8205, busyStatus);
        props.AddNamedBooleanIn(AppointmentSetGuid, 0x8002, 0x8215, allDay);
        if (start)
            props.AddNamedSystimeIn(AppointmentSetGuid, 0x8003, 0x820D, *start);
        if (end)
            props.AddNamedSystimeIn(AppointmentSetGuid, 0x8004, 0x820E, *end);
        if (location)
            props.AddNamedString8In(AppointmentSetGuid, 0x8005, 0x8208, *location);
        if (sequence)
            props.AddNamedLongIn(AppointmentSetGuid, 0x8006, 0x8201, *sequence);
        // The id is number 3 of the meeting set. The decoy added last has the same number in the
        // appointment set, so a reader that looked at the number alone could pick up the wrong
        // bytes as the UID.
        if (globalId)
            props.AddNamedBinaryIn(MeetingSetGuid, 0x8007, 0x0003, *globalId);
        if (recurrence)
            props.AddNamedBinaryIn(AppointmentSetGuid, 0x8008, 0x8216, *recurrence);
        if (timeZone)
            props.AddNamedBinaryIn(AppointmentSetGuid, 0x8009, 0x8233, *timeZone);
        // A number of the meeting set in another set must not be taken for it.
        props.AddNamedBinaryIn(AppointmentSetGuid, 0x800A, 0x0003, "not the id");
        TnefWriter writer;
        writer.MessageHeader(codePage, messageClass).MessageProperties(props);
        // With no recipients the table is left out altogether instead of being written with zero
        // rows.
        if (!recipients.empty())
            writer.Recipients(recipients);
        return writer.Bytes();
    }
};

// Warnings arrive in two lists: item.warnings holds what reading the stream had to give up, and
// written holds what producing the object had to give up. A test has to look in the one that
// matches the step it checks.
struct Converted {
    CalendarItem item;
    std::string text;
    std::vector<std::string> written; // what writing the object left out
};

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. A stream that is refused marks the test as failed, but the function goes on
// and writes whatever the item holds.
Converted Convert(const std::string& stream)
{
    Converted result;
    EXPECT_TRUE(
        ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), result.item));
    // No limit is set here, so the text is the whole object; limits have a test of their own
    // further down.
    ICalendarObject object = WriteICalendar(result.item, ICalendarNoLimit, ICalendarKeep::Text);
    result.text = object.text;
    result.written = object.warnings;
    return result;
}

// Parses the object; fails the test on anything libical objects to.
Component Parse(const std::string& text)
{
    // The pointers that Events and Property hand out point into the tree held here. Callers must
    // therefore keep the returned Component in a variable for as long as they use an event, not
    // take events from a temporary.
    Component root(icalparser_parse_string(text.c_str()));
    EXPECT_TRUE(root) << text;
    if (root) {
        EXPECT_EQ(icalcomponent_isa(root.get()), ICAL_VCALENDAR_COMPONENT) << text;
        // libical does not stop at a malformed line: it leaves an error property in the tree and
        // goes on. A root that is not null therefore proves little until these errors have been
        // counted.
        EXPECT_EQ(ParseErrors(root.get()), 0) << icalcomponent_as_ical_string(root.get());
        // What the scheduling methods ask of each property, as libical knows
        // it; but for PUBLISH, which it allows no attendees, while calendar
        // programs' own exports of appointments carry them.
        if (icalcomponent_get_method(root.get()) != ICAL_METHOD_PUBLISH) {
            // The check returns 1 when the object satisfies the rules of its method, for instance
            // that a REQUEST names an organizer and at least one attendee.
            EXPECT_EQ(icalrestriction_check(root.get()), 1) << icalcomponent_as_ical_string(root.get());
        }
    }
    return root;
}

// Gathers the events first, because libical keeps its place in the iteration inside the component,
// where a second walk would disturb it. The order is that of the text: tests expect the series at
// index 0 and its changed instances after it.
std::vector<icalcomponent*> Events(icalcomponent* root)
{
    std::vector<icalcomponent*> events;
    for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        events.push_back(e);
    return events;
}

std::string Text(const char* value) { return value ? value : "(none)"; }

// A time as it stands: a date, a UTC time ("Z") or a time on a zone's clock.
std::string WallText(icaltimetype time)
{
    // An absent time reads "(none)". Otherwise the form tells the kind of value: "2026-12-24" is a
    // date, "2026-12-22T10:00:00Z" is UTC and the same without the Z is a local time, so one
    // string comparison checks the kind and the value together.
    if (icaltime_is_null_time(time))
        return "(none)";
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d%s", time.year, time.month, time.day, time.is_date ? "" : "T");
    std::string out = text;
    if (!time.is_date) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d%s", time.hour, time.minute, time.second,
            icaltime_is_utc(time) ? "Z" : "");
        out += text;
    }
    return out;
}

// A time in UTC, through its zone when it has one.
std::string UtcText(icaltimetype time)
{
    // Dates pass through unchanged, since they have no clock to shift. A time without a zone is
    // not converted either and keeps its missing Z, so it fails a comparison with a UTC text
    // instead of passing for one. 09:30 on 29 March 2027 in Central Europe becomes 07:30Z.
    if (time.zone && !time.is_date && !icaltime_is_utc(time))
        time = icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
    return WallText(time);
}

// Returns null when the property is absent. The call also puts the component's iterator on the
// first match, so a caller can go on with icalcomponent_get_next_property, but must not call
// Property on the same event in the middle of such a walk.
icalproperty* Property(icalcomponent* event, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(event, kind);
}

// The text includes the parameter's name, so expected values read "CN=Ada Organizer" and not just
// the name.
std::string ParameterText(icalproperty* property, icalparameter_kind kind)
{
    icalparameter* parameter = icalproperty_get_first_parameter(property, kind);
    return parameter ? icalparameter_as_ical_string(parameter) : "(none)";
}

// The rule is parsed and written out again by libical, so the expected strings follow libical's
// order of parts, such as COUNT or UNTIL before INTERVAL, and say nothing of the order in the
// converted text.
std::string RuleText(icalcomponent* event)
{
    icalproperty* rrule = Property(event, ICAL_RRULE_PROPERTY);
    if (!rrule)
        return "(none)";
    struct icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    // The _r form hands over memory that the caller has to release, hence the copy into a string
    // before the free.
    char* text = icalrecurrencetype_as_string_r(&rule);
    std::string out = text;
    std::free(text);
    return out;
}

// The instances libical expands from the event's rule, up to a limit, in
// UTC or on the clock of the event's zone.
std::vector<std::string> Instances(icalcomponent* event, int limit = 60, bool onZoneClock = false)
{
    // The expansion knows the rule and the start alone. Excluded dates and moved instances still
    // appear in the result, and the tests count on this when they look up the original time of a
    // moved instance.
    std::vector<std::string> instances;
    icalproperty* rrule = Property(event, ICAL_RRULE_PROPERTY);
    if (!rrule)
        return instances;
    // Starting from DTSTART with its zone makes the rule step on the local clock. Conversion to
    // UTC comes after, per instance, so a series keeps 09:30 local while its UTC hour changes with
    // summer time.
    icalrecur_iterator* it
        = icalrecur_iterator_new(icalproperty_get_rrule(rrule), icalcomponent_get_dtstart(event));
    // A rule with COUNT or UNTIL ends in a null time; a rule without an end never does, and there
    // the limit stops the loop.
    for (icaltimetype t = icalrecur_iterator_next(it);
         !icaltime_is_null_time(t) && int(instances.size()) < limit; t = icalrecur_iterator_next(it))
        instances.push_back(onZoneClock ? WallText(t) : UtcText(t));
    icalrecur_iterator_free(it);
    return instances;
}

// The instance a changed event stands for, through the zone it names.
icaltimetype RecurrenceId(icalcomponent* event)
{
    // Meant for the events after the first, which carry a RECURRENCE-ID. The event is passed along
    // so that the TZID of the property can be resolved.
    return icalproperty_get_datetime_with_component(Property(event, ICAL_RECURRENCEID_PROPERTY), event);
}

std::vector<std::string> ExcludedDates(icalcomponent* event, bool onZoneClock = false)
{
    std::vector<std::string> dates;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        // Each property gives one date. Its zone is known by name only, and the event is needed to
        // find the definition in the object around it; without that the time could not be turned
        // into UTC.
        icaltimetype date = icalproperty_get_datetime_with_component(p, event);
        dates.push_back(onZoneClock ? WallText(date) : UtcText(date));
    }
    return dates;
}

// Steps from lead byte to lead byte and checks that each character has its continuation bytes,
// which is what a cut inside a character breaks. For "é" (C3 A9) cut after C3, the length 2 runs
// past the one byte left and the result is false. Empty text is whole.
bool IsWholeUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The tests run from the highest lead downwards, so 0xE2 fails the first, 0xF0, and gets 3
        // from the second. A byte from 0x80 to 0xBF cannot begin a character and gets 0, which the
        // next line refuses.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Every line of the text ends CRLF, holds at most 75 octets and is whole
// UTF-8.
void ExpectFoldedUtf8(const std::string& text, const std::string& what)
{
    // The ASSERT has to leave the loop here: with npos, end + 2 would wrap round to 1 and the walk
    // would start over without end. It leaves this function only; the calling test goes on.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << what;
        std::string line = text.substr(at, end - at);
        // The limit of 75 counts octets, not characters, and leaves out the CRLF. The space that
        // starts a continuation line is included.
        EXPECT_LE(line.size(), 75u) << what << ": " << line;
        EXPECT_TRUE(IsWholeUtf8(line)) << what << ": " << line;
        at = end + 2;
    }
}

TEST(CalendarItem, MeetingRequestCarriesEveryField)
{
    // The defaults are the input, so the expected values below have to change along with the
    // members of Meeting.
    Meeting meeting;
    Converted c = Convert(meeting.Stream());
    Component root = Parse(c.text);
    ASSERT_TRUE(root);
    EXPECT_EQ(icalcomponent_get_method(root.get()), ICAL_METHOD_REQUEST);
    EXPECT_EQ(Text(icalproperty_get_version(Property(root.get(), ICAL_VERSION_PROPERTY))), "2.0");
    EXPECT_EQ(Text(icalproperty_get_prodid(Property(root.get(), ICAL_PRODID_PROPERTY))),
        "-//Tobrin//Tobrin " TOBRIN_VERSION "//EN");
    std::vector<icalcomponent*> events = Events(root.get());
    ASSERT_EQ(events.size(), 1u);
    icalcomponent* e = events[0];
    // The instance date in the default id is already zero, so the UID is the hex of the id just as
    // it was written.
    EXPECT_EQ(Text(icalcomponent_get_uid(e)), Hex(*meeting.globalId));
    EXPECT_EQ(icalcomponent_get_sequence(e), 3);
    // The stamp is the submit time that Stream writes, not the time of the conversion; otherwise
    // no fixed value could be expected.
    EXPECT_EQ(UtcText(icalcomponent_get_dtstamp(e)), "2026-12-01T09:15:30Z");
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), "2026-12-22T10:00:00Z");
    EXPECT_EQ(UtcText(icalcomponent_get_dtend(e)), "2026-12-22T11:30:00Z");
    EXPECT_EQ(Text(icalcomponent_get_summary(e)), "Quarterly review");
    EXPECT_EQ(Text(icalcomponent_get_location(e)), "Room 4, east wing");
    EXPECT_EQ(Text(icalcomponent_get_description(e)), "Figures; plans, and\nquestions");
    icalproperty* organizer = Property(e, ICAL_ORGANIZER_PROPERTY);
    ASSERT_TRUE(organizer);
    EXPECT_EQ(Text(icalproperty_get_organizer(organizer)), "mailto:ada@example.com");
    EXPECT_EQ(ParameterText(organizer, ICAL_CN_PARAMETER), "CN=Ada Organizer");

    struct ExpectedAttendee {
        const char* address;
        const char* name;
        icalparameter_role role;
        bool resource;
    };
    // Attendees are expected in the order of the recipient rows. The room, of type 3, is not a
    // participant and is the one marked with CUTYPE=RESOURCE.
    const ExpectedAttendee expected[] = {
        { "mailto:bob@example.com", "Bob Required", ICAL_ROLE_REQPARTICIPANT, false },
        { "mailto:cy@example.com", "Cy Optional", ICAL_ROLE_OPTPARTICIPANT, false },
        { "mailto:room4@example.com", "Room 4", ICAL_ROLE_NONPARTICIPANT, true },
    };
    std::size_t i = 0;
    for (icalproperty* a = Property(e, ICAL_ATTENDEE_PROPERTY); a;
         a = icalcomponent_get_next_property(e, ICAL_ATTENDEE_PROPERTY), ++i) {
        // Guards the array when there are more attendees than expected; the comparison of the
        // count after the loop catches too few.
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(Text(icalproperty_get_attendee(a)), expected[i].address);
        EXPECT_EQ(ParameterText(a, ICAL_CN_PARAMETER), std::string("CN=") + expected[i].name);
        icalparameter* role = icalproperty_get_first_parameter(a, ICAL_ROLE_PARAMETER);
        ASSERT_TRUE(role);
        EXPECT_EQ(icalparameter_get_role(role), expected[i].role) << expected[i].name;
        EXPECT_EQ(
            ParameterText(a, ICAL_CUTYPE_PARAMETER), expected[i].resource ? "CUTYPE=RESOURCE" : "(none)");
        // A request knows no answers yet, so no participation status may be made up for anyone.
        EXPECT_EQ(ParameterText(a, ICAL_PARTSTAT_PARAMETER), "(none)");
    }
    EXPECT_EQ(i, std::size(expected));
    EXPECT_EQ(icalproperty_get_transp(Property(e, ICAL_TRANSP_PROPERTY)), ICAL_TRANSP_OPAQUE);
    EXPECT_EQ(icalcomponent_get_status(e), ICAL_STATUS_CONFIRMED);
    EXPECT_EQ(icalproperty_get_class(Property(e, ICAL_CLASS_PROPERTY)), ICAL_CLASS_PRIVATE);
    EXPECT_EQ(Property(e, ICAL_RRULE_PROPERTY), nullptr);
    EXPECT_TRUE(c.item.warnings.empty());
}

TEST(CalendarItem, EveryLineEndsCrlfAndNothingAbsentIsInvented)
{
    Meeting meeting;
    // An appointment becomes a PUBLISH object. As a request it would fail the method check in
    // Parse once the recipients are gone, because a REQUEST must have attendees.
    meeting.messageClass = "IPM.Appointment";
    meeting.location.reset();
    meeting.sequence.reset();
    meeting.globalId.reset();
    meeting.sensitivity.reset();
    meeting.body.reset();
    meeting.end.reset();
    meeting.recipients.clear();
    Converted c = Convert(meeting.Stream());
    Component root = Parse(c.text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    for (icalproperty_kind kind : { ICAL_LOCATION_PROPERTY, ICAL_SEQUENCE_PROPERTY, ICAL_CLASS_PROPERTY,
             ICAL_DESCRIPTION_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_ATTENDEE_PROPERTY })
        EXPECT_EQ(Property(e, kind), nullptr) << icalproperty_kind_to_string(kind);
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), "2026-12-22T10:00:00Z");
    // The one field an event cannot go without is made from the event, the
    // same each time.
    std::string uid = Text(icalcomponent_get_uid(e));
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // UID begins with the prefix.
    EXPECT_EQ(uid.rfind("tobrin-", 0), 0u) << uid;
    // The same stream has to give the same UID again, or importing it twice would make two events.
    // Moving the start by an hour has to give another, which shows that the UID depends on the
    // event and is not a constant.
    EXPECT_EQ(Convert(meeting.Stream()).item.uid, uid);
    meeting.start = FileTimeOf(2026, 12, 22, 11, 0, 0);
    EXPECT_NE(Convert(meeting.Stream()).item.uid, uid);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < c.text.size(); ++lines) {
        // Searches for the bare \n, so that a line ending without \r is found and then fails the
        // check on the character before it. An empty line stops the test first, which also keeps
        // end - 1 from falling below zero.
        std::size_t end = c.text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_GT(end, at);
        EXPECT_EQ(c.text[end - 1], '\r');
        at = end + 1;
    }
    // Makes sure that the loop above had a real object to walk through.
    EXPECT_GT(lines, 8u);
}

TEST(CalendarItem, UidComesFromTheGlobalIdWithoutItsInstanceDate)
{
    // An update of one instance carries that instance's date in the id;
    // the event keeps the series' UID. An id made from an iCalendar UID
    // gives that UID back.
    Meeting series, instance, fromIcal;
    // The date bytes become 07 EB 01 05. The expected UID is still the hex of the series id, in
    // which those four bytes are zero.
    instance.globalId = GlobalObjectId("\x01\x02\x03", 2027, 1, 5);
    // The tag of eight letters and four bytes after it make up the 12, which is given because
    // three of the bytes are zero. The UID follows, closed by a zero byte that must not turn up in
    // the result.
    fromIcal.globalId
        = GlobalObjectId(std::string("vCal-Uid\x01\x00\x00\x00", 12) + "abc-123@example.org" + '\0');
    EXPECT_EQ(Convert(series.Stream()).item.uid, Hex(*series.globalId));
    EXPECT_EQ(Convert(instance.Stream()).item.uid, Hex(*series.globalId));
    EXPECT_EQ(Convert(fromIcal.Stream()).item.uid, "abc-123@example.org");
}

TEST(CalendarItem, MethodStatusAndTransparencyFollowTheClassAndBusyStatus)
{
    struct Case {
        const char* messageClass;
        uint32_t busy;
        icalproperty_method method;
        icalproperty_status status;
        icalproperty_transp transp;
    };
    // The busy status decides transparency in each row: 0 is transparent, 1 and 2 are opaque. It
    // also decides the status, except for the cancellation, which is cancelled even at 0. The
    // second row shows that a class may go on after a dot, and the last that letter case does not
    // count.
    const Case cases[] = {
        { "IPM.Appointment", 0, ICAL_METHOD_PUBLISH, ICAL_STATUS_CONFIRMED, ICAL_TRANSP_TRANSPARENT },
        { "IPM.Appointment.Custom", 2, ICAL_METHOD_PUBLISH, ICAL_STATUS_CONFIRMED, ICAL_TRANSP_OPAQUE },
        { "IPM.Schedule.Meeting.Request", 1, ICAL_METHOD_REQUEST, ICAL_STATUS_TENTATIVE, ICAL_TRANSP_OPAQUE },
        { "IPM.Schedule.Meeting.Canceled", 0, ICAL_METHOD_CANCEL, ICAL_STATUS_CANCELLED,
            ICAL_TRANSP_TRANSPARENT },
        { "ipm.schedule.meeting.resp.pos", 2, ICAL_METHOD_REPLY, ICAL_STATUS_CONFIRMED, ICAL_TRANSP_OPAQUE },
    };
    for (const Case& test : cases) {
        Meeting meeting;
        meeting.messageClass = test.messageClass;
        meeting.busyStatus = test.busy;
        Component root = Parse(Convert(meeting.Stream()).text);
        ASSERT_TRUE(root);
        icalcomponent* e = Events(root.get()).at(0);
        EXPECT_EQ(icalcomponent_get_method(root.get()), test.method) << test.messageClass;
        EXPECT_EQ(icalcomponent_get_status(e), test.status) << test.messageClass;
        EXPECT_EQ(icalproperty_get_transp(Property(e, ICAL_TRANSP_PROPERTY)), test.transp)
            << test.messageClass;
    }
}

TEST(CalendarItem, OtherClassesAreNoCalendarItems)
{
    // These are near misses: a longer word that merely starts like the appointment class, the
    // meeting class without its last part, and a response that does not say which answer it gives.
    for (const char* cls :
        { "IPM.Note", "IPM.Appointments", "IPM.Schedule.Meeting", "IPM.Schedule.Meeting.Resp" }) {
        Meeting meeting;
        meeting.messageClass = cls;
        std::string stream = meeting.Stream();
        CalendarItem item;
        // The reader and the class test are both asked, so that they cannot come to disagree on
        // what a calendar item is.
        EXPECT_FALSE(ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item))
            << cls;
        EXPECT_FALSE(IsCalendarClass(cls)) << cls;
    }
    CalendarItem item;
    // Bytes without the TNEF signature must be refused, not read as an empty item. The size
    // includes the closing zero.
    const uint8_t notTnef[] = "not a stream at all";
    EXPECT_FALSE(ReadCalendarItem(notTnef, sizeof notTnef, item));
}

TEST(CalendarItem, CancellationIsCancelledWhateverTheBusyStatus)
{
    Meeting meeting;
    meeting.messageClass = "IPM.Schedule.Meeting.Canceled";
    // In other classes 2 means confirmed, so a cancelled status here can only come from the class.
    meeting.busyStatus = 2;
    meeting.sequence = 4;
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(icalcomponent_get_method(root.get()), ICAL_METHOD_CANCEL);
    EXPECT_EQ(icalcomponent_get_status(e), ICAL_STATUS_CANCELLED);
    EXPECT_EQ(icalcomponent_get_sequence(e), 4);
    // The UID has to equal that of the request, or the receiving calendar would not find the event
    // to cancel.
    EXPECT_EQ(Text(icalcomponent_get_uid(e)), Hex(*meeting.globalId));
}

TEST(CalendarItem, TentativeReplyNamesTheSenderAsItsAttendee)
{
    Meeting reply;
    reply.messageClass = "IPM.Schedule.Meeting.Resp.Tent";
    reply.busyStatus = 1;
    // A reply turns the roles round: the person who answers sends the message, and the organizer
    // is its recipient. The conversion has to swap them back, giving Ada as the ORGANIZER and Bob
    // as the ATTENDEE.
    reply.senderName = "Bob Required";
    reply.senderAddress = "bob@example.com";
    reply.recipients = { Recipient("Ada Organizer", "ada@example.com", 1) };
    Component root = Parse(Convert(reply.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(icalcomponent_get_method(root.get()), ICAL_METHOD_REPLY);
    icalproperty* organizer = Property(e, ICAL_ORGANIZER_PROPERTY);
    ASSERT_TRUE(organizer);
    EXPECT_EQ(Text(icalproperty_get_organizer(organizer)), "mailto:ada@example.com");
    EXPECT_EQ(ParameterText(organizer, ICAL_CN_PARAMETER), "CN=Ada Organizer");
    // An attendee answers for himself alone, so the recipient must not be listed as an attendee as
    // well.
    ASSERT_EQ(icalcomponent_count_properties(e, ICAL_ATTENDEE_PROPERTY), 1);
    icalproperty* attendee = Property(e, ICAL_ATTENDEE_PROPERTY);
    EXPECT_EQ(Text(icalproperty_get_attendee(attendee)), "mailto:bob@example.com");
    EXPECT_EQ(ParameterText(attendee, ICAL_CN_PARAMETER), "CN=Bob Required");
    icalparameter* partstat = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
    ASSERT_TRUE(partstat);
    EXPECT_EQ(icalparameter_get_partstat(partstat), ICAL_PARTSTAT_TENTATIVE);
    EXPECT_EQ(icalcomponent_get_status(e), ICAL_STATUS_TENTATIVE);

    // The busy status stays at 1 from above while the class changes, so the answer has to come
    // from the class and not from the tentative busy status.
    for (auto [cls, status] : { std::pair { "IPM.Schedule.Meeting.Resp.Pos", ICAL_PARTSTAT_ACCEPTED },
             std::pair { "IPM.Schedule.Meeting.Resp.Neg", ICAL_PARTSTAT_DECLINED } }) {
        reply.messageClass = cls;
        Component other = Parse(Convert(reply.Stream()).text);
        ASSERT_TRUE(other);
        icalproperty* a = Property(Events(other.get()).at(0), ICAL_ATTENDEE_PROPERTY);
        ASSERT_TRUE(a);
        EXPECT_EQ(
            icalparameter_get_partstat(icalproperty_get_first_parameter(a, ICAL_PARTSTAT_PARAMETER)), status)
            << cls;
    }
}

TEST(CalendarItem, AttendeeWithoutSmtpAddressKeepsItsName)
{
    Meeting meeting;
    // An address of type EX is a path in a directory, not something that can be mailed to, so it
    // must not end up behind mailto.
    TnefPropertyBlock exchange;
    exchange.AddString8(PropDisplayName, "Dee Directory")
        .AddString8(PropAddrType, "EX")
        .AddString8(PropEmailAddress, "/o=Org/ou=Site/cn=Recipients/cn=dee")
        .AddLong(PropRecipientType, 1);
    // The copy keeps the EX type and path and adds the SMTP address, so the test shows that this
    // address is preferred to the path.
    TnefPropertyBlock withSmtp = exchange;
    withSmtp.AddString8(PropSmtpAddress, "dee@example.com");
    meeting.recipients = { exchange, withSmtp };
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    icalproperty* first = Property(e, ICAL_ATTENDEE_PROPERTY);
    ASSERT_TRUE(first);
    // An ATTENDEE has to have an address as its value. The placeholder lets the name survive in CN
    // when there is none to give.
    EXPECT_EQ(Text(icalproperty_get_attendee(first)), "invalid:nomail");
    EXPECT_EQ(ParameterText(first, ICAL_CN_PARAMETER), "CN=Dee Directory");
    icalproperty* second = icalcomponent_get_next_property(e, ICAL_ATTENDEE_PROPERTY);
    ASSERT_TRUE(second);
    EXPECT_EQ(Text(icalproperty_get_attendee(second)), "mailto:dee@example.com");
}

TEST(CalendarItem, AllDayAppointmentHasLocalDates)
{
    // All day on 24 December in Central Europe: from 23:00 UTC the day
    // before to 23:00 UTC on the day, read by the zone, or without one by
    // the nearest midnight.
    for (bool withZone : { true, false }) {
        // Without the zone, 23:00 UTC on 23 December is one hour from the midnight that starts the
        // 24th, so rounding gives the same day as the zone does. Both passes therefore expect the
        // same dates.
        Meeting appointment;
        appointment.messageClass = "IPM.Appointment";
        appointment.allDay = true;
        appointment.busyStatus = 0;
        appointment.start = FileTimeOf(2026, 12, 23, 23, 0, 0);
        appointment.end = FileTimeOf(2026, 12, 24, 23, 0, 0);
        if (withZone)
            appointment.timeZone = CentralEuropeZone();
        Component root = Parse(Convert(appointment.Stream()).text);
        ASSERT_TRUE(root);
        icalcomponent* e = Events(root.get()).at(0);
        EXPECT_EQ(icalcomponent_get_method(root.get()), ICAL_METHOD_PUBLISH);
        // UtcText yields a bare date for a date value alone, so this also shows that no time was
        // written.
        EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), "2026-12-24") << withZone;
        // The end of an all-day event is exclusive: one day on the 24th ends on the 25th.
        EXPECT_EQ(UtcText(icalcomponent_get_dtend(e)), "2026-12-25") << withZone;
        EXPECT_EQ(icalproperty_get_transp(Property(e, ICAL_TRANSP_PROPERTY)), ICAL_TRANSP_TRANSPARENT);
    }
    // Far east of UTC only the zone gives the right day.
    Meeting east;
    east.messageClass = "IPM.Appointment";
    east.allDay = true;
    east.start = FileTimeOf(2026, 12, 23, 10, 0, 0); // midnight at UTC+14
    east.end = FileTimeOf(2026, 12, 24, 10, 0, 0);
    // The bias -840 is 14 hours, and 44 zero bytes complete the 48, so there is no summer time. By
    // the nearest midnight, 10:00 UTC on the 23rd would go back ten hours to the 23rd instead of
    // forward fourteen to the 24th.
    east.timeZone = Le32(uint32_t(-840)) + std::string(44, '\0');
    Component root = Parse(Convert(east.Stream()).text);
    ASSERT_TRUE(root);
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(Events(root.get()).at(0))), "2026-12-24");
}

TEST(CalendarItem, CyrillicTextsConvertThroughTheCodePage)
{
    Meeting meeting;
    // One code page covers the subject, the location and the sender's name. Read as 1252, the same
    // bytes would give accented Latin letters.
    meeting.codePage = 1251;
    meeting.subject = "\xCF\xEB\xE0\xED\xB8\xF0\xEA\xE0"; // "Планёрка" in Windows-1251
    meeting.location = "\xCA\xE0\xE1\xE8\xED\xE5\xF2 5"; // "Кабинет 5"
    meeting.senderName = "\xC8\xE2\xE0\xED"; // "Иван"
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(Text(icalcomponent_get_summary(e)), "Планёрка");
    EXPECT_EQ(Text(icalcomponent_get_location(e)), "Кабинет 5");
    EXPECT_EQ(ParameterText(Property(e, ICAL_ORGANIZER_PROPERTY), ICAL_CN_PARAMETER), "CN=Иван");
}

TEST(CalendarItem, LongLinesFoldWithinCharactersAndUnfoldWhole)
{
    Meeting meeting;
    meeting.codePage = 1251;
    // In UTF-8 one repetition takes 20 bytes, so the subject comes to 803 before its commas are
    // escaped. The letters take two bytes each, which makes a fold at a fixed 75 octets liable to
    // land inside one.
    std::string longSubject, expected;
    for (int i = 0; i < 40; ++i) {
        longSubject += "\xD1\xEE\xE2\xE5\xF9\xE0\xED\xE8\xE5, "; // "Совещание, "
        expected += "Совещание, ";
    }
    longSubject += "end";
    expected += "end";
    meeting.subject = longSubject;
    // A run of 500 letters offers no space to break at, so folding must not depend on finding one.
    // The characters that need escaping follow after it.
    std::string body(500, 'x');
    body += ";\\\r\nend";
    meeting.body = body;
    Converted c = Convert(meeting.Stream());
    for (std::size_t at = 0; at < c.text.size();) {
        std::size_t end = c.text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = c.text.substr(at, end - at);
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(IsWholeUtf8(line)) << line; // never cut inside a character
        at = end + 2;
    }
    Component root = Parse(c.text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(Text(icalcomponent_get_summary(e)), expected);
    // After unfolding, the semicolon and the backslash have to come back once each, neither lost
    // nor doubled, and the CRLF as \n.
    EXPECT_EQ(Text(icalcomponent_get_description(e)), std::string(500, 'x') + ";\\\nend");
}

// A weekly series at 09:30 local (08:30 UTC in winter) in Central Europe,
// Mondays and Wednesdays every second week until 1 February 2027; one
// instance deleted, one moved and renamed.
struct WeeklySeries {
    // The blob stays open to changes after construction. Tests adjust it and then call Stream, so
    // whatever they set takes part in the result.
    RecurrenceBlob blob;
    Meeting meeting;
    WeeklySeries()
    {
        blob.frequency = RecurrenceBlob::Weekly;
        blob.patternType = RecurrenceBlob::WeekPattern;
        blob.period = 2;
        // One bit stands for each weekday, from Sunday at 0x01 up: Monday is 0x02, Tuesday 0x04
        // and Wednesday 0x08, and 0x3E is Monday to Friday.
        blob.weekDays = 0x02 | 0x08; // Monday, Wednesday
        blob.endType = RecurrenceBlob::EndByDate;
        blob.startDate = MinutesSince1601(2027, 1, 4);
        blob.endDate = MinutesSince1601(2027, 2, 1);
        // Dates in the blob are midnights and the time of day is added as an offset in minutes,
        // here 570 for 09:30. Both are on the local clock.
        blob.startOffset = 9 * 60 + 30;
        blob.endOffset = 10 * 60 + 30;
        // The 18th stands in both lists because a moved instance counts as deleted from its old
        // place. A date in the first list alone is truly gone, which leaves the 6th as the one to
        // exclude.
        blob.deleted = { MinutesSince1601(2027, 1, 6), MinutesSince1601(2027, 1, 18) };
        blob.modified = { MinutesSince1601(2027, 1, 18) };
        RecurrenceExceptionSpec moved;
        moved.originalStart = MinutesSince1601(2027, 1, 18, 9, 30);
        moved.start = MinutesSince1601(2027, 1, 19, 14, 0);
        moved.end = MinutesSince1601(2027, 1, 19, 15, 0);
        moved.subject = "Review (moved)";
        // Differs from the narrow subject on purpose: the wide text is the one expected in the
        // event. The location has no wide form, so there the narrow one is used.
        moved.wideSubject = u"Review (moved) \u2014 Tuesday";
        moved.location = "Room 9";
        blob.exceptions = { moved };
        // The first instance, 09:30 local on 4 January, as UTC. It must match the blob's start
        // date and offset, since the conversion compares the two.
        meeting.start = FileTimeOf(2027, 1, 4, 8, 30, 0);
        meeting.end = FileTimeOf(2027, 1, 4, 9, 30, 0);
        meeting.timeZone = CentralEuropeZone();
    }
    std::string Stream()
    {
        // The blob is turned into bytes only now and stored in the meeting before the meeting is
        // written; the method changes a member, so it is not const.
        meeting.recurrence = blob.Bytes();
        return meeting.Stream();
    }
};

TEST(CalendarItem, WeeklySeriesWithDeletedAndChangedInstances)
{
    WeeklySeries series;
    Converted c = Convert(series.Stream());
    Component root = Parse(c.text);
    ASSERT_TRUE(root);
    std::vector<icalcomponent*> events = Events(root.get());
    ASSERT_EQ(events.size(), 2u) << c.text;
    icalcomponent* e = events[0];
    // UNTIL is the last date at the start time of the series, 09:30 local or 08:30 UTC. Set to
    // midnight instead, it would cut off the instance on 1 February itself.
    EXPECT_EQ(RuleText(e), "FREQ=WEEKLY;UNTIL=20270201T083000Z;INTERVAL=2;BYDAY=MO,WE");
    std::vector<std::string> instances = Instances(e);
    const std::vector<std::string> expectedInstances = { "2027-01-04T08:30:00Z", "2027-01-06T08:30:00Z",
        "2027-01-18T08:30:00Z", "2027-01-20T08:30:00Z", "2027-02-01T08:30:00Z" };
    // Every second week gives the weeks of 4 January, 18 January and 1 February; Wednesday 3
    // February is past UNTIL. The 6th and the 18th are still listed, because the expansion does
    // not apply exclusions.
    EXPECT_EQ(instances, expectedInstances);
    // Only the deleted instance is excluded; the moved one has its own event.
    EXPECT_EQ(ExcludedDates(e), std::vector<std::string> { "2027-01-06T08:30:00Z" });

    icalcomponent* moved = events[1];
    // A changed instance is tied to its series by the shared UID together with the RECURRENCE-ID;
    // with a UID of its own it would be a separate event.
    EXPECT_EQ(Text(icalcomponent_get_uid(moved)), Text(icalcomponent_get_uid(e)));
    std::string recurrenceId = UtcText(RecurrenceId(moved));
    EXPECT_EQ(recurrenceId, "2027-01-18T08:30:00Z");
    // The id has to name an instance that the rule really yields, otherwise a calendar would show
    // the moved event in addition to the original one.
    EXPECT_TRUE(Contains(instances, recurrenceId));
    // 14:00 local on 19 January is 13:00 UTC.
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(moved)), "2027-01-19T13:00:00Z");
    EXPECT_EQ(UtcText(icalcomponent_get_dtend(moved)), "2027-01-19T14:00:00Z");
    EXPECT_EQ(Text(icalcomponent_get_summary(moved)), "Review (moved) — Tuesday");
    EXPECT_EQ(Text(icalcomponent_get_location(moved)), "Room 9");
}

TEST(CalendarItem, SeriesAcrossSummerTimeKeepsItsLocalHour)
{
    // 09:30 in Central Europe is 08:30 UTC in winter and 07:30 UTC in
    // summer: instances and the changed one keep the local hour.
    WeeklySeries series;
    // The end date set by the constructor remains in the blob but must have no effect, so the rule
    // below has no UNTIL.
    series.blob.endType = RecurrenceBlob::NoEnd;
    // Monday 29 March 2027 is the day after summer time begins, and it is an instance of the
    // series, twelve weeks after its start.
    series.blob.deleted = { MinutesSince1601(2027, 3, 29) };
    series.blob.modified = { MinutesSince1601(2027, 3, 29) };
    RecurrenceExceptionSpec moved;
    moved.originalStart = MinutesSince1601(2027, 3, 29, 9, 30);
    moved.start = MinutesSince1601(2027, 3, 29, 11, 0);
    moved.end = MinutesSince1601(2027, 3, 29, 12, 0);
    series.blob.exceptions = { moved };
    Component root = Parse(Convert(series.Stream()).text);
    ASSERT_TRUE(root);
    std::vector<icalcomponent*> events = Events(root.get());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(RuleText(events[0]), "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE");
    // Checked on the local clock and in UTC. An offset taken from the January start and used
    // throughout would give 08:30Z here instead of 07:30Z.
    EXPECT_EQ(WallText(RecurrenceId(events[1])), "2027-03-29T09:30:00");
    EXPECT_EQ(UtcText(RecurrenceId(events[1])), "2027-03-29T07:30:00Z");
    EXPECT_TRUE(Contains(Instances(events[0]), "2027-03-29T07:30:00Z"));
    // Two weeks earlier it is still winter time, so both hours occur in one expansion.
    EXPECT_TRUE(Contains(Instances(events[0]), "2027-03-15T08:30:00Z"));
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(events[1])), "2027-03-29T09:00:00Z");
    // This exception carries no subject of its own, so the event takes that of the series.
    EXPECT_EQ(Text(icalcomponent_get_summary(events[1])), "Quarterly review");
}

// One row of the table of patterns: the fields as they go into the blob, the first instance, and
// then the expected rule with the instances it has to produce. The instances are checked as well
// because a rule can look right and still fall on other days.
struct RuleCase {
    const char* name;
    uint16_t frequency, patternType;
    // The unit of the period depends on the frequency: minutes for daily (3 * 1440 is every third
    // day), months for monthly and yearly, hence 12 for once a year. A weekOfMonth of 5 means the
    // last one and becomes BYSETPOS=-1.
    uint32_t period, weekDays, monthDay, weekOfMonth, endType, occurrences;
    int year, month, day; // first instance, 10:00 UTC, no zone
    const char* rule;
    std::vector<std::string> firstInstances;
};

TEST(CalendarItem, RecurrencePatternsBecomeRules)
{
    // BYMONTHDAY=31 alone would skip the shorter months. The rule offers the days 28 to 31 and
    // takes the last that exists: 28 in February 2027, 30 in April. 29 February works alike with
    // 28 and 29. "Every weekday" is stored with a daily frequency but a week pattern, and so
    // becomes a weekly rule.
    const RuleCase cases[] = {
        { "every third day, five times", RecurrenceBlob::Daily, RecurrenceBlob::DayPattern, 3 * 1440, 0, 0, 0,
            RecurrenceBlob::EndByCount, 5, 2027, 3, 1, "FREQ=DAILY;COUNT=5;INTERVAL=3",
            { "2027-03-01T10:00:00Z", "2027-03-04T10:00:00Z", "2027-03-07T10:00:00Z" } },
        { "every weekday", RecurrenceBlob::Daily, RecurrenceBlob::WeekPattern, 1, 0x3E, 0, 0,
            RecurrenceBlob::NoEnd, 0, 2027, 3, 5, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
            { "2027-03-05T10:00:00Z", "2027-03-08T10:00:00Z", "2027-03-09T10:00:00Z" } },
        { "monthly on the 15th, every second month", RecurrenceBlob::Monthly, RecurrenceBlob::MonthPattern, 2,
            0, 15, 0, RecurrenceBlob::EndByCount, 3, 2027, 1, 15,
            "FREQ=MONTHLY;COUNT=3;INTERVAL=2;BYMONTHDAY=15",
            { "2027-01-15T10:00:00Z", "2027-03-15T10:00:00Z", "2027-05-15T10:00:00Z" } },
        { "monthly on the 31st, the last day in shorter months", RecurrenceBlob::Monthly,
            RecurrenceBlob::MonthPattern, 1, 0, 31, 0, RecurrenceBlob::NoEnd, 0, 2027, 1, 31,
            "FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1",
            { "2027-01-31T10:00:00Z", "2027-02-28T10:00:00Z", "2027-03-31T10:00:00Z",
                "2027-04-30T10:00:00Z" } },
        { "monthly on the second Tuesday", RecurrenceBlob::Monthly, RecurrenceBlob::MonthNthPattern, 1, 0x04,
            0, 2, RecurrenceBlob::EndByCount, 4, 2027, 1, 12, "FREQ=MONTHLY;COUNT=4;BYDAY=TU;BYSETPOS=2",
            { "2027-01-12T10:00:00Z", "2027-02-09T10:00:00Z", "2027-03-09T10:00:00Z" } },
        { "monthly on the last weekday", RecurrenceBlob::Monthly, RecurrenceBlob::MonthNthPattern, 1, 0x3E, 0,
            5, RecurrenceBlob::NoEnd, 0, 2027, 1, 29, "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
            { "2027-01-29T10:00:00Z", "2027-02-26T10:00:00Z", "2027-03-31T10:00:00Z" } },
        { "monthly on the last day", RecurrenceBlob::Monthly, RecurrenceBlob::MonthEndPattern, 1, 0, 31, 0,
            RecurrenceBlob::NoEnd, 0, 2027, 1, 31, "FREQ=MONTHLY;BYMONTHDAY=-1",
            { "2027-01-31T10:00:00Z", "2027-02-28T10:00:00Z" } },
        { "yearly on 29 March", RecurrenceBlob::Yearly, RecurrenceBlob::MonthPattern, 12, 0, 29, 0,
            RecurrenceBlob::NoEnd, 0, 2027, 3, 29, "FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=3",
            { "2027-03-29T10:00:00Z", "2028-03-29T10:00:00Z" } },
        { "yearly on 29 February, the 28th in common years", RecurrenceBlob::Yearly,
            RecurrenceBlob::MonthPattern, 12, 0, 29, 0, RecurrenceBlob::NoEnd, 0, 2028, 2, 29,
            "FREQ=YEARLY;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1",
            { "2028-02-29T10:00:00Z", "2029-02-28T10:00:00Z", "2030-02-28T10:00:00Z" } },
        { "yearly on the first Sunday of November", RecurrenceBlob::Yearly, RecurrenceBlob::MonthNthPattern,
            12, 0x01, 0, 1, RecurrenceBlob::NoEnd, 0, 2027, 11, 7,
            "FREQ=YEARLY;BYDAY=SU;BYMONTH=11;BYSETPOS=1",
            { "2027-11-07T10:00:00Z", "2028-11-05T10:00:00Z" } },
    };
    for (const RuleCase& test : cases) {
        RecurrenceBlob blob;
        blob.frequency = test.frequency;
        blob.patternType = test.patternType;
        blob.period = test.period;
        blob.weekDays = test.weekDays;
        blob.monthDay = test.monthDay;
        blob.weekOfMonth = test.weekOfMonth;
        blob.endType = test.endType;
        blob.occurrences = test.occurrences;
        blob.startDate = MinutesSince1601(test.year, test.month, test.day);
        // The pattern starts at 10:00 and the meeting at 10:00 UTC on the same date, so the local
        // clock and UTC agree although no zone is given.
        blob.startOffset = 10 * 60;
        blob.endOffset = 11 * 60;
        Meeting meeting;
        meeting.recurrence = blob.Bytes();
        meeting.start = FileTimeOf(test.year, test.month, test.day, 10, 0, 0);
        meeting.end = FileTimeOf(test.year, test.month, test.day, 11, 0, 0);
        Converted c = Convert(meeting.Stream());
        Component root = Parse(c.text);
        ASSERT_TRUE(root) << test.name;
        icalcomponent* e = Events(root.get()).at(0);
        EXPECT_EQ(RuleText(e), test.rule) << test.name;
        // The number of expected instances is the limit, so rules without an end stop there; where
        // a COUNT is larger, the later instances are not compared.
        std::vector<std::string> instances = Instances(e, int(test.firstInstances.size()));
        EXPECT_EQ(instances, test.firstInstances) << test.name;
        EXPECT_TRUE(c.item.warnings.empty()) << test.name;
    }
}

TEST(CalendarItem, SeriesNearMidnightKeepsItsLocalDays)
{
    // Mondays at 00:30 in Central Europe are Sundays at 23:30 UTC.
    RecurrenceBlob blob;
    blob.weekDays = 0x02;
    // A week that starts on Sunday shows up as WKST=SU. Monday is iCalendar's default, and the
    // other rules here do not mention it.
    blob.firstDayOfWeek = 0;
    blob.startDate = MinutesSince1601(2027, 1, 4);
    // 30 and 90 minutes after local midnight, that is 00:30 to 01:30 on Monday.
    blob.startOffset = 30;
    blob.endOffset = 90;
    blob.deleted = { MinutesSince1601(2027, 1, 11) };
    Meeting meeting;
    meeting.recurrence = blob.Bytes();
    meeting.timeZone = CentralEuropeZone();
    // The same moment as 4 January 00:30 local, but a Sunday in UTC. A start written in UTC would
    // not fit BYDAY=MO, so the start has to stay on the zone's clock.
    meeting.start = FileTimeOf(2027, 1, 3, 23, 30, 0);
    meeting.end = FileTimeOf(2027, 1, 4, 0, 30, 0);
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(RuleText(e), "FREQ=WEEKLY;BYDAY=MO;WKST=SU");
    EXPECT_EQ(WallText(icalcomponent_get_dtstart(e)), "2027-01-04T00:30:00");
    // The deleted date is 11 January locally and 10 January in UTC. Reading it both ways shows
    // that the exclusion keeps the local day and still names the right moment.
    EXPECT_EQ(ExcludedDates(e, true), std::vector<std::string> { "2027-01-11T00:30:00" });
    EXPECT_EQ(ExcludedDates(e), std::vector<std::string> { "2027-01-10T23:30:00Z" });
    EXPECT_TRUE(Contains(Instances(e, 3), "2027-01-10T23:30:00Z"));
}

TEST(CalendarItem, StartsThatDisagreeWithThePatternOrZonesBeyondADayAreNotTrusted)
{
    // A start days away from the pattern's first instance says nothing of
    // the zone: the pattern's days stay as they are.
    RecurrenceBlob blob;
    blob.weekDays = 0x02;
    blob.startDate = MinutesSince1601(2027, 1, 4);
    blob.startOffset = 9 * 60;
    blob.endOffset = 10 * 60;
    Meeting meeting;
    meeting.recurrence = blob.Bytes();
    // Friday 1 January at 09:00, while the pattern begins on Monday the 4th at 09:00. The gap of
    // three days is too wide to be the offset of a time zone.
    meeting.start = FileTimeOf(2027, 1, 1, 9, 0, 0);
    meeting.end = FileTimeOf(2027, 1, 1, 10, 0, 0);
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    EXPECT_EQ(RuleText(Events(root.get()).at(0)), "FREQ=WEEKLY;BYDAY=MO");

    Meeting appointment;
    appointment.allDay = true;
    appointment.start = FileTimeOf(2026, 12, 23, 23, 0, 0);
    appointment.end = FileTimeOf(2026, 12, 24, 23, 0, 0);
    // Both biases hold the largest signed 32-bit number, so their sum does not fit that type. No
    // zone is that far from UTC; the result has to be the day found by the nearest midnight, as if
    // no zone had been given.
    appointment.timeZone = Le32(0x7FFFFFFF) + Le32(0x7FFFFFFF) + std::string(40, '\0');
    Component allDay = Parse(Convert(appointment.Stream()).text);
    ASSERT_TRUE(allDay);
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(Events(allDay.get()).at(0))), "2026-12-24");
}

TEST(CalendarItem, SeriesWithoutAStartTakesItFromThePatternWhenItCan)
{
    RecurrenceBlob blob;
    blob.weekDays = 0x04; // Tuesdays
    blob.startDate = MinutesSince1601(2027, 7, 6);
    blob.startOffset = 14 * 60;
    blob.endOffset = 15 * 60 + 30;
    Meeting meeting;
    meeting.recurrence = blob.Bytes();
    // With both times gone, the pattern's start date and offsets are the only source left for
    // them.
    meeting.start.reset();
    meeting.end.reset();
    meeting.timeZone = CentralEuropeZone();
    Component root = Parse(Convert(meeting.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    // 14:00 local less the two hours of summer time.
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), "2027-07-06T12:00:00Z"); // summer time
    EXPECT_EQ(UtcText(icalcomponent_get_dtend(e)), "2027-07-06T13:30:00Z");
    EXPECT_EQ(RuleText(e), "FREQ=WEEKLY;BYDAY=TU");

    // Without a zone the local times cannot be placed: no rule, a warning.
    meeting.timeZone.reset();
    Converted c = Convert(meeting.Stream());
    EXPECT_EQ(c.item.warnings.size(), 1u);
    // Searches the text itself, so that it is certain nothing was written, whatever a parser would
    // make of it. A guessed zone could put the event at the wrong hour without anyone noticing.
    EXPECT_EQ(c.text.find("RRULE"), std::string::npos);
    EXPECT_EQ(c.text.find("DTSTART"), std::string::npos);
}

TEST(CalendarItem, DescriptionIsRecoveredFromAnRtfBody)
{
    Meeting meeting;
    // The plain body is left out so that the description can come from the RTF alone.
    meeting.body.reset();
    std::string stream = meeting.Stream();
    TnefPropertyBlock rtf;
    rtf.AddBinary(0x1009,
        CompressedRtf(
            "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0{\\fonttbl{\\f0 Arial;}}Bring the figures\\par}"));
    // The second stream begins with its own signature and key, four and two bytes. With these six
    // cut off, its attributes continue the first stream, which then holds two blocks of message
    // properties.
    stream += TnefWriter().MessageProperties(rtf).Bytes().substr(6);
    Component root = Parse(Convert(stream).text);
    ASSERT_TRUE(root);
    // The \par at the end of the RTF becomes the line break at the end of the description.
    EXPECT_EQ(Text(icalcomponent_get_description(Events(root.get()).at(0))), "Bring the figures\n");
}

TEST(CalendarItem, AllDaySeriesUsesDates)
{
    RecurrenceBlob blob;
    blob.frequency = RecurrenceBlob::Yearly;
    blob.patternType = RecurrenceBlob::MonthPattern;
    blob.period = 12;
    blob.monthDay = 24;
    blob.endType = RecurrenceBlob::EndByDate;
    blob.startDate = MinutesSince1601(2026, 12, 24);
    blob.endDate = MinutesSince1601(2030, 12, 24);
    blob.startOffset = 0;
    // From 0 to 1440 minutes is one whole local day.
    blob.endOffset = 1440;
    blob.deleted = { MinutesSince1601(2028, 12, 24) };
    Meeting appointment;
    appointment.messageClass = "IPM.Appointment";
    appointment.allDay = true;
    appointment.recurrence = blob.Bytes();
    appointment.timeZone = CentralEuropeZone();
    appointment.start = FileTimeOf(2026, 12, 23, 23, 0, 0);
    appointment.end = FileTimeOf(2026, 12, 24, 23, 0, 0);
    Component root = Parse(Convert(appointment.Stream()).text);
    ASSERT_TRUE(root);
    icalcomponent* e = Events(root.get()).at(0);
    EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), "2026-12-24");
    // The start is a date, so UNTIL has to be one too; a UTC time beside it would be of the wrong
    // type.
    EXPECT_EQ(RuleText(e), "FREQ=YEARLY;UNTIL=20301224;BYMONTHDAY=24;BYMONTH=12");
    EXPECT_EQ(ExcludedDates(e), std::vector<std::string> { "2028-12-24" });
    // 2026 to 2030 makes five. The excluded year 2028 is counted, as the expansion does not apply
    // exclusions.
    EXPECT_EQ(Instances(e).size(), 5u);
}

TEST(CalendarItem, RecurrenceOfAnotherCalendarIsLeftOutWithAWarning)
{
    RecurrenceBlob blob;
    blob.frequency = RecurrenceBlob::Monthly;
    blob.patternType = RecurrenceBlob::HijriMonthPattern;
    blob.monthDay = 1;
    blob.calendar = 6; // Hijri
    blob.startDate = MinutesSince1601(2027, 1, 4);
    Meeting meeting;
    meeting.recurrence = blob.Bytes();
    Converted c = Convert(meeting.Stream());
    // The pattern is given up with a warning instead of being taken for Gregorian months, which
    // would give wrong dates. The event itself is still written, without a rule.
    ASSERT_EQ(c.item.warnings.size(), 1u);
    EXPECT_NE(c.item.warnings[0].find("calendar other than the Gregorian"), std::string::npos);
    Component root = Parse(c.text);
    ASSERT_TRUE(root);
    EXPECT_EQ(Property(Events(root.get()).at(0), ICAL_RRULE_PROPERTY), nullptr);

    // The first 20 bytes end inside the pattern's own part, so there is no recurrence to keep and
    // a warning stands in its place.
    meeting.recurrence = blob.Bytes().substr(0, 20);
    Converted cut = Convert(meeting.Stream());
    EXPECT_EQ(cut.item.warnings.size(), 1u);
    EXPECT_FALSE(cut.item.recurrence);
}

TEST(CalendarItem, EveryTextIsWrittenAsUtf8AndFoldingAlwaysEnds)
{
    // A UID given back from an iCalendar id must be UTF-8 text; other
    // bytes are written as hex, as ids of other origins are.
    struct Case {
        const char* name;
        std::string uid;
        bool kept;
    };
    // A run of continuation bytes has no place where a character begins, so folding that steps
    // back to such a place would make no progress. In the second case the literal is split because
    // a hex escape takes in the hex digits behind it: \xFE and "abc" written together would be
    // read as one number.
    const Case cases[] = {
        { "continuation bytes only", std::string(80, '\x80'), false },
        { "a UTF-16 byte-order mark",
            "\xFF\xFE"
            "abc",
            false },
        { "UTF-8", "r\xC3\xA9union-7@example.org", true },
    };
    for (const Case& test : cases) {
        Meeting meeting;
        meeting.globalId
            = GlobalObjectId(std::string("vCal-Uid\x01\x00\x00\x00", 12) + test.uid + std::string(1, '\0'));
        Converted c = Convert(meeting.Stream());
        // A UID that is not kept is replaced by the hex of the entire id, tag included, which is
        // plain ASCII and still the same for the same id.
        EXPECT_EQ(c.item.uid, test.kept ? test.uid : Hex(*meeting.globalId)) << test.name;
        ExpectFoldedUtf8(c.text, test.name);
        Component root = Parse(c.text);
        ASSERT_TRUE(root) << test.name;
        EXPECT_EQ(Text(icalcomponent_get_uid(Events(root.get()).at(0))), *c.item.uid) << test.name;
    }
    // Whatever bytes a line is given, it ends, folds and is UTF-8.
    ICalendarLines lines;
    // 207 stray bytes of several kinds: continuation bytes, bytes that occur nowhere in UTF-8, and
    // at the end a three-byte character that lacks its last byte.
    lines.Line("X-TEST", std::string(200, '\x80') + "\xFF\xFE" + std::string(3, '\xBF') + "\xE2\x82");
    ExpectFoldedUtf8(lines.Text(), "stray bytes");
    // A character outside ASCII takes at least two bytes, so even at two for each stray byte the
    // text passes 400. Dropping them would leave it far shorter.
    EXPECT_GT(lines.Text().size(), 400u); // each stray byte became a character
}

// A series whose dates or count iCalendar cannot hold; each is left out
// with a warning, and the object still reads.
struct RangeCase {
    const char* name;
    bool allDayOnLastDay; // all day on 9999-12-31
    // Minutes after midnight, used by the rows that carry a series. 0xFFFFFFF0 added to a date in
    // 2027 leads past the year 9999.
    uint32_t startOffset;
    uint32_t endType, occurrences;
    const char* warning; // "" for none
    icalproperty_kind absent; // ICAL_NO_PROPERTY when nothing is left out
    int count; // the rule's COUNT as read back, 0 for none
};

TEST(CalendarItem, DatesPastTheYear9999AndCountsOutOfRangeAreLeftOutWithAWarning)
{
    // The end of an all-day event is exclusive, so one on 31 December 9999 would have to end in
    // the year 10000, and DTEND is dropped. In the second row the offset is added to the last date
    // and to the deleted one, so UNTIL and EXDATE both go. The counts try zero, the largest 32-bit
    // number and the highest value still allowed.
    const RangeCase cases[] = {
        { "all day on the last day of 9999", true, 0, RecurrenceBlob::NoEnd, 0,
            "DTEND outside the years 1601 to 9999 is left out", ICAL_DTEND_PROPERTY, 0 },
        { "a start 8166 years after midnight", false, 0xFFFFFFF0u, RecurrenceBlob::EndByDate, 0,
            "UNTIL outside the years 1601 to 9999 is left out", ICAL_EXDATE_PROPERTY, 0 },
        { "COUNT=0", false, 9 * 60, RecurrenceBlob::EndByCount, 0, "COUNT outside 1 to 999999 is left out",
            ICAL_NO_PROPERTY, 0 },
        { "COUNT=4294967295", false, 9 * 60, RecurrenceBlob::EndByCount, 0xFFFFFFFFu,
            "COUNT outside 1 to 999999 is left out", ICAL_NO_PROPERTY, 0 },
        { "COUNT=999999", false, 9 * 60, RecurrenceBlob::EndByCount, 999999, "", ICAL_NO_PROPERTY, 999999 },
    };
    for (const RangeCase& test : cases) {
        Meeting meeting;
        if (test.allDayOnLastDay) {
            meeting.messageClass = "IPM.Appointment";
            meeting.allDay = true;
            // 23:00 UTC on the 30th is midnight of the 31st in Central Europe.
            meeting.start = FileTimeOf(9999, 12, 30, 23, 0, 0);
            meeting.end = FileTimeOf(9999, 12, 31, 23, 0, 0);
            meeting.timeZone = CentralEuropeZone();
        } else {
            WeeklySeries series;
            series.blob.startOffset = test.startOffset;
            series.blob.endType = test.endType;
            series.blob.occurrences = test.occurrences;
            // The copy is taken without going through the Stream of the series, so it holds no
            // recurrence yet and the next line has to add it.
            meeting = series.meeting;
            meeting.recurrence = series.blob.Bytes();
        }
        Converted c = Convert(meeting.Stream());
        // Checked in both directions: the named warning is there when one is expected, and the
        // next line demands an empty list when none is.
        EXPECT_EQ(Contains(c.written, test.warning), *test.warning != '\0') << test.name;
        EXPECT_EQ(c.written.empty(), *test.warning == '\0') << test.name;
        Component root = Parse(c.text);
        ASSERT_TRUE(root) << test.name;
        std::vector<icalcomponent*> events = Events(root.get());
        ASSERT_FALSE(events.empty()) << test.name;
        icalcomponent* e = events[0];
        // The start comes from the meeting's own property, so it survives even when the offset in
        // the blob is out of range.
        ASSERT_NE(Property(e, ICAL_DTSTART_PROPERTY), nullptr) << test.name;
        if (test.absent != ICAL_NO_PROPERTY) {
            EXPECT_EQ(Property(e, test.absent), nullptr) << test.name;
        }
        // The rule itself stays and loses just the part that cannot be written; a count left out
        // reads back as 0. The all-day row has no series and skips this block.
        if (icalproperty* rule = Property(e, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            EXPECT_EQ(recurrence.count, test.count) << test.name;
            EXPECT_TRUE(icaltime_is_null_time(recurrence.until)) << test.name;
        }
        if (test.startOffset > 0xFFFF0000u) {
            // The changed instance's dates lie past 9999 too: it is left out.
            EXPECT_EQ(events.size(), 1u) << test.name;
            EXPECT_TRUE(Contains(c.written, "a changed instance outside the years 1601 to 9999 is left out"));
        }
    }
}

// A series changed in many instances, each repeating the UID.
CalendarItem ManyChangedInstances(int changes)
{
    // The constructor's exception and date lists are cleared below, so that the number of changed
    // instances is exactly the argument.
    WeeklySeries series;
    series.blob.endType = RecurrenceBlob::NoEnd;
    series.blob.exceptions.clear();
    series.blob.deleted.clear();
    series.blob.modified.clear();
    for (int week = 0; week < changes; ++week) {
        RecurrenceExceptionSpec moved;
        // Steps by one week, 7 * 1440 = 10080 minutes.
        moved.originalStart = MinutesSince1601(2027, 1, 4, 9, 30) + uint32_t(week) * 7 * MinutesPerDay;
        moved.start = moved.originalStart + 60;
        moved.end = moved.originalStart + 120;
        // The lists hold dates, not times: taking off the 570 minutes of 09:30 leads back to
        // midnight of the same day.
        series.blob.deleted.push_back(moved.originalStart - 9 * 60 - 30);
        series.blob.modified.push_back(moved.originalStart - 9 * 60 - 30);
        series.blob.exceptions.push_back(moved);
    }
    // A UID of 500 characters is stored once in the stream but repeated in each event, so a small
    // stream grows into a large object: 200 changes already bring over 100,000 characters.
    series.meeting.globalId
        = GlobalObjectId(std::string("vCal-Uid\x01\x00\x00\x00", 12) + std::string(500, 'u') + '\0');
    std::string stream = series.Stream();
    CalendarItem item;
    EXPECT_TRUE(ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item));
    return item;
}

TEST(CalendarItem, ObjectsAreCountedWithoutTheirTextAndStopAtTheirLimit)
{
    CalendarItem item = ManyChangedInstances(200);
    ICalendarObject whole = WriteICalendar(item, ICalendarNoLimit, ICalendarKeep::Text);
    // Makes sure that the object has really grown large; otherwise the limits below would not be
    // tried on anything that matters.
    ASSERT_GT(whole.text.size(), 200u * 500);
    ICalendarObject counted = WriteICalendar(item, ICalendarNoLimit, ICalendarKeep::SizeOnly);
    // Counting has to include folds and line ends, so that the size found without text is exactly
    // the length the text would have.
    EXPECT_EQ(counted.size, whole.text.size());
    EXPECT_TRUE(counted.text.empty());
    EXPECT_FALSE(counted.overLimit);

    // The limit is inclusive: an object of exactly that size is still written, and one byte less
    // is refused below.
    ICalendarObject exact = WriteICalendar(item, whole.text.size(), ICalendarKeep::Text);
    EXPECT_FALSE(exact.overLimit);
    EXPECT_EQ(exact.text, whole.text);
    for (ICalendarKeep keep : { ICalendarKeep::Text, ICalendarKeep::SizeOnly }) {
        ICalendarObject over = WriteICalendar(item, whole.text.size() - 1, keep);
        EXPECT_TRUE(over.overLimit);
        // Beyond the limit no partial text is handed out, since a truncated object would not
        // parse. The size stays below that of the whole because writing stops on the way.
        EXPECT_TRUE(over.text.empty());
        EXPECT_LT(over.size, whole.text.size());
    }

    // The limit is 64 times the stream, at most 64 MiB: 1000 gives 64000, and 1 << 20 reaches the
    // cap exactly. The largest 64-bit value is there because multiplying it by 64 before applying
    // the cap would overflow.
    const std::pair<uint64_t, uint64_t> limits[] = { { 0, 0 }, { 1000, 64000 }, { 1 << 20, 64 << 20 },
        { 3 << 20, 64 << 20 }, { UINT64_MAX, 64 << 20 } };
    for (const auto& [stream, limit] : limits)
        EXPECT_EQ(ICalendarLimit(stream), limit) << stream;
}

TEST(RecurrencePattern, ReadsTheBlobAndRefusesOneCutShort)
{
    WeeklySeries series;
    std::string bytes = series.blob.Bytes();
    RecurrencePattern pattern;
    ASSERT_TRUE(
        ReadRecurrencePattern(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1252, pattern));
    EXPECT_TRUE(pattern.supported);
    EXPECT_EQ(pattern.frequency, RecurrenceFrequency::Weekly);
    EXPECT_EQ(pattern.interval, 2u);
    // 0x0A is Monday 0x02 and Wednesday 0x08.
    EXPECT_EQ(pattern.weekDays, 0x0Au);
    EXPECT_EQ(pattern.end, RecurrenceEnd::Date);
    // Both dates of the blob's list are kept as read; DeletedOnlyDates then takes out the 18th,
    // which was moved and not deleted.
    EXPECT_EQ(pattern.deletedDates.size(), 2u);
    EXPECT_EQ(DeletedOnlyDates(pattern), std::vector<uint32_t> { MinutesSince1601(2027, 1, 6) });
    ASSERT_EQ(pattern.exceptions.size(), 1u);
    EXPECT_EQ(pattern.exceptions[0].subject, "Review (moved) — Tuesday");

    // The pattern's own part cut anywhere is refused; a cut in the
    // appointment's part keeps the pattern.
    std::size_t patternEnd = bytes.size();
    // Tries each shorter length. The first that reads becomes patternEnd, whose starting value
    // means "none yet"; after that each longer one has to read too, and each shorter one must have
    // failed. This shows a single boundary instead of scattered lengths that happen to work.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        RecurrencePattern cut;
        bool read = ReadRecurrencePattern(reinterpret_cast<const uint8_t*>(bytes.data()), size, 1252, cut);
        if (read && patternEnd == bytes.size())
            patternEnd = size;
        EXPECT_EQ(read, size >= patternEnd) << size;
        EXPECT_LE(cut.exceptions.size(), 1u);
    }
    // The count of deleted dates lies at offset 38: four bytes for it and eight for two dates
    // reach 50, the modified count and its one date 58, and the start and end dates 66.
    EXPECT_EQ(patternEnd, 66u); // the end date's last byte
    // A count that promises more dates than the blob holds.
    std::string lying = bytes;
    // At four bytes a date, 0x40000000 dates need 2^32 bytes, which is 0 in 32-bit arithmetic. A
    // check that multiplied in that width would let the count through.
    lying.replace(38, 4, Le32(0x40000000)); // the deleted instances' count
    EXPECT_FALSE(
        ReadRecurrencePattern(reinterpret_cast<const uint8_t*>(lying.data()), lying.size(), 1252, pattern));
}

TEST(CalendarCorpus, AppointmentSamples)
{
    // The samples are not needed to build or run the other tests, so a missing directory skips
    // this one instead of failing it.
    if (!fs::is_directory(TnefCorpusDir()))
        GTEST_SKIP() << "no sample streams at " << TnefCorpusDir();
    struct Sample {
        const char* name;
        const char* summary;
        const char* location;
        const char* start;
        const char* end;
        const char* organizer;
        icalproperty_transp transp;
    };
    // The second sample is an all-day event: its expected times are bare dates, and the end is the
    // day after.
    const Sample samples[] = {
        { "triples", "Sample Summary", "Sample Location", "2003-05-23T14:00:00Z", "2003-05-23T15:00:00Z",
            "mailto:rakhmanoff@sundance.spb.ru", ICAL_TRANSP_OPAQUE },
        { "multi-name-property", "Pfingstmontag", "Deutschland", "2003-06-09", "2003-06-10",
            "mailto:info@sitec-owl.de", ICAL_TRANSP_TRANSPARENT },
    };
    for (const Sample& sample : samples) {
        std::ifstream in(TnefCorpusDir() / (std::string(sample.name) + ".tnef"), std::ios::binary);
        // The parentheses around the first iterator are needed, as without them the line would
        // declare a function. A file that cannot be opened gives an empty string, which the next
        // line reports by name.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << sample.name;
        Converted c = Convert(bytes);
        Component root = Parse(c.text);
        ASSERT_TRUE(root) << sample.name;
        EXPECT_EQ(icalcomponent_get_method(root.get()), ICAL_METHOD_PUBLISH) << sample.name;
        icalcomponent* e = Events(root.get()).at(0);
        EXPECT_EQ(Text(icalcomponent_get_summary(e)), sample.summary);
        EXPECT_EQ(Text(icalcomponent_get_location(e)), sample.location);
        EXPECT_EQ(UtcText(icalcomponent_get_dtstart(e)), sample.start) << sample.name;
        EXPECT_EQ(UtcText(icalcomponent_get_dtend(e)), sample.end) << sample.name;
        EXPECT_EQ(Text(icalproperty_get_organizer(Property(e, ICAL_ORGANIZER_PROPERTY))), sample.organizer);
        EXPECT_EQ(icalproperty_get_transp(Property(e, ICAL_TRANSP_PROPERTY)), sample.transp) << sample.name;
        EXPECT_TRUE(c.item.warnings.empty()) << sample.name;
    }
}

} // namespace
