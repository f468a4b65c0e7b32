/*
 * Turns the calendar item in a TNEF stream into a CalendarItem. CalendarItemReader is fed while
 * the stream is walked: Use or Wants decides, through `toMessage` and `toItem`, where the data
 * that follows goes, so it must run before that data arrives. The message reader takes the
 * summary, sender and body, and `taken` keeps the rest raw. Make finishes the message, matches its
 * class, replays `taken` through CalendarPass into a Found, and BuildItem fills the item from
 * both: times first, then people, recurrence and, if still missing, a UID.
 */
#include "tnef/calendar.h"

#include "tnef/calendar_time.h"
#include "tnef/icalendar.h"
#include "tnef/item_kind.h"
#include "tnef/mapi_properties.h"
#include "tnef/mapi_values.h"
#include "tnef/message.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <strings.h>

namespace {

// Message-level attributes read here (and, for the summary, the sender and
// the description, by the message's own pass).
constexpr uint16_t TagFrom = 0x8000;
constexpr uint16_t TagSubject = 0x8004;
constexpr uint16_t TagDateReceived = 0x8006;
constexpr uint16_t TagMessageClass = 0x8008;
constexpr uint16_t TagBody = 0x800C;
constexpr uint16_t TagOemCodepage = 0x9007;
constexpr uint16_t TagDateStart = 0x0006;
constexpr uint16_t TagDateEnd = 0x0007;
constexpr uint16_t TagDateSent = 0x8005;
constexpr uint16_t TagDateModified = 0x8020;
constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t TagRecipientTable = 0x9004;

// The property sets of appointments and meetings, GUIDs as stored.
constexpr uint8_t AppointmentSet[MapiGuidSize]
    = { 0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr uint8_t MeetingSet[MapiGuidSize]
    = { 0x90, 0xDA, 0xD8, 0x6E, 0x0B, 0x45, 0x1B, 0x10, 0x98, 0xDA, 0x00, 0xAA, 0x00, 0x3F, 0x13, 0x05 };

// Named properties of the appointment set.
constexpr uint32_t NameSequence = 0x8201;
constexpr uint32_t NameBusyStatus = 0x8205;
constexpr uint32_t NameLocation = 0x8208;
constexpr uint32_t NameStartWhole = 0x820D;
constexpr uint32_t NameEndWhole = 0x820E;
constexpr uint32_t NameAllDay = 0x8215;
constexpr uint32_t NameRecurrence = 0x8216;
constexpr uint32_t NameStateFlags = 0x8217;
constexpr uint32_t NameIntendedBusyStatus = 0x8224;
constexpr uint32_t NameTimeZone = 0x8233;
constexpr uint32_t NameTimeZoneDescription = 0x8234;
constexpr uint32_t NameZoneDefinitionStart = 0x825E;
constexpr uint32_t NameZoneDefinitionSeries = 0x8260;
// Of the meeting set.
constexpr uint32_t NameWhere = 0x0002;
constexpr uint32_t NameGlobalObjectId = 0x0003;
constexpr uint32_t NameCleanGlobalObjectId = 0x0023;

// A single bit of the state flags; when set, an item of any accepted class is marked cancelled,
// not only one of the cancellation class.
constexpr uint32_t StateCanceled = 0x0004;

// Properties of the message and of recipient rows.
constexpr uint16_t PropSensitivity = 0x0036;
constexpr uint16_t PropClientSubmitTime = 0x0039;
constexpr uint16_t PropSentRepresentingName = 0x0042;
constexpr uint16_t PropStartDate = 0x0060;
constexpr uint16_t PropEndDate = 0x0061;
constexpr uint16_t PropSentRepresentingAddrType = 0x0064;
constexpr uint16_t PropSentRepresentingEmail = 0x0065;
constexpr uint16_t PropRecipientType = 0x0C15;
constexpr uint16_t PropDisplayName = 0x3001;
constexpr uint16_t PropAddrType = 0x3002;
constexpr uint16_t PropEmailAddress = 0x3003;
constexpr uint16_t PropLastModificationTime = 0x3008;
constexpr uint16_t PropSmtpAddress = 0x39FE;
constexpr uint16_t PropSentRepresentingSmtpAddress = 0x5D02;
constexpr uint16_t PropRecipientFlags = 0x5FFD;
// Read by the message's own pass.
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropSenderName = 0x0C1A;
constexpr uint16_t PropSenderAddrType = 0x0C1E;
constexpr uint16_t PropSenderEmail = 0x0C1F;
constexpr uint16_t PropDeliveryTime = 0x0E06;
constexpr uint16_t PropBody = 0x1000;
constexpr uint16_t PropRtfCompressed = 0x1009;
constexpr uint16_t PropSenderSmtpAddress = 0x5D01;

// The first gate in CalendarItemReader::Use: a tag absent here is skipped before the message
// reader or ItemAttributes is asked. The body's tag is left out because it depends on whether
// bodies are wanted.
constexpr uint16_t CalendarAttributes[]
    = { TagFrom, TagSubject, TagDateSent, TagDateReceived, TagMessageClass, TagDateModified, TagOemCodepage,
          TagDateStart, TagDateEnd, TagMessageProperties, TagRecipientTable };
// The same gate for unnamed properties, asked by Wants. An id added to ItemProperties must be
// added here too, or it never arrives.
constexpr uint16_t CalendarProperties[] = { PropMessageClass, PropSensitivity, PropSubject,
    PropClientSubmitTime, PropSentRepresentingName, PropStartDate, PropEndDate, PropSentRepresentingAddrType,
    PropSentRepresentingEmail, PropSenderName, PropSenderAddrType, PropSenderEmail, PropDeliveryTime,
    PropLastModificationTime, PropSenderSmtpAddress, PropSentRepresentingSmtpAddress };

// Meetings use this recipient type for rooms and equipment, which is why RoleOf answers Resource
// for it.
constexpr uint32_t RecipientBcc = 3;
// Keeps the recipient type apart from flags in the higher bits: 0x10000001 gives 1.
constexpr uint32_t RecipientTypeMask = 0x0F;
constexpr uint32_t RecipientIsOrganizer = 0x0002;

// WindowsTimeZone::FromStruct is given a pointer and no length, so BuildItem compares the size
// with this first.
constexpr uint32_t TimeZoneStructSize = 48;
constexpr int64_t MaxZoneOffset = 14 * 3600; // the furthest any zone is from UTC

// One accepted message class and what it means. `participation` is set for responses only, and its
// presence is what makes People treat the item as a reply.
struct ClassForm {
    const char* prefix;
    CalendarMethod method;
    std::optional<Participation> participation;
};

// The first match wins, but no entry is a subclass of another, so their order does not matter. A
// class that matches none is not a calendar item.
constexpr ClassForm ClassForms[] = {
    { "IPM.Appointment", CalendarMethod::Publish, std::nullopt },
    { "IPM.Schedule.Meeting.Request", CalendarMethod::Request, std::nullopt },
    { "IPM.Schedule.Meeting.Canceled", CalendarMethod::Cancel, std::nullopt },
    { "IPM.Schedule.Meeting.Resp.Pos", CalendarMethod::Reply, Participation::Accepted },
    { "IPM.Schedule.Meeting.Resp.Neg", CalendarMethod::Reply, Participation::Declined },
    { "IPM.Schedule.Meeting.Resp.Tent", CalendarMethod::Reply, Participation::Tentative },
};

// The class itself or a subclass of it ("IPM.Appointment.Custom").
const ClassForm* FindClassForm(const std::string& messageClass)
{
    for (const ClassForm& form : ClassForms) {
        if (IsClassOrSubclass(messageClass, form.prefix))
            return &form;
    }
    return nullptr;
}

using Recipient = TnefRecipient;

// What the stream holds, as found; turned into the item once all is read.
struct Found {
    // An empty optional means that the stream gave no such value or gave one of a type that does
    // not fit.
    std::optional<uint32_t> sequence, busyStatus, intendedBusyStatus, stateFlags, sensitivity;
    std::optional<std::string> location, where;
    // Three sources for the same two moments, in Unix seconds; Times picks between them.
    std::optional<int64_t> startWhole, endWhole, startDate, endDate, attributeStart, attributeEnd;
    // Candidates for the item's stamp, also in Unix seconds.
    std::optional<int64_t> submitTime, attributeSent, modified, attributeModified;
    std::optional<bool> allDay;
    // Raw bytes as stored. They are parsed only after the whole stream is read, when the code page
    // and the event's own times are known.
    std::string recurrence, timeZone, globalObjectId, cleanGlobalObjectId;
    std::string seriesZoneDefinition, startZoneDefinition;
    std::optional<std::string> timeZoneDescription;
    // These tell a value that was present but empty from one that never came.
    bool hasRecurrence = false, hasGlobalObjectId = false, hasCleanGlobalObjectId = false;
    std::optional<std::string> representingName, representingEmail, representingAddrType, representingSmtp;
    std::vector<Recipient> recipients;
};

// A directory name such as "/O=..." can contain an @ too, so a leading slash rules the text out.
// Empty text fails the search for @.
bool IsSmtpAddress(const std::string& address)
{
    return address.find('@') != std::string::npos && address[0] != '/';
}

// Sorts the kept attributes and properties into a Found, without weighing them against each other.
// It runs after the stream is read, so text is decoded with the final code page.
class CalendarPass {
public:
    CalendarPass(uint32_t streamCodePage, Found& target)
        : codePage(streamCodePage)
        , found(target)
    {
    }
    void Read(const MapiTakenList& taken);

private:
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length);
    void NamedProperty(const MapiPropertyHead& property, const MapiValue& value);
    void Property(const MapiPropertyHead& property, const MapiValue& value);
    void RecipientTable(const uint8_t* data, uint32_t length);
    std::optional<std::string> TextValue(const MapiPropertyHead& property, const MapiValue& value) const;

    uint32_t codePage;
    Found& found;
};

std::optional<std::string> CalendarPass::TextValue(
    const MapiPropertyHead& property, const MapiValue& value) const
{
    return MapiTextValue(property, value, codePage);
}

// Nothing comes back when the property holds no file time or when its ticks do not convert to Unix
// time.
std::optional<int64_t> TimeValue(const MapiPropertyHead& property, const MapiValue& value)
{
    std::optional<uint64_t> ticks = MapiFileTimeValue(property, value);
    return ticks ? UnixFromFileTime(*ticks) : std::nullopt;
}

// Short values are accepted and widened; any other type gives nothing, so a mistyped property
// cannot pass as a number.
std::optional<uint32_t> LongValue(const MapiPropertyHead& property, const MapiValue& value)
{
    if (property.type != MapiTypeLong && property.type != MapiTypeShort)
        return std::nullopt;
    return uint32_t(MapiFixedValue(property, value));
}

void CalendarPass::Read(const MapiTakenList& taken)
{
    for (const MapiTaken& item : taken.Items()) {
        // An entry without a property is a message-level attribute. Multi-valued and empty
        // properties are passed over, as the handlers read one value. When something comes twice
        // the later one overwrites the earlier, even with nothing if its type does not fit.
        if (!item.property) {
            Attribute(
                item.tag, reinterpret_cast<const uint8_t*>(item.bytes.data()), uint32_t(item.bytes.size()));
        } else if (!item.head.multiValued && item.count > 0) {
            if (item.head.named)
                NamedProperty(item.head, item.Value());
            else
                Property(item.head, item.Value());
        }
    }
}

// Dates are converted here, while the recipient table is read whole into rows. Each tag of
// ItemAttributes has a case.
void CalendarPass::Attribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    switch (tag) {
    case TagDateStart:
        found.attributeStart = UnixFromDateAttribute(data, length);
        break;
    case TagDateEnd:
        found.attributeEnd = UnixFromDateAttribute(data, length);
        break;
    case TagDateSent:
        found.attributeSent = UnixFromDateAttribute(data, length);
        break;
    case TagDateModified:
        found.attributeModified = UnixFromDateAttribute(data, length);
        break;
    case TagRecipientTable:
        RecipientTable(data, length);
        break;
    default:
        break;
    }
}

