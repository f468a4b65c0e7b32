// Contacts and distribution lists given their properties as Outlook writes
// them, written as vCards and read back by a real vCard parser (vobject,
// through tests/tnef/vcard_fields.py), property by property.
#include "tnef/contact.h"
#include "tnef/item_properties.h"

#include "tests/support/tnef_writer.h"
#include "tests/tnef/vcard_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The length is given because the bytes hold zeros: built from the bare literal, the string would
// end at the first zero, after three bytes.
const std::string AddressSet
    = std::string("\x04\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

// These are bare ids without a value type. The Add method used with an id settles the type, so
// PropCompany goes in as UTF-16 in one test and as 8-bit text in another.
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropBody = 0x1000;
constexpr uint16_t PropDisplayName = 0x3001;
constexpr uint16_t PropGeneration = 0x3A05;
constexpr uint16_t PropGivenName = 0x3A06;
constexpr uint16_t PropBusinessPhone = 0x3A08;
constexpr uint16_t PropHomePhone = 0x3A09;
constexpr uint16_t PropSurname = 0x3A11;
constexpr uint16_t PropCompany = 0x3A16;
constexpr uint16_t PropTitle = 0x3A17;
constexpr uint16_t PropDepartment = 0x3A18;
constexpr uint16_t PropMobilePhone = 0x3A1C;
constexpr uint16_t PropBusinessFax = 0x3A24;
constexpr uint16_t PropWeddingAnniversary = 0x3A41;
constexpr uint16_t PropBirthday = 0x3A42;
constexpr uint16_t PropMiddleName = 0x3A44;
constexpr uint16_t PropDisplayNamePrefix = 0x3A45;
constexpr uint16_t PropNickname = 0x3A4F;
constexpr uint16_t PropHomeCity = 0x3A59;
constexpr uint16_t PropHomeCountry = 0x3A5A;
constexpr uint16_t PropHomePostalCode = 0x3A5B;
constexpr uint16_t PropHomeRegion = 0x3A5C;
constexpr uint16_t PropHomeStreet = 0x3A5D;
constexpr uint16_t PropHomePoBox = 0x3A5E;

// The version joins in as a neighbouring string literal at compile time, so the expected cards
// follow the version of the build and need no edit when it changes.
const std::string ProdId = "PRODID:-//Tobrin//Tobrin " TOBRIN_VERSION "//EN";

// Works for both collectors, as all it asks of them is KeepsProperty and PropertyRead. The value
// pointers reach into the local bytes, which are gone once this returns, so a collector read
// through Item() afterwards cannot still depend on them.
template <class Collector> void Feed(Collector& collector, const TnefPropertyBlock& block)
{
    std::string bytes = block.Bytes();
    ForEachItemPropertyValue(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
        [&collector](const MapiPropertyHead& head, const uint8_t* value, uint32_t length) {
            // The collector is asked by the head alone first, and gets the value only of a
            // property it wants. Calling PropertyRead without asking would test a path with other
            // preconditions.
            if (collector.KeepsProperty(head))
                collector.PropertyRead(head, value, length);
        });
}

// The code page matters for 8-bit texts only; UTF-16 properties read the same under any. A contact
// with a photo cannot come through here, as PhotoRead has to be called on the collector before
// Item().
ContactItem CollectContact(const TnefPropertyBlock& block, uint32_t codePage = 1252)
{
    ContactCollector collector(codePage);
    Feed(collector, block);
    return collector.Item();
}

DistributionList CollectList(const TnefPropertyBlock& block, uint32_t codePage = 1252)
{
    DistributionListCollector collector(codePage);
    Feed(collector, block);
    return collector.Item();
}

// Uses EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
// compile in a function returning a string. A card over its limit has an empty text, so the
// failure noted here explains the parse failure that follows.
std::string Card(const VCardObject& object)
{
    EXPECT_FALSE(object.overLimit);
    return object.text;
}

// A contact as Outlook puts it into its message's property list: the
// texts as UTF-16, the address set's named properties under the ids the
// store gave them, the birthday both as the local date and as local
// midnight in UTC (in New Zealand's summer, thirteen hours east of it),
// the anniversary only in UTC (two hours east).
TnefPropertyBlock EveryFieldContact()
{
    // Each named property takes an id, counted up from 0x8010 here, and its number in the set.
    // Only the number identifies it: 0x8083 comes under id 0x8018 here but under 0x8001 in other
    // tests, so a collector that went by the id would fail one of them.
    TnefPropertyBlock block;
    block.AddString8(PropMessageClass, "IPM.Contact")
        .AddUnicode(PropSubject, u"Smith-Jones, Ann")
        .AddUnicode(PropBody, u"Met at the conference.\r\nLikes tea.")
        .AddUnicode(PropDisplayName, u"Ann Smith-Jones")
        .AddUnicode(PropGeneration, u"Jr.")
        .AddUnicode(PropGivenName, u"Ann")
        .AddUnicode(PropBusinessPhone, u"+1 555 0100")
        .AddUnicode(PropHomePhone, u"+1 555 0101")
        .AddUnicode(PropSurname, u"Smith-Jones")
        .AddUnicode(PropCompany, u"Acme, Inc.")
        .AddUnicode(PropTitle, u"Chief Engineer")
        .AddUnicode(PropDepartment, u"R&D")
        .AddUnicode(PropMobilePhone, u"+1 555 0102")
        .AddUnicode(PropBusinessFax, u"+1 555 0103")
        .AddSystime(PropWeddingAnniversary, FileTimeOf(2005, 6, 10, 22, 0, 0))
        .AddSystime(PropBirthday, FileTimeOf(1980, 12, 16, 11, 0, 0))
        .AddUnicode(PropMiddleName, u"Maria")
        .AddUnicode(PropDisplayNamePrefix, u"Dr.")
        .AddUnicode(PropNickname, u"Annie")
        .AddUnicode(PropHomeCity, u"Shelbyville")
        .AddUnicode(PropHomeCountry, u"USA")
        .AddUnicode(PropHomePostalCode, u"62565")
        .AddUnicode(PropHomeRegion, u"IL")
        .AddUnicode(PropHomeStreet, u"12 Elm Road")
        .AddUnicode(PropHomePoBox, u"PO Box 12")
        .AddNamedUnicodeIn(AddressSet, 0x8010, 0x802B, u"www.acme.example/ann")
        .AddNamedUnicodeIn(AddressSet, 0x8011, 0x8045, u"1 Main Street\r\nSuite 200")
        .AddNamedUnicodeIn(AddressSet, 0x8012, 0x8046, u"Springfield")
        .AddNamedUnicodeIn(AddressSet, 0x8013, 0x8047, u"IL")
        .AddNamedUnicodeIn(AddressSet, 0x8014, 0x8048, u"62701")
        .AddNamedUnicodeIn(AddressSet, 0x8015, 0x8049, u"United States")
        .AddNamedUnicodeIn(AddressSet, 0x8016, 0x8080, u"Ann Smith-Jones (ann@example.com)")
        .AddNamedUnicodeIn(AddressSet, 0x8017, 0x8082, u"SMTP")
        .AddNamedUnicodeIn(AddressSet, 0x8018, 0x8083, u"ann@example.com")
        .AddNamedUnicodeIn(AddressSet, 0x8019, 0x8090, u"Ann (home)")
        .AddNamedUnicodeIn(AddressSet, 0x801A, 0x8092, u"SMTP")
        .AddNamedUnicodeIn(AddressSet, 0x801B, 0x8093, u"ann.home@example.org")
        .AddNamedUnicodeIn(AddressSet, 0x801C, 0x80A0, u"Ann Smith-Jones (Exchange)")
        .AddNamedUnicodeIn(AddressSet, 0x801D, 0x80A2, u"EX")
        .AddNamedUnicodeIn(AddressSet, 0x801E, 0x80A3, u"/o=Acme/ou=Exchange/cn=Recipients/cn=ann")
        .AddNamedSystimeIn(AddressSet, 0x801F, 0x80DE, FileTimeOf(1980, 12, 17, 0, 0, 0));
    return block;
}

// The first bytes of a JPEG file, which Outlook's contact photo is.
const std::string JpegBytes
    = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);

