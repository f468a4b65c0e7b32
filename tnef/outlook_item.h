#pragma once

#include "tnef/calendar.h"
#include "tnef/contact.h"
#include "tnef/task.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Outlook item a message is, when it is a task, a contact or a
// distribution list: collected from the message-level attributes as the
// reader streams them. Until the message's class is known only the code
// page, the class and the date of change are held; once it is another
// class, nothing.

enum class OutlookItemKind { Unknown, Task, Contact, List, Other };

class OutlookItemReader : public TnefMessageConsumer {
public:
    TnefAttributeUse Use(uint16_t tag, uint32_t length) override;
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length) override;
    void AttributeEnd(bool complete, bool checksumOk) override;
    MapiTake Wants(const MapiPropertyHead& head) override;
    void Property(const MapiPropertyHead& head, const MapiValue& value) override;
    void EachValue(
        const MapiPropertyHead& head, uint32_t index, const uint8_t* data, uint32_t length) override;
    // A contact's attachments, held up to a photo's bound, for its photo.
    uint32_t AttachmentBytesWanted() const override;
    void AttachmentRead(const TnefAttachment& attachment) override;

    // After the stream is read: which item the message is (Unknown when it
    // named no class).
    OutlookItemKind Kind() const { return kind; }
    TaskItem Task() const;
    ContactItem Contact() const;
    DistributionList List() const;
    // Whether the attributes the item is made from (its photo's too)
    // matched their checksums.
    bool ChecksumOk() const { return checksumOk && photoChecksumOk; }

private:
    // A value read from a list, counted only once its attribute ends whole.
    struct PendingValue {
        MapiPropertyHead head;
        std::string bytes;
    };
    void LearnClass(const std::string& messageClass);
    bool IsItem() const;
    bool Keeps(const MapiPropertyHead& head) const;
    void Feed(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
    void ApplyAttribute();

    OutlookItemKind kind = OutlookItemKind::Unknown;
    uint32_t codePage = DefaultCodePage;
    std::optional<TaskCollector> task;
    std::optional<ContactCollector> contact;
    std::optional<DistributionListCollector> list;
    std::optional<int64_t> modified; // attDateModified
    uint16_t heldTag = 0; // the attribute at hand, held whole
    std::string held;
    bool toProperties = false;
    std::vector<PendingValue> pending;
    bool checksumOk = true;
    bool photoMarked = false; // the photo taken is the one the stream marks
    bool photoChecksumOk = true;
};

// A contact's photo larger than this is left out of its card: Outlook's are
// small pictures, and the card (base64, a third larger) stays small too.
constexpr uint32_t MaxContactPhotoBytes = 1024 * 1024;
// The name Outlook gives a contact's photo, for streams that do not mark it.
constexpr const char* ContactPhotoName = "ContactPicture.jpg";

// The item as the file written for it: a task's VTODO, a contact's vCard,
// a list's vCard group; nothing for another message. Never more than
// `limit` octets (see ICalendarLimit).
std::optional<ICalendarObject> WriteOutlookItem(
    const OutlookItemReader& item, uint64_t limit, ICalendarKeep keep);
// The name of that file: TaskFileName or ContactFileName; null for another
// message.
const char* OutlookItemFileName(OutlookItemKind kind);
