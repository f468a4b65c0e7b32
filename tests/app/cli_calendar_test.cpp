// tobrin-cli calendar, and the calendar file list and extract add, run as a
// process; every object is read back by libical.
#include "tests/app/cli_test_support.h"
#include "tests/support/recurrence_writer.h"
#include "tests/support/tnef_writer.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The calendar object without its DTSTAMP line: a message without a sent
// time is stamped with the time the object is made, which two runs need
// not share.
std::string WithoutStamp(const std::string& object)
{
    // Works line by line, each piece keeping its own line end. A last line without a newline runs
    // to the end of the text, so nothing is lost and the loop always moves forward.
    std::string out;
    std::size_t at = 0;
    while (at < object.size()) {
        std::size_t end = object.find('\n', at);
        end = end == std::string::npos ? object.size() : end + 1;
        // Only a line that starts with the name and a colon is dropped; the same letters inside
        // another value stay. Near the end compare() takes the characters that are left, so a
        // short last line needs no check of its own.
        if (object.compare(at, 8, "DTSTAMP:") != 0)
            out.append(object, at, end - at);
        at = end;
    }
    return out;
}

// MAPI fixes ids below 0x8000. Ids from 0x8000 up belong to named properties and get their meaning
// from the GUID and name given with them, as in MeetingProperties.
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropSentRepresentingName = 0x0042;
constexpr uint16_t PropSentRepresentingAddrType = 0x0064;
constexpr uint16_t PropSentRepresentingEmail = 0x0065;

// The files the tests write, the names they pass to the tool and its "out/..." results all meet in
// the fixture's folder, dir: a run prints out/invite.ics and the test reads it at dir / "out" /
// "invite.ics".
class CliCalendarTest : public CliProcessTest {
protected:
    // The names directly in the folder, which has to exist, since directory_iterator throws
    // otherwise. Its order is unspecified, so the names are sorted to compare equal to a fixed
    // list.
    std::vector<std::string> Files(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The properties shared by the meeting streams: one hour, 9:00 to 10:00 on 4 January 2027, with a
// recurrence added on request. The comma in the subject matters: iCalendar text has to escape it,
// so reading back "Budget, 2027" through libical also checks the escaping. Ids 0x8001 to 0x8005
// are taken here and AmplifyingInvitation adds 0x8006, so a new named property needs another id.
TnefPropertyBlock MeetingProperties(const std::optional<std::string>& recurrence = std::nullopt)
{
    TnefPropertyBlock props;
    props.AddString8(PropSubject, "Budget, 2027")
        .AddString8(PropSentRepresentingName, "Ada Organizer")
        .AddString8(PropSentRepresentingAddrType, "SMTP")
        .AddString8(PropSentRepresentingEmail, "ada@example.com")
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8001, 0x820D, FileTimeOf(2027, 1, 4, 9, 0, 0))
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8002, 0x820E, FileTimeOf(2027, 1, 4, 10, 0, 0))
        .AddNamedLongIn(AppointmentSetGuid, 0x8003, 0x8205, 2)
        .AddNamedBinaryIn(MeetingSetGuid, 0x8004, 0x0003, std::string(40, '\x05') + Le32(0));
    if (recurrence)
        props.AddNamedBinaryIn(AppointmentSetGuid, 0x8005, 0x8216, *recurrence);
    return props;
}

// A meeting request, with attachments or none.
std::string Invitation(const std::vector<std::pair<std::string, std::string>>& files = {},
    const std::optional<std::string>& recurrence = std::nullopt)
{
    // The attachments go in last. The tests that cut bytes off the end rely on this: the loss
    // falls on the last attachment while the class and the meeting's properties stay whole.
    TnefWriter writer;
    writer.MessageHeader(1252, "IPM.Schedule.Meeting.Request")
        .MessageProperties(MeetingProperties(recurrence));
    for (const auto& [name, bytes] : files)
        writer.File(name, bytes);
    return writer.Bytes();
}