void CalendarPass::NamedProperty(const MapiPropertyHead& property, const MapiValue& value)
{
    // A number names a property only together with its set, so both are compared: the same number
    // in another set is something else.
    auto appointment = [&](uint32_t number) { return MapiNameIs(property, AppointmentSet, number); };
    auto meeting = [&](uint32_t number) { return MapiNameIs(property, MeetingSet, number); };
    // MapiBinaryValue is not told the type, so it is checked here; a text property under one of
    // these names is then ignored.
    bool binary = property.type == MapiTypeBinary;
    if (appointment(NameSequence))
        found.sequence = LongValue(property, value);
    else if (appointment(NameBusyStatus))
        found.busyStatus = LongValue(property, value);
    else if (appointment(NameIntendedBusyStatus))
        found.intendedBusyStatus = LongValue(property, value);
    else if (appointment(NameStateFlags))
        found.stateFlags = LongValue(property, value);
    else if (appointment(NameLocation))
        found.location = TextValue(property, value);
    else if (appointment(NameStartWhole))
        found.startWhole = TimeValue(property, value);
    else if (appointment(NameEndWhole))
        found.endWhole = TimeValue(property, value);
    else if (appointment(NameAllDay) && property.type == MapiTypeBoolean)
        found.allDay = MapiFixedValue(property, value) != 0;
    else if (appointment(NameRecurrence) && binary) {
        found.recurrence = MapiBinaryValue(value);
        found.hasRecurrence = true;
    } else if (appointment(NameTimeZone) && binary)
        found.timeZone = MapiBinaryValue(value);
    else if (appointment(NameTimeZoneDescription))
        found.timeZoneDescription = TextValue(property, value);
    else if (appointment(NameZoneDefinitionSeries) && binary)
        found.seriesZoneDefinition = MapiBinaryValue(value);
    else if (appointment(NameZoneDefinitionStart) && binary)
        found.startZoneDefinition = MapiBinaryValue(value);
    else if (meeting(NameWhere))
        found.where = TextValue(property, value);
    else if (meeting(NameGlobalObjectId) && binary) {
        found.globalObjectId = MapiBinaryValue(value);
        found.hasGlobalObjectId = true;
    } else if (meeting(NameCleanGlobalObjectId) && binary) {
        found.cleanGlobalObjectId = MapiBinaryValue(value);
        found.hasCleanGlobalObjectId = true;
    }
}

