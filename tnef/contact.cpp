/*
 * Turns the properties of a contact or a distribution list into a vCard 4.0. A collector is asked
 * about a property by its head, then given its values one at a time, and Item() settles the
 * choices that need everything read, such as which birthday or list name wins. The resulting plain
 * struct goes to WriteVCard or WriteVCardGroup, which write through one ICalendarLines: Begin
 * first, the content lines next, Finish last. Text is decoded to optional strings while it is read
 * or when Item() runs, and escaped or percent-encoded only when it is written. What a card cannot
 * hold is left out with a warning.
 */
#include "tnef/contact.h"

#include "tnef/calendar_time.h"
#include "tnef/icalendar.h"
#include "tnef/item_properties.h"
#include "tnef/tnef_properties.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using Text = std::optional<std::string>;
using TextOf = Text& (*)(ContactItem&);

// One row ties a property key to the field it fills. The accessor is a plain function pointer,
// which a lambda without captures converts to, so a row can reach a nested field such as
// emails[1].address as easily as a direct one.
struct ContactText {
    ItemPropertyKey key;
    TextOf field;
};

// Where each text of a contact comes from (MS-OXOCNTC's names in the
// comments where the field's name does not say it).
const ContactText ContactTexts[] = {
    { { nullptr, 0x3001 }, [](ContactItem& c) -> Text& { return c.displayName; } },
    { { nullptr, 0x0037 }, [](ContactItem& c) -> Text& { return c.subject; } },
    { { nullptr, 0x3A06 }, [](ContactItem& c) -> Text& { return c.givenName; } },
    { { nullptr, 0x3A44 }, [](ContactItem& c) -> Text& { return c.middleName; } },
    { { nullptr, 0x3A11 }, [](ContactItem& c) -> Text& { return c.surname; } },
    { { nullptr, 0x3A45 }, [](ContactItem& c) -> Text& { return c.prefix; } }, // display name prefix
    { { nullptr, 0x3A05 }, [](ContactItem& c) -> Text& { return c.suffix; } }, // generation
    { { nullptr, 0x3A4F }, [](ContactItem& c) -> Text& { return c.nickname; } },
    { { nullptr, 0x3A16 }, [](ContactItem& c) -> Text& { return c.company; } },
    { { nullptr, 0x3A18 }, [](ContactItem& c) -> Text& { return c.department; } },
    { { nullptr, 0x3A17 }, [](ContactItem& c) -> Text& { return c.title; } },
    { { AddressPropertySet, 0x8083 }, [](ContactItem& c) -> Text& { return c.emails[0].address; } },
    { { AddressPropertySet, 0x8082 }, [](ContactItem& c) -> Text& { return c.emails[0].addressType; } },
    { { AddressPropertySet, 0x8080 }, [](ContactItem& c) -> Text& { return c.emails[0].displayName; } },
    { { AddressPropertySet, 0x8093 }, [](ContactItem& c) -> Text& { return c.emails[1].address; } },
    { { AddressPropertySet, 0x8092 }, [](ContactItem& c) -> Text& { return c.emails[1].addressType; } },
    { { AddressPropertySet, 0x8090 }, [](ContactItem& c) -> Text& { return c.emails[1].displayName; } },
    { { AddressPropertySet, 0x80A3 }, [](ContactItem& c) -> Text& { return c.emails[2].address; } },
    { { AddressPropertySet, 0x80A2 }, [](ContactItem& c) -> Text& { return c.emails[2].addressType; } },
    { { AddressPropertySet, 0x80A0 }, [](ContactItem& c) -> Text& { return c.emails[2].displayName; } },
    { { nullptr, 0x3A08 }, [](ContactItem& c) -> Text& { return c.businessPhone; } },
    { { nullptr, 0x3A09 }, [](ContactItem& c) -> Text& { return c.homePhone; } },
    { { nullptr, 0x3A1C }, [](ContactItem& c) -> Text& { return c.mobilePhone; } },
    { { nullptr, 0x3A24 }, [](ContactItem& c) -> Text& { return c.businessFax; } },
    { { AddressPropertySet, 0x804A }, [](ContactItem& c) -> Text& { return c.business.poBox; } },
    { { AddressPropertySet, 0x8045 }, [](ContactItem& c) -> Text& { return c.business.street; } },
    { { AddressPropertySet, 0x8046 }, [](ContactItem& c) -> Text& { return c.business.city; } },
    { { AddressPropertySet, 0x8047 }, [](ContactItem& c) -> Text& { return c.business.region; } },
    { { AddressPropertySet, 0x8048 }, [](ContactItem& c) -> Text& { return c.business.postalCode; } },
    { { AddressPropertySet, 0x8049 }, [](ContactItem& c) -> Text& { return c.business.country; } },
    { { nullptr, 0x3A5E }, [](ContactItem& c) -> Text& { return c.home.poBox; } },
    { { nullptr, 0x3A5D }, [](ContactItem& c) -> Text& { return c.home.street; } },
    { { nullptr, 0x3A59 }, [](ContactItem& c) -> Text& { return c.home.city; } },
    { { nullptr, 0x3A5C }, [](ContactItem& c) -> Text& { return c.home.region; } },
    { { nullptr, 0x3A5B }, [](ContactItem& c) -> Text& { return c.home.postalCode; } },
    { { nullptr, 0x3A5A }, [](ContactItem& c) -> Text& { return c.home.country; } },
    { { AddressPropertySet, 0x802B }, [](ContactItem& c) -> Text& { return c.webPage; } }, // PidLidHtml
    { { nullptr, 0x1000 }, [](ContactItem& c) -> Text& { return c.note; } },
};