// Lets unique_ptr release a parsed object. Freeing the root frees the components and properties
// below it, so pointers taken from the tree are not freed on their own and must not outlive the
// root.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The summary of the object's event, or why there is none.
std::string SummaryOf(const std::string& text)
{
    // Each failure returns a text in parentheses that no expected summary equals, so a failed
    // comparison shows which step went wrong.
    Component root(icalparser_parse_string(text.c_str()));
    if (!root)
        return "(not parsed)";
    icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
    // The method belongs to the calendar object, not to the event, so it is read from the root.
    if (!event || icalcomponent_get_method(root.get()) != ICAL_METHOD_REQUEST)
        return "(no request)";
    // The text belongs to the component tree; the returned string copies it before root frees the
    // tree.
    const char* summary = icalcomponent_get_summary(event);
    return summary ? summary : "(no summary)";
}

// The same bytes given as a file and on standard input must make the same object, apart from its
// stamp.
TEST_F(CliCalendarTest, CalendarWritesTheObjectFromAFileOrStandardInput)
{
    Write("invite.dat", Invitation());
    Result r = Run({ "calendar", "invite.dat" });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(SummaryOf(r.out), "Budget, 2027");
    // Checked on the raw bytes, 17 with the CR and LF, because reading the object back with a
    // parser would not prove which line end was written.
    EXPECT_EQ(r.out.compare(0, 17, "BEGIN:VCALENDAR\r\n"), 0);
    EXPECT_EQ(WithoutStamp(Run({ "calendar", "-" }, Invitation()).out), WithoutStamp(r.out));
}

// Status 1 stands for input that gives no complete result, status 2 for a wrong command line. The
// two are kept apart, and an unreadable stream must give another reason than a readable message of
// another kind.
TEST_F(CliCalendarTest, OtherMessagesAndFailuresExitOne)
{
    Write("note.dat", TnefWriter().MessageHeader().File("a.txt", "a").Bytes());
    Result note = Run({ "calendar", "note.dat" });
    EXPECT_EQ(note.status, 1);
    EXPECT_EQ(note.out, "");
    EXPECT_EQ(note.err, "tobrin-cli: note.dat: not a calendar item\n");

    Write("junk.dat", "not a stream");
    Result junk = Run({ "calendar", "junk.dat" });
    EXPECT_EQ(junk.status, 1);
    EXPECT_EQ(junk.out, "");
    EXPECT_NE(junk.err.find("tobrin-cli: junk.dat: "), std::string::npos);
    // A stream that cannot be read says nothing about the kind of message, so the tool must not
    // claim to know it.
    EXPECT_EQ(junk.err.find("not a calendar item"), std::string::npos) << junk.err;

    EXPECT_EQ(Run({ "calendar", "missing.dat" }).status, 1);

    // Damage after the message's own attributes: the object, and the damage.
    std::string cut = Invitation({ { "a.txt", "abcdef" } });
    // A TNEF attribute ends in a two-byte checksum, so a cut of three bytes reaches past it. The
    // object is still written in full, and only the status and the error text tell of the damage.
    Write("cut.dat", cut.substr(0, cut.size() - 3));
    Result damaged = Run({ "calendar", "cut.dat" });
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(SummaryOf(damaged.out), "Budget, 2027");
    EXPECT_NE(damaged.err.find("cut.dat: "), std::string::npos);

    // No file, an option that list takes but calendar does not, and two files. This test writes
    // none of the files named here, so status 2 instead of 1 also shows that the command line is
    // judged before a file is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "calendar" }, { "calendar", "--json", "invite.dat" }, { "calendar", "a.dat", "b.dat" } }) {
        Result usage = Run(args);
        EXPECT_EQ(usage.status, 2) << args.size();
        EXPECT_NE(usage.err.find("tobrin-cli calendar FILE"), std::string::npos) << usage.err;
    }
}