// The cases match ItemProperties one for one. An id listed there without a case here would be kept
// and then dropped.
void CalendarPass::Property(const MapiPropertyHead& property, const MapiValue& value)
{
    switch (property.id) {
    case PropSensitivity:
        found.sensitivity = LongValue(property, value);
        break;
    case PropClientSubmitTime:
        found.submitTime = TimeValue(property, value);
        break;
    case PropLastModificationTime:
        found.modified = TimeValue(property, value);
        break;
    case PropStartDate:
        found.startDate = TimeValue(property, value);
        break;
    case PropEndDate:
        found.endDate = TimeValue(property, value);
        break;
    case PropSentRepresentingName:
        found.representingName = TextValue(property, value);
        break;
    case PropSentRepresentingEmail:
        found.representingEmail = TextValue(property, value);
        break;
    case PropSentRepresentingAddrType:
        found.representingAddrType = TextValue(property, value);
        break;
    case PropSentRepresentingSmtpAddress:
        found.representingSmtp = TextValue(property, value);
        break;
    default:
        break;
    }
}

// One row of the recipient table, read as its properties are walked.
class RecipientRow : public MapiPropertySink {
public:
    explicit RecipientRow(uint32_t streamCodePage)
        : codePage(streamCodePage)
    {
    }
    // Only single, unnamed values can match the ids that Property knows, so the others are skipped
    // unread.
    MapiTake Wants(const MapiPropertyHead& head) override
    {
        return head.multiValued || head.named ? MapiTake::Skip : MapiTake::First;
    }
    void Property(const MapiPropertyHead& property, const MapiValue& value) override;
    Recipient Make() const;

private:
    uint32_t codePage;
    Recipient recipient;
    std::optional<std::string> email, addrType, smtp;
};

void RecipientRow::Property(const MapiPropertyHead& property, const MapiValue& value)
{
    // With no value there is nothing to decode, and the field keeps its default.
    if (value.count == 0)
        return;
    switch (property.id) {
    case PropDisplayName:
        recipient.person.name = MapiTextValue(property, value, codePage);
        break;
    case PropEmailAddress:
        email = MapiTextValue(property, value, codePage);
        break;
    case PropAddrType:
        addrType = MapiTextValue(property, value, codePage);
        break;
    case PropSmtpAddress:
        smtp = MapiTextValue(property, value, codePage);
        break;
    case PropRecipientType:
        // A value of the wrong type leaves the recipient's default type in place.
        if (std::optional<uint32_t> type = LongValue(property, value))
            recipient.type = *type & RecipientTypeMask;
        break;
    case PropRecipientFlags:
        if (std::optional<uint32_t> flags = LongValue(property, value))
            recipient.organizer = (*flags & RecipientIsOrganizer) != 0;
        break;
    default:
        break;
    }
}

