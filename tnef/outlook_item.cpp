/*
 * Collects a task, a contact or a distribution list from a message stream, holding nothing for
 * good until the message class is known. For each attribute, Use decides whether it is held whole,
 * streamed as properties or skipped; the callbacks then gather bytes in held and pending, and
 * AttributeEnd applies them only if the attribute ended complete. LearnClass settles the kind once
 * and creates the one collector that Feed hands values to. Because that collector is given the
 * code page when it is created, a code page has to arrive before the class. Once the stream is
 * read, WriteOutlookItem turns the collected item into its output file.
 */
#include "tnef/outlook_item.h"

#include "tnef/calendar_time.h"
#include "tnef/item_kind.h"
#include "tnef/item_properties.h"
#include "tnef/tnef_properties.h"

namespace {

constexpr uint16_t TagMessageClass = 0x8008;
constexpr uint16_t TagBody = 0x800C;
constexpr uint16_t TagDateModified = 0x8020;
constexpr uint16_t TagOemCodepage = 0x9007;
constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropBody = 0x1000;
// A date attribute takes 14 bytes; a code page 4 (or 8, with the second
// one); a class name is short. Nothing larger is held before the class is
// known.
constexpr uint32_t SmallAttributeLimit = 1024;

// The item the class names: a task, a contact or a list; Other for every
// other class.
OutlookItemKind KindOf(const std::string& messageClass)
{
    switch (ItemKindOfClass(messageClass)) {
    case TnefItemKind::Task:
        return OutlookItemKind::Task;
    case TnefItemKind::Contact:
        return OutlookItemKind::Contact;
    case TnefItemKind::List:
        return OutlookItemKind::List;
    case TnefItemKind::Appointment:
    case TnefItemKind::Message:
        break;
    }
    return OutlookItemKind::Other;
}

// Text up to its first NUL.
std::string UpToNul(const uint8_t* data, uint32_t length)
{
    std::string text(reinterpret_cast<const char*>(data), length);
    // Without a NUL, find returns npos and substr keeps the whole text, so both terminated and
    // unterminated values work.
    return text.substr(0, text.find('\0'));
}

} // namespace

uint32_t OutlookItemReader::AttachmentBytesWanted() const
{
    // Stays 0 until the class is known to be a contact, so attachments that come before the class
    // are not asked for.
    return kind == OutlookItemKind::Contact ? MaxContactPhotoBytes : 0;
}

// The photo is the attachment the stream marks as one, else the first one
// named as Outlook names it.
void OutlookItemReader::AttachmentRead(const TnefAttachment& attachment)
{
    // A marked photo ends the search: once photoMarked is set, every later attachment is ignored,
    // marked or not.
    if (!contact || !attachment.IsComplete() || !attachment.Data() || attachment.Size() == 0
        || attachment.Size() > MaxContactPhotoBytes || photoMarked)
        return;
    const bool marked = attachment.IsContactPhoto();
    // An unmarked attachment counts only by its exact name and only while there is no photo; a
    // marked one gets past this test and replaces a photo taken by name.
    if (!marked && (contact->HasPhoto() || std::string(attachment.Name()) != ContactPhotoName))
        return;
    photoMarked = marked;
    contact->PhotoRead(attachment.MimeType(), attachment.Data(), attachment.Size());
    // Assigned, not combined with the earlier value, because a replaced photo no longer has a say
    // in ChecksumOk.
    photoChecksumOk = attachment.ChecksumOk();
}

bool OutlookItemReader::IsItem() const
{
    return kind == OutlookItemKind::Task || kind == OutlookItemKind::Contact || kind == OutlookItemKind::List;
}

void OutlookItemReader::LearnClass(const std::string& messageClass)
{
    // The first class wins. A second one, from the attribute or from the property, must not create
    // another collector beside the first.
    if (kind != OutlookItemKind::Unknown)
        return;
    kind = KindOf(messageClass);
    if (kind == OutlookItemKind::Task)
        task.emplace(codePage);
    else if (kind == OutlookItemKind::Contact)
        contact.emplace(codePage);
    else if (kind == OutlookItemKind::List)
        list.emplace(codePage);
    else
        modified.reset();
}

TnefAttributeUse OutlookItemReader::Use(uint16_t tag, uint32_t length)
{
    // Clears what the previous attribute left, so that Attribute and Wants act only on the choice
    // made here.
    heldTag = 0;
    toProperties = false;
    if (kind == OutlookItemKind::Other)
        return TnefAttributeUse::Skip;
    const bool small = length <= SmallAttributeLimit;
    if ((tag == TagMessageClass || tag == TagOemCodepage || tag == TagDateModified) && small) {
        heldTag = tag;
        return TnefAttributeUse::Whole;
    }
    // The body is held whatever its length, but only after the class has proved to be an item's; a
    // body that comes earlier is skipped.
    if (tag == TagBody && IsItem()) {
        heldTag = tag;
        return TnefAttributeUse::Whole;
    }
    if (tag == TagMessageProperties) {
        toProperties = true;
        return TnefAttributeUse::Properties;
    }
    return TnefAttributeUse::Skip;
}

void OutlookItemReader::Attribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    if (tag == heldTag && data)
        held.assign(reinterpret_cast<const char*>(data), length);
}