TEST_F(CliCalendarTest, RecurrenceOutsideTheFourPatternsIsWarnedAbout)
{
    // A monthly rule on a calendar that RRULE output does not cover. The event itself is sound, so
    // the tool succeeds, leaves out the rule and says so.
    RecurrenceBlob lunar;
    lunar.frequency = RecurrenceBlob::Monthly;
    lunar.patternType = RecurrenceBlob::HijriMonthPattern;
    lunar.calendar = 6;
    lunar.monthDay = 1;
    Write("lunar.dat", Invitation({}, lunar.Bytes()));
    Result r = Run({ "calendar", "lunar.dat" });
    EXPECT_EQ(r.status, 0);
    // The whole error text is compared, so a second warning or a repeated one would fail as well.
    EXPECT_EQ(r.err,
        "tobrin-cli: lunar.dat: warning: a recurrence by a calendar other than the Gregorian is not written; "
        "the "
        "event is written without it\n");
    EXPECT_EQ(SummaryOf(r.out), "Budget, 2027");
    EXPECT_EQ(r.out.find("RRULE"), std::string::npos);
}

TEST_F(CliCalendarTest, ListAndExtractAddTheCalendarFile)
{
    Write("invite.dat", Invitation());
    std::string object = Run({ "calendar", "invite.dat" }).out;
    // The size of one run holds for the next even when the stamps differ, because a UTC DTSTAMP
    // has a fixed length: 20270104T090000Z and 20270104T090001Z are both 16 characters.
    const std::string size = std::to_string(object.size());

    Result list = Run({ "list", "invite.dat" });
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, size + "\tinvite.ics\n");
    Result json = Run({ "list", "--json", "invite.dat" });
    EXPECT_EQ(json.out,
        "[\n  {\"name\": \"invite.ics\", \"size\": " + size
            + ", \"checksum\": \"ok\", \"generated\": true}\n]\n");

    Result extract = Run({ "extract", "-C", "out", "invite.dat" });
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.out, "out/invite.ics\n");
    EXPECT_EQ(WithoutStamp(ReadWholeFile(dir / "out" / "invite.ics")), WithoutStamp(object));

    // With the calendar file left out this message has nothing to list: plain output is empty,
    // while JSON output is still a valid, empty array.
    EXPECT_EQ(Run({ "list", "--no-calendar", "invite.dat" }).out, "");
    EXPECT_EQ(Run({ "list", "--json", "--no-calendar", "invite.dat" }).out, "[]\n");
    // Without this the file of the first extract would still be there, and the empty folder
    // expected below would prove nothing about the second run.
    fs::remove(dir / "out" / "invite.ics");
    Result none = Run(
        {
            "extract",
            "--no-calendar",
            "-C",
            "out",
            "-",
        },
        Invitation());
    // Having nothing to save is not a failure when no name was asked for.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Files(dir / "out").empty());
}

// An attachment may already carry the name of the generated file. Both are listed under the plain
// name; on extraction the attachment, which comes first, keeps it and the generated file becomes
// "invite (2).ics".
TEST_F(CliCalendarTest, TheCalendarFileIsNumberedAfterTheAttachments)
{
    Write("invite.dat", Invitation({ { "agenda.txt", "1. money" }, { "invite.ics", "attached" } }));
    Result list = Run({ "list", "invite.dat" });
    std::string object = Run({ "calendar", "invite.dat" }).out;
    EXPECT_EQ(list.out, "8\tagenda.txt\n8\tinvite.ics\n" + std::to_string(object.size()) + "\tinvite.ics\n");
    Result json = Run({ "list", "--json", "invite.dat" });
    // The searched text starts at the end of the attached invite.ics entry. It closes right after
    // its checksum, which shows that only the made entry carries "generated".
    EXPECT_NE(json.out.find("\"checksum\": \"ok\"},\n  {\"name\": \"invite.ics\", \"size\": "
                  + std::to_string(object.size()) + ", \"checksum\": \"ok\", \"generated\": true}\n]\n"),
        std::string::npos)
        << json.out;

    Result extract = Run({ "extract", "-C", "out", "invite.dat" });
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.out, "out/agenda.txt\nout/invite.ics\nout/invite (2).ics\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "invite.ics"), "attached");
    EXPECT_EQ(WithoutStamp(ReadWholeFile(dir / "out" / "invite (2).ics")), WithoutStamp(object));

    // Asked for by name, both files of that name are written.
    fs::remove_all(dir / "out");
    // Starts from an empty folder, so the listing below holds this run's files alone and would
    // show agenda.txt if the name filter let it through.
    fs::create_directory(dir / "out");
    Result named = Run({ "extract", "-C", "out", "invite.dat", "invite.ics" });
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, "out/invite.ics\nout/invite (2).ics\n");
    // In sorted order the numbered name comes first, since a space sorts before a full stop.
    EXPECT_EQ(Files(dir / "out"), (std::vector<std::string> { "invite (2).ics", "invite.ics" }));
}