TEST(ContactCard, OutlookContactCarriesEveryField)
{
    // Fed by hand rather than through CollectContact, because the photo arrives by a call of its
    // own, between the properties and Item().
    ContactCollector collector;
    Feed(collector, EveryFieldContact());
    collector.PhotoRead("image/jpeg", reinterpret_cast<const uint8_t*>(JpegBytes.data()), JpegBytes.size());
    VCardObject object = WriteVCard(collector.Item(), ICalendarNoLimit, ICalendarKeep::Text);
    // Tabs part the components of a structured value, and \\n stands for a line break inside one.
    // An empty component keeps its tab: the work address starts with two, for no post office box
    // and no extended address, while the home address has its box before the first. The
    // anniversary, 22:00 UTC on 10 June, lies two hours from the midnight that starts 11 June and
    // 22 from the one before, hence 20050611.
    const std::vector<std::string> expected = {
        "VERSION:4.0",
        ProdId,
        "FN:Ann Smith-Jones",
        "N:Smith-Jones\tAnn\tMaria\tDr.\tJr.",
        "NICKNAME:Annie",
        "ORG:Acme, Inc.\tR&D",
        "TITLE:Chief Engineer",
        "EMAIL;PREF=1;X-DISPLAY-NAME=Ann Smith-Jones (ann@example.com):ann@example.com",
        "EMAIL;X-DISPLAY-NAME=Ann (home):ann.home@example.org",
        "TEL;TYPE=work,voice:+1 555 0100",
        "TEL;TYPE=home,voice:+1 555 0101",
        "TEL;TYPE=cell,voice:+1 555 0102",
        "TEL;TYPE=work,fax:+1 555 0103",
        "ADR;TYPE=work:\t\t1 Main Street\\nSuite 200\tSpringfield\tIL\t62701\tUnited States",
        "ADR;TYPE=home:PO Box 12\t\t12 Elm Road\tShelbyville\tIL\t62565\tUSA",
        "URL:http://www.acme.example/ann",
        "BDAY:19801217", // the local date: UTC's is the day before
        "ANNIVERSARY:20050611", // only in UTC: its nearest midnight
        "NOTE:Met at the conference.\\nLikes tea.",
        "PHOTO:data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2Q==",
    };
    // Comparing whole vectors checks the order as well, and fails on a line too many, such as a
    // third EMAIL for the Exchange address.
    EXPECT_EQ(ParsedCard(Card(object)), expected);
    // The third address has type EX and a directory path for an address, so no EMAIL line can
    // carry it, and this warning is the only trace it leaves.
    EXPECT_EQ(object.warnings,
        std::vector<std::string> { "an Exchange address without an Internet one is left out" });
}