void OutlookItemReader::ApplyAttribute()
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(held.data());
    const uint32_t length = uint32_t(held.size());
    switch (heldTag) {
    case TagMessageClass:
        LearnClass(UpToNul(data, length));
        break;
    case TagOemCodepage:
        // A code page counts only before the class, since LearnClass passes it on when it creates
        // the collector. With fewer than 4 bytes the current one stays; of 8 bytes only the first
        // 4 are read.
        if (length >= 4 && kind == OutlookItemKind::Unknown)
            codePage = ReadLe32(data);
        break;
    case TagDateModified:
        // A date that can't be converted leaves an earlier one in place.
        if (std::optional<int64_t> seconds = UnixFromDateAttribute(data, length))
            modified = seconds;
        break;
    case TagBody: {
        // The body attribute is passed on as if it were the 8-bit body property, so the collector
        // needs only one way in. It does not go through Keeps.
        MapiPropertyHead body;
        body.type = MapiTypeString8;
        body.id = PropBody;
        const std::string text = UpToNul(data, length);
        Feed(body, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
        break;
    }
    default:
        break;
    }
}

void OutlookItemReader::AttributeEnd(bool complete, bool attributeChecksumOk)
{
    // An attribute cut short leaves no trace of its held bytes or queued values; both are dropped
    // below.
    if (complete) {
        if (heldTag)
            ApplyAttribute();
        for (const PendingValue& value : pending)
            Feed(value.head, reinterpret_cast<const uint8_t*>(value.bytes.data()),
                uint32_t(value.bytes.size()));
        // Tested after the values are applied, so the attribute that named the class already
        // counts towards the checksum.
        if (IsItem())
            checksumOk = checksumOk && attributeChecksumOk;
    }
    held.clear();
    pending.clear();
    heldTag = 0;
    toProperties = false;
}

bool OutlookItemReader::Keeps(const MapiPropertyHead& head) const
{
    if (task)
        return task->KeepsProperty(head);
    if (contact)
        return contact->KeepsProperty(head);
    return list && list->KeepsProperty(head);
}

MapiTake OutlookItemReader::Wants(const MapiPropertyHead& head)
{
    if (!toProperties)
        return MapiTake::Skip;
    // The class is asked for only while the kind is unknown. The named test keeps out a named
    // property that has the same id.
    if (kind == OutlookItemKind::Unknown && !head.named && head.id == PropMessageClass)
        return MapiTake::First;
    // The answer can change within one property list: values before the class property are
    // skipped, those after it are offered to the new collector.
    return IsItem() && Keeps(head) ? MapiTake::Each : MapiTake::Skip;
}

void OutlookItemReader::Property(const MapiPropertyHead& head, const MapiValue& value)
{
    if (kind != OutlookItemKind::Unknown || head.named || head.id != PropMessageClass || !value.data)
        return;
    // Class names are ASCII: of UTF-16 text, the low bytes.
    const bool wide = head.type == MapiTypeUnicode;
    std::string messageClass;
    // UTF-16 text steps by two bytes: 49 00 50 00 gives "IP". The loop ends at the first zero low
    // byte or at the length, and an odd length reads nothing past the end.
    for (uint32_t i = 0; i < value.length && value.data[i]; i += wide ? 2 : 1)
        messageClass += char(value.data[i]);
    // Applied at once and not queued, because Wants needs the kind for the properties that follow
    // in the same list.
    LearnClass(messageClass);
}

void OutlookItemReader::EachValue(
    const MapiPropertyHead& head, uint32_t, const uint8_t* data, uint32_t length)
{
    // The bytes are copied and wait in pending until AttributeEnd knows whether the attribute is
    // complete.
    if (IsItem())
        pending.push_back({ head, std::string(reinterpret_cast<const char*>(data), length) });
}

void OutlookItemReader::Feed(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    // At most one collector exists, so the order of these tests does not matter; with none, the
    // value is dropped.
    if (task)
        task->PropertyRead(head, value, length);
    else if (contact)
        contact->PropertyRead(head, value, length);
    else if (list)
        list->PropertyRead(head, value, length);
}

TaskItem OutlookItemReader::Task() const
{
    TaskItem item = task ? task->Item() : TaskItem {};
    // The message's date of change takes precedence over the stamp the collector gives; without
    // one, the collector's stays.
    if (modified)
        item.stamp = modified;
    return item;
}

ContactItem OutlookItemReader::Contact() const { return contact ? contact->Item() : ContactItem {}; }

DistributionList OutlookItemReader::List() const { return list ? list->Item() : DistributionList {}; }

std::optional<ICalendarObject> WriteOutlookItem(
    const OutlookItemReader& item, uint64_t limit, ICalendarKeep keep)
{
    switch (item.Kind()) {
    case OutlookItemKind::Task:
        return WriteTaskICalendar(item.Task(), limit, keep);
    case OutlookItemKind::Contact:
        return WriteVCard(item.Contact(), limit, keep);
    case OutlookItemKind::List:
        return WriteVCardGroup(item.List(), limit, keep);
    default:
        return std::nullopt;
    }
}

const char* OutlookItemFileName(OutlookItemKind kind)
{
    switch (kind) {
    case OutlookItemKind::Task:
        return TaskFileName;
    case OutlookItemKind::Contact:
    // A list is written as a vCard group, so it shares the contact's file name.
    case OutlookItemKind::List:
        return ContactFileName;
    default:
        return nullptr;
    }
}