TEST_F(CliCalendarTest, OnlyTheCalendarFileIsAskedFor)
{
    Write("invite.dat", Invitation({ { "agenda.txt", "1. money" } }));
    // The generated file answers to its name like an attachment, and agenda.txt, which was not
    // asked for, is not written.
    Result r = Run({ "extract", "-C", "out", "invite.dat", "invite.ics" });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Files(dir / "out"), std::vector<std::string> { "invite.ics" });

    Write("note.dat", TnefWriter().MessageHeader().File("a.txt", "a").Bytes());
    // The name invite.ics is not special: in a message that is no calendar item nothing carries
    // it, and the request fails as for any unknown attachment.
    Result missing = Run({ "extract", "-C", "out", "note.dat", "invite.ics" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tobrin-cli: note.dat: no attachment named invite.ics\n");
}

// By default a damaged stream saves nothing, not even the attachment that is whole. With --partial
// the whole ones and the calendar file are saved, but the status stays 1.
TEST_F(CliCalendarTest, DamagedStreamWritesTheCalendarFileOnlyWithPartial)
{
    // Two attachments are needed: the cut reaches only slides.pdf, the last, so agenda.txt shows
    // what happens to an undamaged one in the same stream.
    std::string whole = Invitation({ { "agenda.txt", "1. money" }, { "slides.pdf", "%PDF-1.7" } });
    Write("cut.dat", whole.substr(0, whole.size() - 4));
    Result strict = Run({ "extract", "-C", "out", "cut.dat" });
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(Files(dir / "out").empty());

    Result partial = Run({ "extract", "--partial", "-C", "out", "cut.dat" });
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.out, "out/agenda.txt\nout/invite.ics\n");
    EXPECT_EQ(SummaryOf(ReadWholeFile(dir / "out" / "invite.ics")), "Budget, 2027");
}

TEST_F(CliCalendarTest, ChecksumMismatchInTheMessageCountsForTheCalendarFile)
{
    // The properties are intact and only their stored checksum is wrong. The calendar file is made
    // from them, so it takes over the mismatch. The given sum 0x0BAD has to differ from the real
    // sum of the bytes, which changes with MeetingProperties.
    TnefPropertyBlock props = MeetingProperties();
    std::string stream = TnefWriter()
                             .MessageHeader(1252, "IPM.Schedule.Meeting.Request")
                             .AttributeWithChecksum(1, TnefWriter::MessageProps, props.Bytes(), 0x0BAD)
                             .Bytes();
    Write("bad.dat", stream);
    Result json = Run({ "list", "--json", "bad.dat" });
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"checksum\": \"mismatch\", \"generated\": true"), std::string::npos)
        << json.out;
    EXPECT_NE(json.err.find("invite.ics: checksum mismatch"), std::string::npos) << json.err;
    // The mismatch alone leaves list at status 0; --strict turns it into a failure.
    EXPECT_EQ(Run({ "list", "--strict", "bad.dat" }).status, 1);

    // --partial does not soften --strict: a file with a mismatch is still held back.
    Result strict = Run({ "extract", "--strict", "--partial", "-C", "out", "bad.dat" });
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("invite.ics: checksum mismatch: not saved"), std::string::npos) << strict.err;
    EXPECT_TRUE(Files(dir / "out").empty());

    Result lenient = Run({ "extract", "-C", "out", "bad.dat" });
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(Files(dir / "out"), std::vector<std::string> { "invite.ics" });
}

} // namespace

