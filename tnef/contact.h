#pragma once

#include "tnef/calendar.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An Outlook contact (IPM.Contact) or distribution list (IPM.DistList)
// read from its properties and written as a vCard 4.0. The cards' lines
// are made as iCalendar's are (ICalendarLines): UTF-8, escaped, folded at
// 75 octets, CRLF, and never past a limit.

struct ContactEmail {
    std::optional<std::string> address;
    std::optional<std::string> addressType; // "SMTP", or "EX" for an Exchange name
    std::optional<std::string> displayName;
};

struct PostalAddress {
    std::optional<std::string> poBox, street, city, region, postalCode, country;
};

struct ContactPhoto {
    std::string mimeType; // as the attachment gives it; guessed from the bytes when empty
    std::string bytes;
};

struct ContactItem {
    std::optional<std::string> displayName;
    std::optional<std::string> subject; // the message's, for a contact without a display name
    std::optional<std::string> givenName, middleName, surname, prefix, suffix;
    std::optional<std::string> nickname;
    std::optional<std::string> company, department, title;
    std::array<ContactEmail, 3> emails;
    std::optional<std::string> businessPhone, homePhone, mobilePhone, businessFax;
    PostalAddress business, home;
    std::optional<std::string> webPage;
    std::optional<CalendarTime> birthday, anniversary; // dates
    std::optional<std::string> note;
    std::optional<ContactPhoto> photo;
};

struct ListMember {
    std::optional<std::string> name;
    std::string addressType;
    std::string address;
};

struct DistributionList {
    std::optional<std::string> name;
    std::optional<std::string> note;
    std::vector<ListMember> members;
    // Members known only by an entry in an address book or a contact
    // folder, with no address of their own.
    uint32_t unresolved = 0;
};

// Fills a contact from its message's properties, given one value at a time
// (see item_properties.h); 8-bit texts are in `codePage`.
class ContactCollector {
public:
    explicit ContactCollector(uint32_t codePage = DefaultCodePage);

    bool KeepsProperty(const MapiPropertyHead& head) const;
    void PropertyRead(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);
    // The bytes of the attachment Outlook marks as the contact's photo.
    void PhotoRead(const std::string& mimeType, const uint8_t* bytes, std::size_t length);
    bool HasPhoto() const { return contact.photo.has_value(); }

    ContactItem Item() const;

private:
    uint32_t codePage;
    ContactItem contact;
    std::optional<CalendarTime> birthdayUtc, anniversaryUtc;
};

// Fills a distribution list from its message's properties. Its members come
// in two multi-valued lists kept in step: one-off entries (name, address
// type, address) and the entries the members were picked from, which hold
// a one-off entry themselves for a member typed in by hand.
class DistributionListCollector {
public:
    explicit DistributionListCollector(uint32_t codePage = DefaultCodePage);

    bool KeepsProperty(const MapiPropertyHead& head) const;
    void PropertyRead(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);

    DistributionList Item() const;

private:
    uint32_t codePage;
    std::optional<std::string> displayName, listName, subject, note;
    std::vector<std::string> oneOffEntries, memberEntries;
};

using VCardObject = ICalendarObject;

// The contact as one vCard 4.0; never more than `limit` octets (see
// ICalendarLimit).
VCardObject WriteVCard(const ContactItem& contact, uint64_t limit, ICalendarKeep keep);
// The list as a vCard 4.0 group (KIND:group), a MEMBER:mailto: for each
// member with an Internet address.
VCardObject WriteVCardGroup(const DistributionList& list, uint64_t limit, ICalendarKeep keep);

// The name written beside the attachments for a contact.
constexpr const char* ContactFileName = "contact.vcf";