// The address is chosen only now because the row's properties may come in any order. The separate
// SMTP property wins. The plain address is used when it looks like SMTP and its type is not "EX",
// the directory type; a missing type is accepted. Otherwise the row has no address.
Recipient RecipientRow::Make() const
{
    Recipient made = recipient;
    if (smtp && IsSmtpAddress(*smtp))
        made.person.address = smtp;
    else if (email && IsSmtpAddress(*email) && (!addrType || strcasecmp(addrType->c_str(), "EX") != 0))
        made.person.address = email;
    // An empty name counts as none, so that HasAnyone can leave out a row with nothing to show.
    if (made.person.name && made.person.name->empty())
        made.person.name.reset();
    return made;
}

void CalendarPass::RecipientTable(const uint8_t* data, uint32_t length)
{
    found.recipients = ReadRecipientTable(data, length, codePage);
}

// Global object ids begin with a fixed 16-byte array, then the year, month
// and day of one instance (zero for the whole series), a creation time, 8
// reserved bytes and the size of the data that follows. Data of the form
// "vCal-Uid", 1, then a text, came from an iCalendar UID and gives it back.
constexpr std::size_t GlobalIdInstanceAt = 16;
constexpr std::size_t GlobalIdInstanceSize = 4;
// The array takes 16 bytes, the date 4, the creation time 8, the reserved bytes 8 and the size 4:
// 40 in all.
constexpr std::size_t GlobalIdDataAt = 40;
constexpr char VcalUidMarker[] = "vCal-Uid\x01\x00\x00\x00";
// The marker contains zero bytes, so strlen would stop after 9. The array's size less its
// terminator gives the full 12.
constexpr std::size_t VcalUidMarkerSize = sizeof VcalUidMarker - 1;

// A UID given back as it came must be text; other bytes are written as hex.
bool IsPrintableUtf8(const std::string& text)
{
    // Starts false for empty text, which would be no UID. Control characters would break the line
    // the UID is written on.
    bool printable = !text.empty();
    for (unsigned char c : text)
        printable = printable && c >= 0x20 && c != 0x7F;
    return printable && IsValidUtf8(text);
}

// Gives all instances of a series one UID. A full id carries the date of its instance in bytes 16
// to 19, so these are zeroed unless the id is the clean one. The text of an iCalendar UID is
// returned as it was; any other id becomes hex.
std::string UidFromGlobalObjectId(std::string id, bool alreadyClean)
{
    if (!alreadyClean && id.size() >= GlobalIdInstanceAt + GlobalIdInstanceSize)
        id.replace(GlobalIdInstanceAt, GlobalIdInstanceSize, GlobalIdInstanceSize, '\0');
    // Strictly greater, so that at least one byte follows the marker: an id of 52 bytes has none
    // and is written as hex.
    if (id.size() > GlobalIdDataAt + VcalUidMarkerSize
        && id.compare(GlobalIdDataAt, VcalUidMarkerSize, VcalUidMarker, VcalUidMarkerSize) == 0) {
        std::string uid = id.substr(GlobalIdDataAt + VcalUidMarkerSize);
        // The text ends at its first NUL; without one, everything to the end is taken.
        uid = uid.substr(0, uid.find('\0'));
        if (IsPrintableUtf8(uid))
            return uid;
    }
    return UpperHexText(id);
}

// An event must have a UID. Without a global object id one is made from
// what names the event (its times, summary, location and organizer), so
// the same item always gets the same one.
std::string UidFromContents(const CalendarItem& item)
{
    // The suffix keeps kinds of time apart: 86400 seconds gives "86400d" as a date, "86400l" as a
    // local time and "86400" in UTC.
    auto time = [](const std::optional<CalendarTime>& t) {
        return t ? std::to_string(t->seconds) + (t->date ? "d" : t->local ? "l" : "") : std::string();
    };
    // Missing fields go in as empty text, so each keeps its place. Changing the fields, their
    // order or the prefix would give existing items new UIDs.
    return UidFromFields("tobrin-",
        { time(item.start), time(item.end), item.summary.value_or(""), item.location.value_or(""),
            item.organizer ? item.organizer->address.value_or("") : "" });
}