namespace {

// A weekly series moved in many instances, with a long UID that each
// changed instance repeats: a small stream for a large object.
std::string AmplifyingInvitation(int changes, std::size_t uidSize)
{
    RecurrenceBlob blob;
    blob.weekDays = 0x02; // Mondays
    blob.startDate = MinutesSince1601(2027, 1, 4);
    blob.startOffset = 9 * 60;
    blob.endOffset = 10 * 60;
    // Each turn adds one entry to each of the three lists, so they stay equally long and in date
    // order. A changed day is entered as both deleted and modified, as the recurrence format has
    // it. Days are in minutes: week 2 lies 2 * 7 * 1440 = 20160 minutes after the first Monday,
    // and its meeting moves from 9:00 to 11:00, 540 to 660 minutes into the day.
    for (int week = 0; week < changes; ++week) {
        uint32_t day = blob.startDate + uint32_t(week) * 7 * 1440;
        RecurrenceExceptionSpec moved;
        moved.originalStart = day + 9 * 60;
        moved.start = day + 11 * 60;
        moved.end = day + 12 * 60;
        blob.deleted.push_back(day);
        blob.modified.push_back(day);
        blob.exceptions.push_back(moved);
    }
    // The length 12 is given because the literal holds NUL bytes; without it the string would end
    // after nine. For a UID of 4000 the block is 12 + 4000 + 1 = 4013 bytes, the size written in
    // front of it below.
    std::string data = std::string("vCal-Uid\x01\x00\x00\x00", 12) + std::string(uidSize, 'u') + '\0';
    TnefPropertyBlock props = MeetingProperties(blob.Bytes());
    props.AddNamedBinaryIn(
        MeetingSetGuid, 0x8006, 0x0023, std::string(36, '\x05') + Le32(data.size()) + data);
    return TnefWriter()
        .MessageHeader(1252, "IPM.Schedule.Meeting.Request")
        .MessageProperties(props)
        .File("agenda.txt", "1. money")
        .Bytes();
}

TEST_F(CliCalendarTest, AnObjectTooLargeForItsStreamIsNotWritten)
{
    // The stream holds the UID once, the object once for each changed instance: 1000 * 4000 is
    // 4,000,000 bytes of UID alone. That exceeds 64 times the stream as long as the stream stays
    // below 62,500 bytes, so a larger recurrence entry or attachment could bring the object back
    // within the bound.
    std::string stream = AmplifyingInvitation(1000, 4000);
    Write("big.dat", stream);
    const std::string warning = "tobrin-cli: big.dat: warning: invite.ics would be larger than "
        + std::to_string(64 * stream.size()) + " bytes (64 times the stream, at most 64 MiB): not written\n";
    // For list and extract the object is one file among others: they warn, leave it out and still
    // succeed. For calendar it is the whole result, so there the same finding is an error with
    // status 1 and no output.
    Result list = Run({ "list", "big.dat" });
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "8\tagenda.txt\n");
    EXPECT_EQ(list.err, warning);

    Result extract = Run({ "extract", "-C", "out", "big.dat" });
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.out, "out/agenda.txt\n");
    EXPECT_EQ(extract.err, warning);
    EXPECT_EQ(Files(dir / "out"), std::vector<std::string> { "agenda.txt" });

    Result calendar = Run({ "calendar", "big.dat" });
    EXPECT_EQ(calendar.status, 1);
    EXPECT_EQ(calendar.out, "");
    EXPECT_NE(calendar.err.find("big.dat: invite.ics would be larger than"), std::string::npos)
        << calendar.err;

    // Fewer changes make an object within bounds: listed at the size written.
    Write("small.dat", AmplifyingInvitation(20, 4000));
    std::string object = Run({ "calendar", "small.dat" }).out;
    // The 20 changed instances alone repeat the UID for 80,000 bytes. The UID also makes the
    // stream longer than 4000 bytes, which puts the bound above 256,000, so this object is large
    // but allowed.
    EXPECT_GT(object.size(), 20u * 4000);
    EXPECT_EQ(Run({ "list", "small.dat" }).out,
        "8\tagenda.txt\n" + std::to_string(object.size()) + "\tinvite.ics\n");
}