// Birthday and anniversary: a local date (the day as the user typed it) and
// the same day's local midnight in UTC, which is a day off east of UTC.
constexpr ItemPropertyKey BirthdayLocal { AddressPropertySet, 0x80DE };
constexpr ItemPropertyKey AnniversaryLocal { AddressPropertySet, 0x80DF };
constexpr ItemPropertyKey Birthday { nullptr, 0x3A42 };
constexpr ItemPropertyKey Anniversary { nullptr, 0x3A41 };
// KeepsProperty accepts dates by this list while PropertyRead tells them apart by name, so a date
// added here needs a branch there too.
constexpr ItemPropertyKey ContactDates[] = { BirthdayLocal, AnniversaryLocal, Birthday, Anniversary };

// Both KeepsProperty and PropertyRead look texts up here, so a new text needs only a new row in
// the table. The first matching row wins, and null means the property is no text of a contact.
const ContactText* FindContactText(const MapiPropertyHead& head)
{
    for (const ContactText& text : ContactTexts) {
        if (IsItemProperty(head, text.key))
            return &text;
    }
    return nullptr;
}

std::optional<CalendarTime> LocalDate(const std::optional<int64_t>& seconds)
{
    if (!seconds)
        return std::nullopt;
    // Drops the time of day by rounding down, not towards zero, which matters before 1970. One
    // second before the epoch, -1, gives day -1 and so -86400, the start of 31 December 1969;
    // plain division would give day 0, a day late.
    return CalendarTime { FloorDiv(*seconds, SecondsPerDay) * SecondsPerDay, true, false };
}

// Local midnight in UTC lies within half a day of the date's own midnight
// for the zones from UTC-12 to UTC+12.
std::optional<CalendarTime> NearestDate(const std::optional<int64_t>& seconds)
{
    if (!seconds)
        return std::nullopt;
    // Adding half a day before rounding down picks the closest midnight. Midnight at UTC+2 is
    // stored as 22:00 the day before; 12 hours later is 10:00 on the right day. Midnight at UTC-5
    // is stored as 05:00, becomes 17:00 and stays on its day.
    return LocalDate(*seconds + SecondsPerDay / 2);
}

// Distribution list properties.
constexpr ItemPropertyKey ListDisplayName { nullptr, 0x3001 };
constexpr ItemPropertyKey ListSubject { nullptr, 0x0037 };
constexpr ItemPropertyKey ListBody { nullptr, 0x1000 };
constexpr ItemPropertyKey ListName { AddressPropertySet, 0x8053 };
constexpr ItemPropertyKey ListOneOffMembers { AddressPropertySet, 0x8054 };
constexpr ItemPropertyKey ListMembers { AddressPropertySet, 0x8055 };
// The keys KeepsProperty lets through. Each also has its own branch in PropertyRead, so the two
// must change together.
constexpr ItemPropertyKey ListProperties[]
    = { ListDisplayName, ListSubject, ListBody, ListName, ListOneOffMembers, ListMembers };