// The order of the arguments is the order of preference. A candidate counts as soon as it is set,
// even when its value is 0.
template <class T> std::optional<T> FirstOf(std::initializer_list<std::optional<T>> candidates)
{
    for (const std::optional<T>& candidate : candidates) {
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}

// The sender as the one who sends for the organizer, else as the sender.
CalendarPerson SenderPerson(const Found& found, const TnefMessage& message)
{
    CalendarPerson person;
    // The sender's own name stands in only when no represented name came at all; one that came
    // empty leaves the person unnamed.
    person.name = found.representingName ? found.representingName : message.senderName;
    if (person.name && person.name->empty())
        person.name.reset();
    bool representingIsSmtp
        = found.representingAddrType && strcasecmp(found.representingAddrType->c_str(), "SMTP") == 0;
    // Each candidate must look like SMTP. The represented address is also used only if its type
    // says SMTP, and the sender's own comes last, so that a directory name is never written as an
    // address.
    if (found.representingSmtp && IsSmtpAddress(*found.representingSmtp))
        person.address = found.representingSmtp;
    else if (found.representingEmail && representingIsSmtp && IsSmtpAddress(*found.representingEmail))
        person.address = found.representingEmail;
    else if (message.senderAddress && IsSmtpAddress(*message.senderAddress))
        person.address = message.senderAddress;
    return person;
}

bool HasAnyone(const CalendarPerson& person) { return person.name || person.address; }

// Any type other than Cc and Bcc counts as required, including one the row never gave.
AttendeeRole RoleOf(uint32_t recipientType)
{
    if (recipientType == RecipientCc)
        return AttendeeRole::Optional;
    if (recipientType == RecipientBcc)
        return AttendeeRole::Resource;
    return AttendeeRole::Required;
}

// A request names its attendees as recipients; a reply is sent by its one
// attendee to the organizer.
void People(
    const Found& found, const TnefMessage& message, std::optional<Participation> reply, CalendarItem& item)
{
    CalendarPerson sender = SenderPerson(found, message);
    if (reply) {
        const Recipient* organizer = nullptr;
        for (const Recipient& r : found.recipients) {
            // A row flagged as organizer beats the first To row wherever it stands: of To A,
            // flagged B and To C, B is taken. With several flagged rows the last one wins.
            if (r.organizer || (!organizer && r.type == RecipientTo))
                organizer = &r;
        }
        if (organizer && HasAnyone(organizer->person))
            item.organizer = organizer->person;
        // The answer belongs to the one who replied, so the sender becomes the only attendee and
        // the other recipients are not listed.
        if (HasAnyone(sender))
            item.attendees.push_back({ sender, AttendeeRole::Required, reply });
        return;
    }
    // Outside replies the sender is the organizer, and a row flagged as organizer fills in only
    // when the sender is unknown.
    if (HasAnyone(sender))
        item.organizer = sender;
    for (const Recipient& r : found.recipients) {
        // Such a row is never listed as an attendee, whether or not it was needed as organizer.
        if (r.organizer) {
            if (!item.organizer && HasAnyone(r.person))
                item.organizer = r.person;
        } else if (HasAnyone(r.person)) {
            item.attendees.push_back({ r.person, RoleOf(r.type), std::nullopt });
        }
    }
}

// Cuts local seconds back to the midnight that begins their day: 90000 gives 86400, marked as a
// date.
CalendarTime AsDate(int64_t localSeconds)
{
    return { FloorDiv(localSeconds, SecondsPerDay) * SecondsPerDay, true };
}

CalendarTime AsUtc(int64_t seconds) { return { seconds, false }; }

// The local date of an all-day event's UTC bound: by the time zone when the
// stream names one, else the nearest midnight (an all-day event starts and
// ends at local midnights, never more than half a day from UTC's).
CalendarTime LocalDateOf(int64_t utcSeconds, const std::optional<WindowsTimeZone>& zone)
{
    if (zone)
        return AsDate(zone->UtcToLocal(utcSeconds));
    // Half a day forward lands inside the right date on either side of UTC. Midnight at UTC+2 is
    // 22:00 UTC the day before and moves to 10:00; midnight at UTC-5 is 05:00 UTC and moves to
    // 17:00 of the same day.
    return AsDate(utcSeconds + SecondsPerDay / 2);
}

// The instances of a series: at their local times in the item's zone, or,
// without one, at the same times in UTC.
class RecurrenceBuilder {
public:
    RecurrenceBuilder(const RecurrencePattern& recurrencePattern, const CalendarItem& calendarItem)
        : pattern(recurrencePattern)
        , item(calendarItem)
    {
    }
    // Reads `allDay` and `zone` from the item, so both must be final before this is called.
    CalendarRecurrence Build() const;

private:
    CalendarTime Local(int64_t localSeconds) const;
    CalendarTime Instance(uint32_t localMidnight) const;
    CalendarTime ExceptionTime(uint32_t localMinutes) const;
    CalendarTime Until() const;

    // Both are references: the pattern and the item must outlive the builder, which Recurrence
    // uses within one statement.
    const RecurrencePattern& pattern;
    const CalendarItem& item;
};

CalendarTime RecurrenceBuilder::Local(int64_t localSeconds) const
{
    // Marked local, so that the time is read on the zone's clock and stays at the same hour when
    // daylight saving changes.
    if (item.zone)
        return { localSeconds, false, true };
    return AsUtc(localSeconds);
}

// Takes a day as minutes to its midnight and adds the series' time of day: a start offset of 540
// means 09:00. An all-day series keeps the date alone.
CalendarTime RecurrenceBuilder::Instance(uint32_t localMidnight) const
{
    int64_t local = SecondsFromMinutes1601(localMidnight);
    if (item.allDay)
        return AsDate(local);
    return Local(local + int64_t(pattern.startOffset) * SecondsPerMinute);
}

// An exception's minutes already include its time of day, so the start offset must not be added
// again.
CalendarTime RecurrenceBuilder::ExceptionTime(uint32_t localMinutes) const
{
    int64_t local = SecondsFromMinutes1601(localMinutes);
    if (item.allDay)
        return AsDate(local);
    return Local(local);
}

// The last instance; a rule of local times ends at a moment in UTC, the
// latest the last instance's local time can name.
CalendarTime RecurrenceBuilder::Until() const
{
    CalendarTime last = Instance(pattern.endDate);
    // Local times arise only when the item has a zone, so `zone` can be read here. Dates and UTC
    // times already are what the rule needs.
    if (last.local)
        return AsUtc(item.zone->rules.LatestUtcOf(last.seconds));
    return last;
}

CalendarRecurrence RecurrenceBuilder::Build() const
{
    CalendarRecurrence recurrence;
    recurrence.pattern = pattern;
    // Only the month of the first day is kept; the year and day are filled in because
    // CivilFromDays gives all three.
    int64_t year;
    unsigned day;
    CivilFromDays(
        FloorDiv(SecondsFromMinutes1601(pattern.startDate), SecondsPerDay), year, recurrence.month, day);
    if (pattern.end == RecurrenceEnd::Date)
        recurrence.until = Until();
    // Goes through Instance, as the rule's own times do, because an exclusion takes effect only if
    // it equals the start it removes.
    for (uint32_t date : DeletedOnlyDates(pattern))
        recurrence.excluded.push_back(Instance(date));
    for (const RecurrenceException& exception : pattern.exceptions) {
        CalendarOverride changed;
        // An override must name the instance by the start the rule gives it, not by its new one.
        // The time of day is cut off and Instance adds the series' own: 14940 % 1440 is 540, which
        // leaves 14400, and a start offset of 540 leads back to 14940.
        changed.recurrenceId
            = Instance(uint32_t(exception.originalStart - exception.originalStart % MinutesPerDay));
        changed.start = ExceptionTime(exception.start);
        changed.end = ExceptionTime(exception.end);
        changed.summary = exception.subject;
        changed.location = exception.location;
        changed.busyStatus = exception.busyStatus;
        recurrence.overrides.push_back(changed);
    }
    return recurrence;
}

// The zone a series' local times are read in: the stream's, else the one
// offset between the pattern's first local start and the event's start in
// UTC; none when the two agree (the series is in UTC) or are further apart
// than any zone is from UTC (they disagree).
std::optional<CalendarZone> ZoneOfSeries(
    const Found& found, const RecurrencePattern& pattern, const std::optional<CalendarTime>& start)
{
    std::optional<CalendarZone> zone = SeriesZone(
        { found.timeZone, found.seriesZoneDefinition, found.startZoneDefinition, found.timeZoneDescription });
    // An offset can be worked out only from both a UTC start and the pattern's local time; without
    // them the series stays without a zone.
    if (zone || !start || !pattern.hasTimes)
        return zone;
    int64_t firstLocal
        = SecondsFromMinutes1601(pattern.startDate) + int64_t(pattern.startOffset) * SecondsPerMinute;
    // Local minus UTC: a first start of 09:00 local against 07:00 UTC gives 7200 seconds, a fixed
    // zone of 120 minutes. A difference of 15 hours is refused.
    int64_t offset = firstLocal - start->seconds;
    if (offset == 0 || offset > MaxZoneOffset || offset < -MaxZoneOffset)
        return std::nullopt;
    return FixedOffsetZone(int32_t(FloorDiv(offset, SecondsPerMinute)));
}

// A series in a zone starts and ends on the zone's clock: as the pattern
// places its first instance, else at the local times of the event's own.
// A start offset past the day it counts from is no time of day: the
// event's own times are taken instead.
void LocalTimes(const RecurrencePattern& pattern, CalendarItem& item)
{
    // The caller must have set `item.zone`; Recurrence does so just before the call.
    const WindowsTimeZone& rules = item.zone->rules;
    auto local = [](int64_t seconds) { return CalendarTime { seconds, false, true }; };
    if (pattern.hasTimes && pattern.startOffset < MinutesPerDay) {
        int64_t firstDay = SecondsFromMinutes1601(pattern.startDate);
        item.start = local(firstDay + int64_t(pattern.startOffset) * SecondsPerMinute);
        // An end offset may run past 1440: a start of 1380 and an end of 1500 is 23:00 to 01:00
        // the next day.
        uint32_t endOffset = std::max(pattern.endOffset, pattern.startOffset); // never before the start
        item.end = local(firstDay + int64_t(endOffset) * SecondsPerMinute);
        return;
    }
    // UTC moments are turned into the zone's clock readings, because everything else in a zoned
    // series is local too.
    item.start = local(rules.UtcToLocal(item.start->seconds));
    if (item.end)
        item.end = local(rules.UtcToLocal(item.end->seconds));
}

void Times(const Found& found, const std::optional<WindowsTimeZone>& zone, CalendarItem& item)
{
    // The named appointment property comes first, then the plain property, then the older
    // attribute. Start and end are picked separately, so they may come from different sources.
    std::optional<int64_t> start = FirstOf({ found.startWhole, found.startDate, found.attributeStart });
    std::optional<int64_t> end = FirstOf({ found.endWhole, found.endDate, found.attributeEnd });
    // Without the flag the event is a timed one, even if it runs from midnight to midnight.
    item.allDay = found.allDay.value_or(false);
    if (item.allDay) {
        if (start)
            item.start = LocalDateOf(*start, zone);
        if (end)
            item.end = LocalDateOf(*end, zone);
    } else {
        if (start)
            item.start = AsUtc(*start);
        if (end)
            item.end = AsUtc(*end);
    }
    // When it was sent is preferred to when it was last changed. With neither, the clock fills in,
    // so two conversions of the same stream then differ in their stamp.
    item.stamp = FirstOf({ found.submitTime, found.attributeSent, found.modified, found.attributeModified });
    if (!item.stamp)
        item.stamp = int64_t(std::time(nullptr)); // the object is made now
}

// Adds the series to an item whose times are already set. Whatever cannot be read or written
// becomes a warning, and the item stays a single event with the times it had.
void Recurrence(const Found& found, uint32_t codePage, CalendarItem& item)
{
    if (!found.hasRecurrence)
        return;
    RecurrencePattern pattern;
    const uint8_t* blob = reinterpret_cast<const uint8_t*>(found.recurrence.data());
    if (!ReadRecurrencePattern(blob, found.recurrence.size(), codePage, pattern)) {
        item.warnings.push_back("the recurrence pattern cannot be read; the event is written without it");
        return;
    }
    // This pattern was read but uses something that cannot be written; `unsupported` names it for
    // the warning.
    if (!pattern.supported) {
        item.warnings.push_back(pattern.unsupported + " is not written; the event is written without it");
        return;
    }
    // The series' first day is the pattern's own; an all-day series needs
    // no zone, a timed one is written on its zone's clock when it has one.
    if (item.allDay) {
        // The event's own start may be that of another instance, so the pattern's first day
        // replaces it.
        item.start = AsDate(SecondsFromMinutes1601(pattern.startDate));
    } else {
        std::optional<CalendarZone> zone = ZoneOfSeries(found, pattern, item.start);
        // A zone is used only if there is a time to place in it. Without a zone an event with a
        // start keeps its UTC times, and its instances follow in UTC.
        if (zone && (item.start || pattern.hasTimes)) {
            item.zone = zone;
            LocalTimes(pattern, item);
        } else if (!item.start) {
            item.warnings.push_back(
                "a recurrence without a start is not written; the event is written without it");
            return;
        }
    }
    // Comes last because the builder reads the zone set above.
    item.recurrence = RecurrenceBuilder(pattern, item).Build();
}

// Message-level attributes and properties of the item's own (the summary's
// come through the message reader).
constexpr uint16_t ItemAttributes[]
    = { TagDateStart, TagDateEnd, TagDateSent, TagDateModified, TagRecipientTable };
// Kept raw in `taken` for CalendarPass::Property, which has a case for each.
constexpr uint16_t ItemProperties[] = { PropSensitivity, PropClientSubmitTime, PropSentRepresentingName,
    PropStartDate, PropEndDate, PropSentRepresentingAddrType, PropSentRepresentingEmail,
    PropLastModificationTime, PropSentRepresentingSmtpAddress };

template <std::size_t N> bool IsOneOf(uint16_t value, const uint16_t (&known)[N])
{
    for (uint16_t one : known) {
        if (value == one)
            return true;
    }
    return false;
}

// Decides what goes into `taken`. Multi-valued properties are refused because CalendarPass::Read
// would pass over them. Of the two named sets everything is kept, and NamedProperty later picks
// the numbers it knows.
bool IsItemProperty(const MapiPropertyHead& head)
{
    if (head.multiValued)
        return false;
    if (head.named)
        return std::memcmp(head.guid, AppointmentSet, MapiGuidSize) == 0
            || std::memcmp(head.guid, MeetingSet, MapiGuidSize) == 0;
    return IsOneOf(head.id, ItemProperties);
}

// The item from the message and what its own attributes and properties gave.
void BuildItem(const TnefMessage& message, const ClassForm& form, const Found& found, CalendarItem& item)
{
    // Without a code page of its own the message's 8-bit text is read with the default one.
    uint32_t codePage = message.codePage.value_or(DefaultCodePage);
    item.method = form.method;

    std::optional<WindowsTimeZone> zone;
    // This zone serves only to find the dates of all-day events; ZoneOfSeries looks up a series'
    // zone for itself. A structure shorter than 48 bytes is ignored, and the nearest midnight
    // decides.
    if (found.timeZone.size() >= TimeZoneStructSize)
        zone = WindowsTimeZone::FromStruct(reinterpret_cast<const uint8_t*>(found.timeZone.data()));

    // The clean id already stands for the whole series. The full id gets its date zeroed instead,
    // so an instance and its series share one UID whichever property they carry.
    if (found.hasCleanGlobalObjectId && !found.cleanGlobalObjectId.empty())
        item.uid = UidFromGlobalObjectId(found.cleanGlobalObjectId, true);
    else if (found.hasGlobalObjectId && !found.globalObjectId.empty())
        item.uid = UidFromGlobalObjectId(found.globalObjectId, false);
    item.sequence = found.sequence;
    Times(found, zone, item);
    item.summary = message.subject;
    // The appointment's location wins whenever it was given, even empty; an empty one is then
    // dropped, not replaced by the meeting's.
    item.location = found.location ? found.location : found.where;
    if (item.location && item.location->empty())
        item.location.reset();
    std::string body;
    if (GetMessageBody(message, MessageBody::Text, body) && !body.empty())
        item.description = body;
    People(found, message, form.participation, item);
    // A request takes the intended status when there is one; the other methods use the plain
    // status even if both came.
    item.busyStatus = item.method == CalendarMethod::Request && found.intendedBusyStatus
        ? found.intendedBusyStatus
        : found.busyStatus;
    // Either the class or the flag is enough: state flags of 5 contain the bit 4 and mark the item
    // cancelled.
    item.cancelled
        = item.method == CalendarMethod::Cancel || (found.stateFlags && (*found.stateFlags & StateCanceled));
    item.sensitivity = found.sensitivity;
    // Must follow Times, whose start it needs and may replace, and precede the UID made from the
    // contents.
    Recurrence(found, codePage, item);
    // Made last, because it is built from the final start and end, the summary, the location and
    // the organizer.
    if (!item.uid)
        item.uid = UidFromContents(item);
}

} // namespace