TEST(ContactCard, HostileTextsStayInTheirFields)
{
    // 150 pairs of six octets make 900 octets of UTF-8, far past the 75 at which vCard lines are
    // folded, so the folding has to cope with characters of two and of four octets. In UTF-16 the
    // second character of each pair is a surrogate pair.
    std::u16string longName;
    std::string expectedName;
    for (int i = 0; i < 150; ++i) {
        longName += u"\u0416\U0001F600"; // two and four octets in UTF-8
        expectedName += "\u0416\U0001F600";
    }
    // Each value holds something that could end its field early or spill into the next:
    // separators, line breaks, quotes, backslashes or control characters. The company is 8-bit
    // text that reads properly only under code page 1251.
    TnefPropertyBlock block;
    block.AddUnicode(PropDisplayName, longName + u"\u0001\u007F\u001B[2J a,b;c\\d")
        .AddUnicode(PropSurname, u"O'Brien; Jr, III")
        .AddUnicode(PropGivenName, u"Ann\r\nMarie")
        .AddString8(PropCompany, "\xCE\xCE\xCE \xAB\xD0\xEE\xEC\xE0\xF8\xEA\xE0\xBB") // in Windows-1251
        .AddUnicode(PropBusinessPhone, u"+1\u0007 555")
        .AddUnicode(PropBody, std::u16string(400, u'\u65E5') + u"\n;,\\")
        .AddNamedUnicodeIn(AddressSet, 0x8001, 0x8083, u"odd,one;@example.com")
        .AddNamedUnicodeIn(AddressSet, 0x8002, 0x8080, u"\"Quoted\" \u00E9\r\n")
        .AddNamedUnicodeIn(AddressSet, 0x8003, 0x802B, u"https://example.com/a b,c;d\u00E9");
    // 400 characters of three octets each, 1200 in all, so the note runs over many folded lines
    // too.
    std::string expectedNote;
    for (int i = 0; i < 400; ++i)
        expectedNote += "\u65E5";
    VCardObject object = WriteVCard(CollectContact(block, 1251), ICalendarNoLimit, ICalendarKeep::Text);
    // Control characters vanish, so ESC [2J leaves a harmless-looking [2J and the bell drops out
    // of the phone number. A CR LF inside a name becomes one line break. The display name loses
    // its double quotes, which a vCard parameter value cannot hold, and its trailing line break.
    // In the URL the space, comma and semicolon are percent-encoded, and é becomes its two UTF-8
    // octets, %C3%A9.
    const std::vector<std::string> expected = {
        "VERSION:4.0",
        ProdId,
        "FN:" + expectedName + "[2J a,b;c\\\\d",
        "N:O'Brien; Jr, III\tAnn\\nMarie\t\t\t",
        "ORG:ООО «Ромашка»",
        "EMAIL;PREF=1;X-DISPLAY-NAME=Quoted \u00E9:odd,one;@example.com",
        "TEL;TYPE=work,voice:+1 555",
        "URL:https://example.com/a%20b%2Cc%3Bd%C3%A9",
        "NOTE:" + expectedNote + "\\n;,\\\\",
    };
    EXPECT_EQ(ParsedCard(Card(object)), expected);
}