// list and extract hold only what an item is read from, and a body only
// once the class says it is a calendar item: a body before the class (in
// the same property list) is not in the file; one after it is.
TEST_F(CliCalendarTest, TheCalendarFileHoldsABodyOnlyOnceTheClassIsKnown)
{
    constexpr uint16_t PropMessageClass = 0x001A;
    constexpr uint16_t PropBody = 0x1000;
    const std::string request = "IPM.Schedule.Meeting.Request";
    const std::string body = "Bring the figures.";
    // Builds the same meeting with class and body in either order within one property list.
    auto meeting = [&](bool classFirst) {
        TnefPropertyBlock props = MeetingProperties();
        if (classFirst)
            props.AddString8(PropMessageClass, request).AddString8(PropBody, body);
        else
            props.AddString8(PropBody, body).AddString8(PropMessageClass, request);
        // Only the code page attribute is written, not MessageHeader, which would put the class in
        // front of the properties and hide the difference under test. The deduced return type
        // drops any reference, so the caller gets a writer of its own and not one tied to this
        // temporary.
        return TnefWriter()
            .Attribute(1, TnefWriter::OemCodepage, Le32(1252) + Le32(0))
            .MessageProperties(props);
    };
    // described tells whether the extracted file is expected to hold the body; the calendar
    // command is expected to hold it in each case.
    const struct {
        const char* what;
        std::string stream;
        bool described;
    } cases[] = {
        { "class attribute, then a body attribute",
            TnefWriter()
                .MessageHeader(1252, request)
                .MessageText(TnefWriter::Body, body)
                .MessageProperties(MeetingProperties())
                .Bytes(),
            true },
        { "class property, then the body", meeting(true).Bytes(), true },
        { "body, then the class property", meeting(false).Bytes(), false },
    };
    for (const auto& c : cases) {
        Write("meeting.dat", c.stream);
        const std::string object = Run({ "calendar", "meeting.dat" }).out;
        // The calendar command finds the body whatever the order, so its output is the measure for
        // the extracted file. The body is short and has nothing to escape, so it stands on one
        // line and a plain search finds it.
        ASSERT_NE(object.find("DESCRIPTION:" + body), std::string::npos) << c.what;
        // Each case starts with an empty folder, or the second invite.ics could meet the first
        // one's name and the test would read an old file.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        ASSERT_EQ(Run({ "extract", "-C", "out", "meeting.dat" }).status, 0) << c.what;
        const std::string file = ReadWholeFile(dir / "out" / "invite.ics");
        EXPECT_EQ(SummaryOf(file), "Budget, 2027") << c.what;
        EXPECT_EQ(file.find("DESCRIPTION:") != std::string::npos, c.described) << c.what;
        // Without the body the two objects differ by design, so only the described cases are
        // compared in full.
        if (c.described) {
            EXPECT_EQ(WithoutStamp(file), WithoutStamp(object)) << c.what;
        }
    }
}

// The properties that make the item may follow the attachments in the stream. The result must not
// depend on that, and the generated file is still listed last.
TEST_F(CliCalendarTest, MessagePropertiesAfterTheAttachmentsCountAlike)
{
    std::string stream = TnefWriter()
                             .MessageHeader(1252, "IPM.Schedule.Meeting.Request")
                             .File("agenda.txt", "1. money")
                             .MessageProperties(MeetingProperties())
                             .Bytes();
    Write("late.dat", stream);
    Result calendar = Run({ "calendar", "late.dat" });
    EXPECT_EQ(calendar.status, 0);
    EXPECT_EQ(SummaryOf(calendar.out), "Budget, 2027");
    EXPECT_EQ(Run({ "list", "late.dat" }).out,
        "8\tagenda.txt\n" + std::to_string(calendar.out.size()) + "\tinvite.ics\n");
    EXPECT_EQ(Run({ "extract", "-C", "out", "late.dat", "invite.ics" }).status, 0);
    EXPECT_EQ(SummaryOf(ReadWholeFile(dir / "out" / "invite.ics")), "Budget, 2027");
}