// A one-off entry: flags (4 bytes), the one-off provider's id, a version
// and flags (2 bytes each), then the display name, the address type and
// the address, each ending in a NUL, UTF-16 when the flags say so.
constexpr uint8_t OneOffProvider[MapiGuidSize]
    = { 0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02 };
constexpr std::size_t EntryFlagsSize = 4;
// With a 16-byte id this is 4 + 16 + 2 = 22, just past the version, and the strings start at 24.
constexpr std::size_t OneOffFlagsAt = EntryFlagsSize + MapiGuidSize + 2;
constexpr std::size_t OneOffStringsAt = OneOffFlagsAt + 2;
constexpr uint16_t OneOffUnicode = 0x8000;
// A wrapped entry: flags, the wrapper's provider id, a type byte whose low
// four bits say what follows (0: a one-off entry).
constexpr uint8_t WrappedProvider[MapiGuidSize]
    = { 0xC0, 0x91, 0xAD, 0xD3, 0x51, 0x9D, 0xCF, 0x11, 0xA4, 0xA9, 0x00, 0xAA, 0x00, 0x47, 0xFA, 0xA4 };
constexpr std::size_t WrappedTypeAt = EntryFlagsSize + MapiGuidSize;
constexpr uint8_t WrappedKindMask = 0x0F;
constexpr uint8_t WrappedOneOff = 0;

// The NUL-ended string at `at`, moving past it; false when it does not end.
bool EntryString(
    const std::string& entry, std::size_t& at, bool unicode, uint32_t codePage, std::string& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.data());
    std::size_t end = at;
    if (unicode) {
        // UTF-16 ends at a pair of zero bytes, so the scan moves two bytes at a time; a single
        // zero is just the high half of a letter such as 41 00. Testing end + 1 keeps a lone last
        // byte from being read as half a pair. For 41 00 42 00 00 00 at offset 24, the end is 28
        // and the next string starts at 30.
        while (end + 1 < entry.size() && (bytes[end] || bytes[end + 1]))
            end += 2;
        // The loop stops at the terminator or at the end of the entry, and only this test tells
        // them apart. On failure neither the position nor the text has been changed.
        if (end + 1 >= entry.size())
            return false;
        NameFromUtf16(bytes + at, end - at, text);
        at = end + 2;
    } else {
        while (end < entry.size() && bytes[end])
            ++end;
        if (end >= entry.size())
            return false;
        NameFromCodePage(bytes + at, end - at, codePage, text);
        at = end + 1;
    }
    return true;
}

// Reads a bare one-off entry, or gives nothing when the entry is too short, has another provider
// or holds a string that does not end. An empty address still gives a member; WriteVCardGroup is
// what leaves that one out.
std::optional<ListMember> OneOffMember(const std::string& entry, uint32_t codePage)
{
    // The size is tested first, as the id comparison and the read of the flags both count on the
    // whole fixed part being there.
    if (entry.size() < OneOffStringsAt
        || std::memcmp(entry.data() + EntryFlagsSize, OneOffProvider, MapiGuidSize) != 0)
        return std::nullopt;
    // The flags are little-endian: bytes 00 80 read as 0x8000 and mean UTF-16, while without that
    // bit the strings are in the code page.
    bool unicode = ReadLe16(reinterpret_cast<const uint8_t*>(entry.data()) + OneOffFlagsAt) & OneOffUnicode;
    std::size_t at = OneOffStringsAt;
    std::string name;
    ListMember member;
    // The order of these calls is the order of the strings in the entry. Each call moves the
    // position to the next string, and the first failure stops the rest.
    if (!EntryString(entry, at, unicode, codePage, name)
        || !EntryString(entry, at, unicode, codePage, member.addressType)
        || !EntryString(entry, at, unicode, codePage, member.address))
        return std::nullopt;
    if (!name.empty())
        member.name = name;
    return member;
}