// Without a display name, the FN line that vCard requires is made from the subject, the parts of
// the name, the company or the e-mail address.
TEST(ContactCard, FormattedNameFallsBackOnWhatTheContactHas)
{
    struct Case {
        TnefPropertyBlock block;
        const char* formattedName;
    };
    // The first case has a surname beside the subject, so it also shows the subject winning over
    // the name parts: "Smith, Ann" and not "Smith". In the second the parts are joined in the
    // order prefix, given name, surname.
    Case cases[] = {
        { TnefPropertyBlock().AddUnicode(PropSubject, u"Smith, Ann").AddUnicode(PropSurname, u"Smith"),
            "Smith, Ann" },
        { TnefPropertyBlock()
                .AddUnicode(PropDisplayNamePrefix, u"Dr.")
                .AddUnicode(PropGivenName, u"Ann")
                .AddUnicode(PropSurname, u"Smith"),
            "Dr. Ann Smith" },
        { TnefPropertyBlock().AddUnicode(PropCompany, u"Acme"), "Acme" },
        { TnefPropertyBlock().AddNamedUnicodeIn(AddressSet, 0x8001, 0x8083, u"a@example.com"),
            "a@example.com" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formattedName);
        std::vector<std::string> lines
            = ParsedCard(Card(WriteVCard(CollectContact(c.block), ICalendarNoLimit, ICalendarKeep::Text)));
        // FN is the third line, after VERSION and PRODID. The ASSERT ends the test before lines[2]
        // could read past the end of a shorter result.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string("FN:") + c.formattedName);
    }
}