bool IsCalendarClass(const std::string& messageClass) { return FindClassForm(messageClass) != nullptr; }

// The body is accepted only on request, so a caller that does not need it can have it skipped.
bool IsCalendarAttribute(uint16_t tag, bool withBody)
{
    for (uint16_t known : CalendarAttributes) {
        if (tag == known)
            return true;
    }
    return withBody && tag == TagBody;
}

// The two sets are matched by GUID alone, whatever the number. A body may come as plain text or
// compressed RTF, and both depend on `withBody`.
bool IsCalendarProperty(const MapiPropertyHead& head, bool withBody)
{
    if (head.named)
        return std::memcmp(head.guid, AppointmentSet, MapiGuidSize) == 0
            || std::memcmp(head.guid, MeetingSet, MapiGuidSize) == 0;
    for (uint16_t known : CalendarProperties) {
        if (head.id == known)
            return true;
    }
    return withBody && (head.id == PropBody || head.id == PropRtfCompressed);
}

CalendarItemReader::CalendarItemReader(CalendarBodies heldBodies)
    : bodies(heldBodies)
{
}

// Judges the stream by its message class as soon as one is seen. Once the class is found not to be
// a calendar's, what was gathered is cleared and the verdict stands; a calendar verdict is judged
// again if another class name follows.
void CalendarItemReader::LearnClass(const std::string& messageClass)
{
    if (bodies != CalendarBodies::OnceKnown || kind == Kind::Other)
        return;
    // The stored name may carry a terminating NUL, which would spoil the comparison, so the text
    // is cut there.
    kind = IsCalendarClass(messageClass.substr(0, messageClass.find('\0'))) ? Kind::Calendar : Kind::Other;
    if (kind == Kind::Other) {
        message.Clear();
        taken.Clear();
        anything = false;
    }
}