// Takes a member from the entry it was picked by, which is a one-off entry either wrapped or bare.
// A wrapper around any other kind gives nothing, and Item() then counts the member as unresolved.
std::optional<ListMember> PickedMember(const std::string& entry, uint32_t codePage)
{
    if (entry.size() > WrappedTypeAt
        && std::memcmp(entry.data() + EntryFlagsSize, WrappedProvider, MapiGuidSize) == 0) {
        // Only the low four bits count: a type byte of 0x80 gives 0 and is a one-off entry, 0xB5
        // gives 5 and is not.
        if ((uint8_t(entry[WrappedTypeAt]) & WrappedKindMask) != WrappedOneOff)
            return std::nullopt;
        // Skips the wrapper's 4 + 16 + 1 = 21 bytes; the inner entry begins with flags and a
        // provider id of its own. If nothing follows the type byte, the substring is empty and the
        // size test in OneOffMember rejects it.
        return OneOffMember(entry.substr(WrappedTypeAt + 1), codePage);
    }
    return OneOffMember(entry, codePage);
}

// Writing.

std::string Escaped(const Text& text) { return text ? ICalendarLines::EscapeText(*text) : ""; }

// A property that is present but empty counts as missing, so it writes no line and does not stop a
// fallback to the next choice.
bool Has(const Text& text) { return text && !text->empty(); }

// Bytes a URI keeps as they are; every other byte is percent-encoded. The
// comma and semicolon are encoded too, as vCard readers split text on them.
bool IsUriByte(unsigned char c, const char* alsoKept)
{
    // strchr also finds the NUL that ends its string, so without this test a zero byte would count
    // as kept.
    if (c == 0)
        return false;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::strchr("-._~", c) || std::strchr(alsoKept, c);
}

// Works on the bytes of the text: a space becomes %20, and a letter of two UTF-8 bytes such as C3
// BC becomes %C3%BC. The loop variable is unsigned so that the shift by 4 gives an index from 0 to
// 15 for bytes above 0x7F as well.
std::string UriText(const std::string& text, const char* alsoKept)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri;
    for (unsigned char c : text) {
        if (IsUriByte(c, alsoKept)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 0x0F];
        }
    }
    return uri;
}

// The percent sign is kept here because a web page may be encoded already: %20 stays as it is and
// does not become %2520.
constexpr char UrlKept[] = ":/?#[]@!$&'()*+=%";
// An address is not encoded yet, so a percent sign in it becomes %25. The question mark is encoded
// too, as in a mailto URI it would end the address and start the header fields.
constexpr char MailtoKept[] = "!$&'*+=@";

bool HasScheme(const std::string& text)
{
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '+' || c == '-' || c == '.';
    });
}

// Outlook keeps a web page as typed ("www.example.com"); a URI needs its scheme.
std::string WebPageUri(const std::string& page)
{
    return UriText(HasScheme(page) ? page : "http://" + page, UrlKept);
}

void TextLine(ICalendarLines& out, const char* name, const Text& text)
{
    if (Has(text))
        out.Line(name, ICalendarLines::EscapeText(*text));
}

// FN is required in a vCard, so this tries ever weaker sources: the display name, the subject, the
// joined name parts, the company, then the first email address present. The result is empty only
// when all of them are missing.
std::string FormattedName(const ContactItem& c)
{
    if (Has(c.displayName))
        return *c.displayName;
    if (Has(c.subject))
        return *c.subject;
    std::string name;
    // The parts go in reading order with a space only between those present: "Dr.", "Ann" and
    // "Lee" give "Dr. Ann Lee", with no gap for the missing middle name.
    for (const Text* part : { &c.prefix, &c.givenName, &c.middleName, &c.surname, &c.suffix }) {
        if (Has(*part))
            name += (name.empty() ? "" : " ") + **part;
    }
    if (!name.empty())
        return name;
    if (Has(c.company))
        return *c.company;
    for (const ContactEmail& email : c.emails) {
        if (Has(email.address))
            return *email.address;
    }
    return name;
}