TEST(ContactCard, CardIsCountedWithoutItsTextAndStopsAtItsLimit)
{
    ContactCollector collector;
    Feed(collector, EveryFieldContact());
    // The JPEG start is needed for the type to be recognised, as PhotoRead gets an empty one. The
    // 100,022 bytes become 133,364 characters of base64, which outweigh all the other lines
    // together, so a limit of half the card's size falls within the photo.
    std::string photo = JpegBytes + std::string(100000, '\x5A');
    collector.PhotoRead("", reinterpret_cast<const uint8_t*>(photo.data()), photo.size());
    ContactItem contact = collector.Item();
    VCardObject whole = WriteVCard(contact, ICalendarNoLimit, ICalendarKeep::Text);
    EXPECT_NE(whole.text.find("PHOTO:data:image/jpeg;base64,"), std::string::npos); // guessed from the bytes
    // Counting has to give exactly the length that writing gives, folds and escapes included, so
    // that a size announced beforehand matches the text written later.
    VCardObject counted = WriteVCard(contact, ICalendarNoLimit, ICalendarKeep::SizeOnly);
    EXPECT_EQ(counted.size, whole.text.size());
    EXPECT_TRUE(counted.text.empty());
    // Past its limit the card is given up whole: size stays within the limit, but text is empty
    // rather than a card broken off in the middle.
    VCardObject cut = WriteVCard(contact, whole.size / 2, ICalendarKeep::Text);
    EXPECT_TRUE(cut.overLimit);
    EXPECT_LE(cut.size, whole.size / 2);
    EXPECT_TRUE(cut.text.empty());
}

// Entries of a list's members as Outlook writes them.
const std::string OneOffProvider
    = std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
const std::string WrappedProvider
    = std::string("\xC0\x91\xAD\xD3\x51\x9D\xCF\x11\xA4\xA9\x00\xAA\x00\x47\xFA\xA4", 16);
// OneOff writes this value ahead of UTF-16 strings and OneOff8 the next one ahead of 8-bit
// strings. Value and string width have to match, or the entry's strings are misread.
constexpr uint16_t OneOffUnicodeNoRichText = 0x9001;
constexpr uint16_t OneOffNoRichText = 0x0001;
// One of these bytes stands between the wrapping provider id and the inner entry, and tells which
// kind of entry follows.
constexpr char WrappedOneOff = '\x00';
constexpr char WrappedContact = '\xC3'; // a contact's first e-mail address
constexpr char WrappedDirectoryUser = '\xB5';

// Ends the text with a zero unit of two bytes, so "Bob" takes eight bytes.
std::string Utf16z(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text)
        bytes += Le16(uint16_t(unit));
    return bytes + Le16(0);
}

// The strings start at byte 24, after 4 + 16 + 2 + 2 bytes, and follow each other with nothing but
// their terminators between them, so a reader has to find each end to reach the next.
std::string OneOff(const std::u16string& name, const std::u16string& type, const std::u16string& address)
{
    return Le32(0) + OneOffProvider + Le16(0) + Le16(OneOffUnicodeNoRichText) + Utf16z(name) + Utf16z(type)
        + Utf16z(address);
}

// The same layout with one byte to a character. The zeros are added as characters, since appending
// an empty C string would add nothing.
std::string OneOff8(const std::string& name, const std::string& type, const std::string& address)
{
    return Le32(0) + OneOffProvider + Le16(0) + Le16(OneOffNoRichText) + name + '\0' + type + '\0' + address
        + '\0';
}

std::string Wrapped(char type, const std::string& entry) { return Le32(0) + WrappedProvider + type + entry; }

// A message's entry: flags, the store's provider id, a folder and a message id.
std::string MessageEntry(char seed)
{
    // The entry is 68 bytes and holds neither a name nor an address, so a member given this way
    // can be named only by a one-off entry beside it. The seed merely makes entries differ.
    return Le32(0) + std::string(16, seed) + Le16(7) + std::string(46, seed);
}

constexpr uint32_t ListNameNumber = 0x8053;
constexpr uint32_t OneOffMembersNumber = 0x8054;
constexpr uint32_t MembersNumber = 0x8055;