// The task's VTODO as libical reads it: its fields, one "NAME=value" each.
std::vector<std::string> TodoFields(const std::string& text)
{
    Component root(icalparser_parse_string(text.c_str()));
    if (!root)
        return { "(not parsed)" };
    icalcomponent* todo = icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
    // A task must not come with an event beside it, so a VEVENT in the object counts as a failure
    // too.
    if (!todo || icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT))
        return { "(not one VTODO)" };
    // libical returns this text in a buffer it manages and reuses, so it is copied into a string
    // at once.
    auto time = [](icaltimetype t) { return std::string(icaltime_as_ical_string(t)); };
    auto shown = [](const char* value) { return std::string(value ? value : "(none)"); };
    // An absent property is shown as -1, a value neither field can have, so it differs from a
    // written 0.
    icalproperty* percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY);
    return {
        "SUMMARY=" + shown(icalcomponent_get_summary(todo)),
        "DESCRIPTION=" + shown(icalcomponent_get_description(todo)),
        "DTSTAMP=" + time(icalcomponent_get_dtstamp(todo)),
        "DTSTART=" + time(icalcomponent_get_dtstart(todo)),
        "DUE=" + time(icalcomponent_get_due(todo)),
        std::string("STATUS=") + icalproperty_status_to_string(icalcomponent_get_status(todo)),
        "PERCENT-COMPLETE=" + std::to_string(percent ? icalproperty_get_percentcomplete(percent) : -1),
        "PRIORITY=" + std::to_string(priority ? icalproperty_get_priority(priority) : -1),
    };
}

TEST_F(CliCalendarTest, TaskIsWrittenAsItsTodo)
{
    Write("task.dat", TaskMessageStream());
    Result r = Run({ "calendar", "task.dat" });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The body and the stamp come from the message's attributes, the body
    // in the stream's code page.
    const std::vector<std::string> expected = {
        "SUMMARY=Quarterly report",
        "DESCRIPTION=Caf\u00e9 figures first.",
        "DTSTAMP=20270227T164510Z",
        "DTSTART=20270301",
        "DUE=20270312",
        "STATUS=IN-PROCESS",
        "PERCENT-COMPLETE=25",
        "PRIORITY=1",
    };
    // The start and due dates come back as eight digits without a time, which shows that they were
    // written as whole days.
    EXPECT_EQ(TodoFields(r.out), expected) << r.out;
    // Compared without WithoutStamp: the stamp comes from the message here, so two runs give equal
    // bytes.
    EXPECT_EQ(Run({ "calendar", "-" }, TaskMessageStream()).out, r.out);

    // A contact is neither an event nor a task.
    Write("contact.dat", ContactMessageStream());
    Result contact = Run({ "calendar", "contact.dat" });
    EXPECT_EQ(contact.status, 1);
    EXPECT_EQ(contact.err, "tobrin-cli: contact.dat: not a calendar item\n");
}

TEST_F(CliCalendarTest, ListAndExtractAddTheTaskFileAfterTheAttachments)
{
    // The attachment has the generated file's name and, with 8 bytes, a size of its own, so the
    // two entries can be told apart.
    Write("task.dat", TaskMessageStream({ { "task.ics", "attached" } }));
    const std::string todo = Run({ "calendar", "task.dat" }).out;
    const std::string size = std::to_string(todo.size());

    EXPECT_EQ(Run({ "list", "task.dat" }).out, "8\ttask.ics\n" + size + "\ttask.ics\n");
    EXPECT_EQ(Run({ "list", "--json", "task.dat" }).out,
        "[\n  {\"name\": \"task.ics\", \"size\": 8, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"task.ics\", \"size\": "
            + size + ", \"checksum\": \"ok\", \"generated\": true}\n]\n");
    // --no-contact leaves a task alone, while --no-calendar covers tasks as well as meetings.
    EXPECT_EQ(Run({ "list", "--no-contact", "task.dat" }).out, "8\ttask.ics\n" + size + "\ttask.ics\n");
    EXPECT_EQ(Run({ "list", "--no-calendar", "task.dat" }).out, "8\ttask.ics\n");

    Result extract = Run({ "extract", "-C", "out", "task.dat" });
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.out, "out/task.ics\nout/task (2).ics\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "task.ics"), "attached");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "task (2).ics"), todo);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    Result none = Run({ "extract", "--no-calendar", "-C", "out", "task.dat" });
    // The option drops the generated file only; the attachment of the same name is still saved,
    // without a number.
    EXPECT_EQ(none.out, "out/task.ics\n");
}

} // namespace