void Names(ICalendarLines& out, const ContactItem& c)
{
    out.Line("FN", ICalendarLines::EscapeText(FormattedName(c)));
    // N has five fixed places: surname, given name, middle name, prefix, suffix. Missing parts
    // keep their semicolons, and each part is escaped on its own so that a semicolon inside a name
    // does not start a new place.
    if (Has(c.surname) || Has(c.givenName) || Has(c.middleName) || Has(c.prefix) || Has(c.suffix))
        out.Line("N",
            Escaped(c.surname) + ";" + Escaped(c.givenName) + ";" + Escaped(c.middleName) + ";"
                + Escaped(c.prefix) + ";" + Escaped(c.suffix));
    TextLine(out, "NICKNAME", c.nickname);
    // The first place is always the company. A department alone is written as ";Sales", which
    // keeps it from being read as the company's name.
    if (Has(c.company) || Has(c.department))
        out.Line("ORG", Escaped(c.company) + (Has(c.department) ? ";" + Escaped(c.department) : ""));
    TextLine(out, "TITLE", c.title);
}

// A missing type is not an Exchange type, so an address without one is still written.
bool IsExchangeType(const Text& type) { return type && (*type == "EX" || *type == "ex"); }

// An Exchange address is a directory name that means nothing outside its organization, so it is
// replaced by a warning.
void Emails(ICalendarLines& out, const ContactItem& c)
{
    bool first = true;
    for (const ContactEmail& email : c.emails) {
        if (!Has(email.address))
            continue;
        if (IsExchangeType(email.addressType)) {
            out.Warn("an Exchange address without an Internet one is left out");
            continue;
        }
        // The preference goes to the first address written, not to the first slot: if the first
        // slot is empty or holds an Exchange address, the second one gets PREF=1.
        std::string parameters = first ? ";PREF=1" : "";
        if (Has(email.displayName))
            parameters += ";X-DISPLAY-NAME=" + ICalendarLines::QuoteParameter(*email.displayName);
        out.Line("EMAIL" + parameters, ICalendarLines::EscapeText(*email.address));
        first = false;
    }
}

void Phones(ICalendarLines& out, const ContactItem& c)
{
    TextLine(out, "TEL;TYPE=work,voice", c.businessPhone);
    TextLine(out, "TEL;TYPE=home,voice", c.homePhone);
    TextLine(out, "TEL;TYPE=cell,voice", c.mobilePhone);
    TextLine(out, "TEL;TYPE=work,fax", c.businessFax);
}

void Address(ICalendarLines& out, const char* type, const PostalAddress& a)
{
    // Without this an empty address would be written as six bare semicolons. One part is enough
    // for the line: a city alone gives ";;;Oslo;;;".
    if (!Has(a.poBox) && !Has(a.street) && !Has(a.city) && !Has(a.region) && !Has(a.postalCode)
        && !Has(a.country))
        return;
    // Post office box; extended address (none); street; locality; region;
    // postal code; country.
    out.Line(std::string("ADR;TYPE=") + type,
        Escaped(a.poBox) + ";;" + Escaped(a.street) + ";" + Escaped(a.city) + ";" + Escaped(a.region) + ";"
            + Escaped(a.postalCode) + ";" + Escaped(a.country));
}

// A date that is missing is passed over silently, while one that cannot be written leaves a
// warning with the line's name.
void DateLine(ICalendarLines& out, const char* name, const std::optional<CalendarTime>& date)
{
    if (!date)
        return;
    if (!IsICalendarWritable(*date)) {
        out.Warn(std::string(name) + " outside the years 1601 to 9999 is left out");
        return;
    }
    out.Line(name, ICalendarTimeText(*date));
}

// The zero test is needed because strchr would match it. The slash is not in the set, so
// CleanMimeType can allow exactly one.
bool IsMimeTypeByte(unsigned char c) { return c != 0 && (std::isalnum(c) || std::strchr("!#$&^_.+-", c)); }

// A type/subtype of token characters, else nothing.
std::string CleanMimeType(const std::string& type)
{
    std::size_t slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == type.size())
        return "";
    // The type goes into the data URI as it is, so one bad byte rejects it whole: "image/png;
    // name=x" fails at the semicolon, and Photo then guesses from the bytes.
    for (std::size_t i = 0; i < type.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(type[i]);
        if (i != slash && !IsMimeTypeByte(c))
            return "";
    }
    std::string lower = type;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