TnefAttributeUse CalendarItemReader::Use(uint16_t tag, uint32_t length)
{
    // Reset first, so that a skipped attribute does not inherit the targets of the one before it.
    toMessage = toItem = false;
    if (Dropped() || !IsCalendarAttribute(tag, WithBody()))
        return TnefAttributeUse::Skip;
    // The property list as a whole is marked for both; Wants then sets the targets anew for each
    // property in it.
    if (tag == TagMessageProperties) {
        toMessage = toItem = true;
        return TnefAttributeUse::Properties;
    }
    // `taken` stores an attribute as one piece, so one of the item's own is asked for whole even
    // if the message reader would skip it or take it another way.
    toItem = IsOneOf(tag, ItemAttributes);
    const TnefAttributeUse use = message.Use(tag, length);
    toMessage = use != TnefAttributeUse::Skip;
    return toItem ? TnefAttributeUse::Whole : use;
}

void CalendarItemReader::Attribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    // The class is judged before the data is passed on, so the class attribute of a dropped stream
    // is not stored either. Null data reads as an empty name.
    if (tag == TagMessageClass) {
        const char* text = reinterpret_cast<const char*>(data);
        LearnClass(std::string(text ? text : "", text ? length : 0));
        if (Dropped())
            return;
    }
    if (toMessage)
        message.Attribute(tag, data, length);
    if (toItem)
        taken.AddAttribute(tag, data, length);
}