TEST(DistributionListCard, MembersComeFromTheOneOffEntriesKeptInStep)
{
    TnefPropertyBlock block;
    // The two binary lists run in parallel: entry i of each is the same member. The contact and
    // the directory user have nothing readable in the members list, so Carol and Dan can come only
    // from the second list, at the same index.
    block.AddString8(PropMessageClass, "IPM.DistList")
        .AddUnicode(PropSubject, u"Project team")
        .AddUnicode(PropDisplayName, u"Project team")
        .AddUnicode(PropBody, u"Everyone on the project.")
        .AddNamedUnicodeIn(AddressSet, 0x8020, ListNameNumber, u"Project team")
        .AddNamedMultiBinaryIn(AddressSet, 0x8021, MembersNumber,
            {
                Wrapped(WrappedOneOff, OneOff(u"Bob", u"SMTP", u"bob@example.com")),
                Wrapped(WrappedContact, MessageEntry('\x11')),
                Wrapped(WrappedDirectoryUser, MessageEntry('\x22')),
                Wrapped(WrappedOneOff, OneOff(u"Odd", u"SMTP", u"odd,one @example.com")),
            })
        .AddNamedMultiBinaryIn(AddressSet, 0x8022, OneOffMembersNumber,
            {
                OneOff(u"Bob", u"SMTP", u"bob@example.com"),
                OneOff(u"Carol Jones", u"SMTP", u"carol@example.com"),
                OneOff(u"Dan", u"EX", u"/o=Acme/ou=Exchange/cn=Recipients/cn=dan"),
                OneOff(u"Odd", u"SMTP", u"odd,one @example.com"),
            });
    DistributionList list = CollectList(block);
    // All four count as members, Dan included, although his EX address keeps him out of the card
    // below. The ASSERT also guards the index on the next line.
    ASSERT_EQ(list.members.size(), 4u);
    EXPECT_EQ(list.members[1].name.value_or(""), "Carol Jones");
    VCardObject object = WriteVCardGroup(list, ICalendarNoLimit, ICalendarKeep::Text);
    // In a mailto URI the comma and the space of the odd address are percent-encoded, while the @
    // stays as it is.
    const std::vector<std::string> expected = {
        "VERSION:4.0",
        ProdId,
        "KIND:group",
        "FN:Project team",
        "NOTE:Everyone on the project.",
        "MEMBER:mailto:bob@example.com",
        "MEMBER:mailto:carol@example.com",
        "MEMBER:mailto:odd%2Cone%20@example.com",
    };
    EXPECT_EQ(ParsedCard(Card(object)), expected);
    EXPECT_EQ(
        object.warnings, std::vector<std::string> { "a member without an Internet address is left out" });
}

TEST(DistributionListCard, MembersWithoutOneOffEntriesAreReadFromTheirOwn)
{
    // There is no parallel one-off list here, so each entry has to speak for itself. Two do, one
    // wrapped and one bare with its type in lower case. The last is cut to 40 bytes: 24 of header,
    // 8 for "Cut" with its terminator and 8 for the letters of SMTP, so it ends before that
    // string's terminator and has no address at all.
    TnefPropertyBlock block;
    block.AddNamedString8In(AddressSet, 0x8020, ListNameNumber, "Caf\xE9 crew")
        .AddNamedMultiBinaryIn(AddressSet, 0x8021, MembersNumber,
            {
                Wrapped(WrappedOneOff, OneOff8("Jos\xE9", "SMTP", "jose@example.com")),
                OneOff8("Eve", "smtp", "eve@example.com"),
                Wrapped(WrappedContact, MessageEntry('\x33')),
                Wrapped(WrappedOneOff, OneOff(u"Cut", u"SMTP", u"cut@exa").substr(0, 40)),
            });
    DistributionList list = CollectList(block);
    ASSERT_EQ(list.members.size(), 2u);
    // The byte E9 is é in code page 1252, CollectList's default, and comes out as UTF-8.
    EXPECT_EQ(list.members[0].name.value_or(""), "Jos\u00E9");
    // The contact's message entry and the cut one-off entry: both are counted here instead of
    // becoming members without an address.
    EXPECT_EQ(list.unresolved, 2u);
    VCardObject object = WriteVCardGroup(list, ICalendarNoLimit, ICalendarKeep::Text);
    const std::vector<std::string> expected = {
        "VERSION:4.0",
        ProdId,
        "KIND:group",
        "FN:Caf\u00E9 crew",
        "MEMBER:mailto:jose@example.com",
        "MEMBER:mailto:eve@example.com",
    };
    EXPECT_EQ(ParsedCard(Card(object)), expected);
    // Two entries were unresolved, yet the warning appears once: it tells the kind of loss, not
    // the number.
    EXPECT_EQ(object.warnings,
        std::vector<std::string> { "a member known only by an address book entry is left out" });
}

} // namespace