// Compares the first bytes with known signatures. Unknown data gets the general binary type, so
// the data URI has a type in any case.
std::string GuessImageType(const std::string& bytes)
{
    auto starts = [&bytes](const char* magic, std::size_t size) {
        return bytes.size() >= size && bytes.compare(0, size, magic, size) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "image/png";
    if (starts("GIF8", 4))
        return "image/gif";
    if (starts("BM", 2))
        return "image/bmp";
    return "application/octet-stream";
}

std::string Base64(const std::string& bytes)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Every three bytes begun take four characters, so this is the exact length: 4 bytes give (4 +
    // 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits from the top down and cut into four groups of 6
        // bits; bytes missing at the end stay zero and their characters become "=". For "Ma" the
        // groups are 19, 22 and 4, which gives "TWE=".
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        std::size_t left = bytes.size() - i;
        if (left > 1)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (left > 2)
            group |= uint8_t(bytes[i + 2]);
        text += Alphabet[(group >> 18) & 0x3F];
        text += Alphabet[(group >> 12) & 0x3F];
        text += left > 1 ? Alphabet[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? Alphabet[group & 0x3F] : '=';
    }
    return text;
}

// The attachment's own type is used when it is well formed, otherwise the guess. A photo with no
// bytes writes no line.
void Photo(ICalendarLines& out, const std::optional<ContactPhoto>& photo)
{
    if (!photo || photo->bytes.empty())
        return;
    std::string type = CleanMimeType(photo->mimeType);
    if (type.empty())
        type = GuessImageType(photo->bytes);
    out.Line("PHOTO", "data:" + type + ";base64," + Base64(photo->bytes));
}

// Must be the last call on the writer, as it closes the card and takes the result out.
VCardObject Finish(ICalendarLines& out)
{
    out.Line("END", "VCARD");
    return out.TakeObject();
}

void Begin(ICalendarLines& out)
{
    out.Line("BEGIN", "VCARD");
    out.Line("VERSION", "4.0"); // must come straight after BEGIN
    // The version macro has to be a string literal, because it is joined to its neighbours at
    // compile time.
    out.Line("PRODID", "-//Tobrin//Tobrin " TOBRIN_VERSION "//EN");
}

// The type is compared without regard to case. With no type at all, an "@" in the address is
// enough; with another type it is not. An SMTP member may still have an empty address, which the
// caller tests for.
bool IsInternetMember(const ListMember& member)
{
    std::string type = member.addressType;
    std::transform(type.begin(), type.end(), type.begin(),
        [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
    return type == "SMTP" || (type.empty() && member.address.find('@') != std::string::npos);
}

} // namespace

ContactCollector::ContactCollector(uint32_t streamCodePage)
    : codePage(streamCodePage)
{
}

bool ContactCollector::KeepsProperty(const MapiPropertyHead& head) const
{
    if (FindContactText(head))
        return true;
    return std::any_of(std::begin(ContactDates), std::end(ContactDates),
        [&head](const ItemPropertyKey& key) { return IsItemProperty(head, key); });
}

// Texts are looked up in the table and dates are told apart by key; any other property is ignored.
void ContactCollector::PropertyRead(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (const ContactText* text = FindContactText(head)) {
        KeepRead(text->field(contact), ItemText(head, value, length, codePage));
        return;
    }
    if (IsItemProperty(head, BirthdayLocal))
        KeepRead(contact.birthday, LocalDate(ItemTime(head, value, length)));
    else if (IsItemProperty(head, AnniversaryLocal))
        KeepRead(contact.anniversary, LocalDate(ItemTime(head, value, length)));
    else if (IsItemProperty(head, Birthday))
        KeepRead(birthdayUtc, NearestDate(ItemTime(head, value, length)));
    else if (IsItemProperty(head, Anniversary))
        KeepRead(anniversaryUtc, NearestDate(ItemTime(head, value, length)));
}

// Copies the bytes, so the caller's buffer may be reused afterwards. A later photo replaces an
// earlier one.
void ContactCollector::PhotoRead(const std::string& mimeType, const uint8_t* bytes, std::size_t length)
{
    contact.photo = ContactPhoto { mimeType, std::string(reinterpret_cast<const char*>(bytes), length) };
}

// Call this once the properties are read. The local date wins, and the one worked out from UTC
// only fills a gap. The choice is made on a copy, so the collector itself stays as it was.
ContactItem ContactCollector::Item() const
{
    ContactItem item = contact;
    if (!item.birthday)
        item.birthday = birthdayUtc;
    if (!item.anniversary)
        item.anniversary = anniversaryUtc;
    return item;
}

DistributionListCollector::DistributionListCollector(uint32_t streamCodePage)
    : codePage(streamCodePage)
{
}

bool DistributionListCollector::KeepsProperty(const MapiPropertyHead& head) const
{
    return std::any_of(std::begin(ListProperties), std::end(ListProperties),
        [&head](const ItemPropertyKey& key) { return IsItemProperty(head, key); });
}

void DistributionListCollector::PropertyRead(
    const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    // The member branches dereference the result of ItemBinary directly, so they first require a
    // multi-valued binary property. A member list of another type is ignored.
    const bool entries = head.multiValued && head.type == MapiTypeBinary;
    if (IsItemProperty(head, ListDisplayName))
        KeepRead(displayName, ItemText(head, value, length, codePage));
    else if (IsItemProperty(head, ListSubject))
        KeepRead(subject, ItemText(head, value, length, codePage));
    else if (IsItemProperty(head, ListBody))
        KeepRead(note, ItemText(head, value, length, codePage));
    else if (IsItemProperty(head, ListName))
        KeepRead(listName, ItemText(head, value, length, codePage));
    else if (entries && IsItemProperty(head, ListOneOffMembers))
        oneOffEntries.push_back(*ItemBinary(head, value, length));
    else if (entries && IsItemProperty(head, ListMembers))
        memberEntries.push_back(*ItemBinary(head, value, length));
}

DistributionList DistributionListCollector::Item() const
{
    DistributionList list;
    // The first name that is not empty wins: the display name, then the list's own name, then the
    // subject. With none of them the name stays unset.
    for (const Text* name : { &displayName, &listName, &subject }) {
        if (Has(*name)) {
            list.name = *name;
            break;
        }
    }
    list.note = note;
    // Runs to the longer list so that no member is dropped: with 3 one-off entries and 4 picked
    // ones, the fourth comes from its picked entry alone.
    std::size_t count = std::max(oneOffEntries.size(), memberEntries.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<ListMember> member;
        if (i < oneOffEntries.size())
            member = OneOffMember(oneOffEntries[i], codePage);
        // The picked entry is tried only when the one-off entry is absent or cannot be read. When
        // both fail the member is counted, so that the writer can warn about it.
        if (!member && i < memberEntries.size())
            member = PickedMember(memberEntries[i], codePage);
        if (member)
            list.members.push_back(*member);
        else
            ++list.unresolved;
    }
    return list;
}

VCardObject WriteVCard(const ContactItem& contact, uint64_t limit, ICalendarKeep keep)
{
    ICalendarLines out(limit, keep);
    Begin(out);
    Names(out, contact);
    Emails(out, contact);
    Phones(out, contact);
    Address(out, "work", contact.business);
    Address(out, "home", contact.home);
    // The value is a URI, not text, so it is percent-encoded by WebPageUri instead of going
    // through TextLine.
    if (Has(contact.webPage))
        out.Line("URL", WebPageUri(*contact.webPage));
    DateLine(out, "BDAY", contact.birthday);
    DateLine(out, "ANNIVERSARY", contact.anniversary);
    TextLine(out, "NOTE", contact.note);
    Photo(out, contact.photo);
    return Finish(out);
}

VCardObject WriteVCardGroup(const DistributionList& list, uint64_t limit, ICalendarKeep keep)
{
    ICalendarLines out(limit, keep);
    Begin(out);
    // vCard 4.0 allows MEMBER lines only in a card of this kind.
    out.Line("KIND", "group");
    // FN is written even when the list has no name, with an empty value.
    out.Line("FN", Escaped(list.name));
    TextLine(out, "NOTE", list.note);
    for (const ListMember& member : list.members) {
        // Once the limit is passed, making further member lines would be wasted work on a long
        // list.
        if (out.Over())
            break;
        if (IsInternetMember(member) && !member.address.empty())
            out.Line("MEMBER", "mailto:" + UriText(member.address, MailtoKept));
        else
            out.Warn("a member without an Internet address is left out");
    }
    // One warning stands for all unresolved members, while a member with an unusable address gets
    // one of its own in the loop.
    if (list.unresolved)
        out.Warn("a member known only by an address book entry is left out");
    return Finish(out);
}