void CalendarItemReader::AttributeEnd(bool complete, bool attributeChecksumOk)
{
    if (Dropped())
        return;
    message.AttributeEnd(complete, attributeChecksumOk);
    taken.End(complete);
    // Only a whole attribute counts as something found, and one bad checksum keeps `checksumOk`
    // false from then on.
    if (complete) {
        anything = true;
        checksumOk = checksumOk && attributeChecksumOk;
    }
}

MapiTake CalendarItemReader::Wants(const MapiPropertyHead& head)
{
    toMessage = toItem = false;
    if (Dropped() || !IsCalendarProperty(head, WithBody()))
        return MapiTake::Skip;
    const MapiTake forMessage = message.Wants(head);
    toMessage = forMessage != MapiTake::Skip;
    toItem = IsItemProperty(head);
    // If both want the property, the way the message reader asks for it decides; one for the item
    // alone is taken as its first value.
    return toMessage ? forMessage : toItem ? MapiTake::First : MapiTake::Skip;
}

void CalendarItemReader::Piece(
    const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t length)
{
    // Pieces are for the message reader alone; `taken` gets its values whole, through Property.
    if (toMessage)
        message.Piece(head, bytes, count, offset, length);
}

void CalendarItemReader::Property(const MapiPropertyHead& head, const MapiValue& value)
{
    if (!head.named && head.id == PropMessageClass && value.data) {
        // Class names are ASCII: of UTF-16 text, the low bytes.
        const bool wide = head.type == MapiTypeUnicode;
        std::string messageClass;
        // Steps by 2 for UTF-16, so the bytes of "I", 0, "P", 0, "M", 0 give "IPM".
        for (uint32_t i = 0; i < value.length; i += wide ? 2 : 1)
            messageClass += char(value.data[i]);
        LearnClass(messageClass);
        if (Dropped())
            return;
    }
    if (toMessage)
        message.Property(head, value);
    if (toItem)
        taken.AddProperty(head, value);
}

// Changes nothing in the reader. The item is reset first, so false leaves an empty one: when the
// stream was dropped, gave no whole attribute, or has no accepted class.
bool CalendarItemReader::Make(CalendarItem& item) const
{
    item = CalendarItem {};
    if (Dropped() || !anything)
        return false;
    TnefMessage summary;
    message.Finish(summary);
    const ClassForm* form = summary.messageClass ? FindClassForm(*summary.messageClass) : nullptr;
    if (!form)
        return false;
    Found found;
    // The code page is taken from the finished message, so kept text is decoded correctly even if
    // the code page came after it in the stream.
    CalendarPass(summary.codePage.value_or(DefaultCodePage), found).Read(taken);
    BuildItem(summary, *form, found, item);
    return true;
}

// Reads one item from bytes in memory, with no block to share, so they must stay valid during the
// call. Attachments are not needed: their data is not kept, their checksums are not checked and
// the list is thrown away. The reader's result is not looked at, so Make decides from whatever was
// read, even of a damaged stream.
bool ReadCalendarItem(const uint8_t* bytes, std::size_t size, CalendarItem& item)
{
    CalendarItemReader calendar;
    TnefAttachmentList list;
    auto reader = std::make_unique<TnefReader>();
    reader->SetMessageConsumer(&calendar);
    reader->SetDataKept(false);
    reader->SetAttachmentChecksums(false);
    reader->ReadMemory(nullptr, bytes, size, list);
    return calendar.Make(item);
}

std::vector<TnefRecipient> ReadRecipientTable(const uint8_t* data, uint32_t length, uint32_t codePage)
{
    std::vector<TnefRecipient> recipients;
    // Too short even for the 32-bit row count, so there are no recipients.
    if (length < 4)
        return recipients;
    uint32_t rows = ReadLe32(data);
    MapiHeldList table(data + 4, length - 4);
    // The row count comes from the stream and is only an upper limit; the loop also ends with the
    // bytes, so a huge count over a short table costs nothing.
    for (uint32_t row = 0; row < rows && table.Left() > 0; ++row) {
        // A new object for each row, so that no name or address carries over from the row before.
        RecipientRow recipient(codePage);
        // A row that does not read whole leaves no way to the next.
        if (WalkMapiList(table, recipient) != MapiWalkEnd::Complete)
            break;
        // Rows read before a broken one are kept.
        recipients.push_back(recipient.Make());
    }
    return recipients;
}
