// tobrin-cli contact, and the card list and extract add, run as a process
// on streams written the way Outlook writes a contact or distribution list;
// every card is read back by a real vCard parser.
#include "tests/app/cli_test_support.h"
#include "tests/support/tnef_writer.h"
#include "tests/tnef/vcard_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the command-line program as a child process on generated TNEF streams and checks its exit
// status, its two output streams and the files it saves. Each test writes a stream into the
// fixture's folder and calls Run; the cards that come back go through ParsedCard, or through
// PhotoOf and Base64Decoded for a picture. What `contact` prints then serves as the reference that
// `list` sizes and `extract` files must match. PhotoAttachment builds the attachment bytes which
// the photo test appends to a contact. Tests that extract more than once empty out/ in between,
// because files left there would mix with the next run's.
class CliContactTest : public CliProcessTest { };

// The literals are joined at compile time, so TOBRIN_VERSION must be a string literal macro; the
// expected line then follows the version being built.
const std::string ProdId = "PRODID:-//Tobrin//Tobrin " TOBRIN_VERSION "//EN";

TEST_F(CliContactTest, ContactAndListAreWrittenAsTheirCards)
{
    struct Case {
        std::string stream;
        std::vector<std::string> card;
    };
    // The expected lines are values as ParsedCard returns them, not raw card text: the four tabs
    // in N separate its five components, of which the last three are empty. Vectors are compared
    // whole, so a missing, extra or reordered line fails too.
    const Case cases[] = {
        { ContactMessageStream(),
            {
                "VERSION:4.0",
                ProdId,
                "FN:Ann Smith-Jones",
                "N:Smith-Jones\tAnn\t\t\t",
                "ORG:Acme, Inc.",
                "EMAIL;PREF=1;X-DISPLAY-NAME=Ann (work):ann@example.com",
                "TEL;TYPE=work,voice:+1 555 0100",
                "NOTE:Met at the caf\u00e9.",
            } },
        { DistributionListStream(),
            {
                "VERSION:4.0",
                ProdId,
                "KIND:group",
                "FN:Project team",
                "NOTE:Everyone on the project.",
                "MEMBER:mailto:bob@example.com",
                "MEMBER:mailto:carol@example.com",
            } },
    };
    for (const Case& each : cases) {
        Write("item.dat", each.stream);
        Result r = Run({ "contact", "item.dat" });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ParsedCard(r.out), each.card);
        // The same bytes given on standard input through "-" must print the same card as the named
        // file did.
        EXPECT_EQ(Run({ "contact", "-" }, each.stream).out, r.out);
    }
}

TEST_F(CliContactTest, OtherMessagesAndFailuresExitOne)
{
    // These are well-formed streams of other kinds: a plain message, a task and a meeting request.
    // Each must give the one-line refusal and leave standard output empty.
    for (const std::string& stream : { TnefWriter().MessageHeader().File("a.txt", "a").Bytes(),
             TaskMessageStream(), MeetingRequestStream({}) }) {
        Write("other.dat", stream);
        Result other = Run({ "contact", "other.dat" });
        EXPECT_EQ(other.status, 1);
        EXPECT_EQ(other.out, "");
        EXPECT_EQ(other.err, "tobrin-cli: other.dat: not a contact\n");
    }
    Write("junk.dat", "not a stream");
    Result junk = Run({ "contact", "junk.dat" });
    EXPECT_EQ(junk.status, 1);
    // Bytes that are no stream at all also exit 1, but must be reported as something other than
    // "not a contact", which is kept for streams that were read.
    EXPECT_EQ(junk.err.find("not a contact"), std::string::npos) << junk.err;
    EXPECT_EQ(Run({ "contact", "missing.dat" }).status, 1);
    // A wrong command line exits 2, apart from the 1 given for an input that fails. This test
    // writes none of the files named here, so a 1 would mean the program had gone on to open them.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "contact" }, { "contact", "--json", "item.dat" }, { "contact", "a.dat", "b.dat" } })
        EXPECT_EQ(Run(args).status, 2) << args.size();
}

TEST_F(CliContactTest, ListAndExtractAddTheCardAfterTheAttachments)
{
    // The attachment deliberately has the name the generated card will get, so the two collide in
    // both the listing and the folder.
    Write("contact.dat", ContactMessageStream({ { "contact.vcf", "attached" } }));
    const std::string card = Run({ "contact", "contact.dat" }).out;
    const std::string size = std::to_string(card.size());

    Result list = Run({ "list", "contact.dat" });
    EXPECT_EQ(list.status, 0);
    // The real attachment comes first, with the 8 bytes of "attached"; the generated card follows
    // under the same name, as listing does not rename it. Its size is taken from what `contact`
    // printed.
    EXPECT_EQ(list.out, "8\tcontact.vcf\n" + size + "\tcontact.vcf\n");
    EXPECT_EQ(Run({ "list", "--json", "contact.dat" }).out,
        "[\n  {\"name\": \"contact.vcf\", \"size\": 8, \"checksum\": \"ok\"},\n"
        "  {\"name\": \"contact.vcf\", \"size\": "
            + size + ", \"checksum\": \"ok\", \"generated\": true}\n]\n");
    // --no-calendar leaves the card; --no-contact leaves it out.
    EXPECT_EQ(Run({ "list", "--no-calendar", "contact.dat" }).out, list.out);
    EXPECT_EQ(Run({ "list", "--no-contact", "contact.dat" }).out, "8\tcontact.vcf\n");

    Result extract = Run({ "extract", "-C", "out", "contact.dat" });
    EXPECT_EQ(extract.status, 0);
    // On disk the names must differ, so the card, saved second, becomes "contact (2).vcf" and the
    // attachment keeps its own name and bytes.
    EXPECT_EQ(extract.out, "out/contact.vcf\nout/contact (2).vcf\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "contact.vcf"), "attached");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "contact (2).vcf"), card);

    // With the earlier contact.vcf still in place, the name expected for the list's card below
    // could not be relied on.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    Result without = Run({ "extract", "--no-contact", "-C", "out", "-" }, DistributionListStream());
    EXPECT_EQ(without.status, 0);
    // With the card turned off this list has nothing to save, which still counts as success:
    // status 0 and no output.
    EXPECT_EQ(without.out, "");
    Result group = Run({ "extract", "-C", "out", "-" }, DistributionListStream());
    EXPECT_EQ(group.out, "out/contact.vcf\n");
    EXPECT_EQ(
        ReadWholeFile(dir / "out" / "contact.vcf"), Run({ "contact", "-" }, DistributionListStream()).out);
}

// A contact's photo as Outlook attaches it: the title, the bytes, then a
// block with its names, hidden from the list of attachments and (unless
// `marked` is false) marked as the contact's photo.
std::string PhotoAttachment(
    const std::string& name, const std::string& bytes, bool marked, const std::string& mimeType = "")
{
    TnefPropertyBlock block;
    block.AddLong(0x0E21, 0).AddLong(0x370B, 0xFFFFFFFF); // number, rendering position
    // The name must contain a dot: "ContactPicture.jpg" gives ".jpg", while a name without one
    // makes rfind return npos and substr throw.
    block.AddString8(0x3703, name.substr(name.rfind('.'))).AddString8(0x3704, name); // extension, short name
    block.AddLong(0x3705, 1).AddString8(0x3707, name); // by value, long name
    if (!mimeType.empty())
        block.AddString8(0x370E, mimeType);
    block.AddBoolean(0x7FFE, true);
    // When `marked` is false the property is left out altogether, not written as false.
    if (marked)
        block.AddBoolean(0x7FFF, true);
    TnefWriter writer;
    writer.File(name, bytes, &block);
    // Attribute bytes are returned, not a whole stream, so that several photos can be joined with
    // + and handed to ContactMessageStream.
    return AttributesOf(writer);
}

std::string Base64Decoded(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    // Holds the bits read so far, of which the low `held` are not yet written out. For "QQ==" the
    // two Qs (16 each) make 1040 with 12 bits held; shifting right by 4 gives 65, "A", and the 4
    // bits left are dropped at the padding. Older bits fall off the top of the unsigned value
    // harmlessly.
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos)
            break; // the padding
        bits = (bits << 6) | uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += char((bits >> held) & 0xFF);
        }
    }
    return bytes;
}

// The card's PHOTO as vobject reads it: its data URI's type and bytes.
std::optional<std::pair<std::string, std::string>> PhotoOf(const std::string& card)
{
    const std::vector<std::string> lines = ParsedCard(card);
    const std::string prefix = "PHOTO:data:";
    const std::string marker = ";base64,";
    for (const std::string& line : lines) {
        // Despite its name this is where the marker starts. In "PHOTO:data:image/jpeg;base64,/9j/"
        // it is 21, so the type is the 10 characters from 11 and the data starts at 21 + 8 = 29.
        const std::size_t comma = line.find(marker);
        if (line.rfind(prefix, 0) != 0 || comma == std::string::npos)
            continue;
        return std::make_pair(line.substr(prefix.size(), comma - prefix.size()),
            Base64Decoded(line.substr(comma + marker.size())));
    }
    // A card without a photo ends here, as does one whose PHOTO is not a base64 data URI.
    return std::nullopt;
}

TEST_F(CliContactTest, ThePhotoIsTheCardsPhoto)
{
    // The length is passed explicitly because the bytes include zeros, at which a plain C string
    // would end.
    const std::string jpeg
        = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);
    const std::string png = std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
    // The 22 bytes of the JPEG plus 1,048,576 more put this just over 1 MiB.
    const std::string huge = jpeg + std::string(1024 * 1024, '\x5A');
    using Photo = std::optional<std::pair<std::string, std::string>>;
    // In the second case name and bytes disagree and no MIME type is given, so the expected
    // image/png can come only from the bytes. In the third the named picture stands first, so
    // picking the first candidate would fail.
    const struct {
        const char* what;
        std::string attachments;
        Photo photo;
    } cases[] = {
        { "marked, as Outlook writes it", PhotoAttachment("ContactPicture.jpg", jpeg, true, "image/jpeg"),
            std::make_pair("image/jpeg", jpeg) },
        { "named as Outlook names it, its type from its bytes",
            PhotoAttachment("ContactPicture.jpg", png, false), std::make_pair("image/png", png) },
        { "the marked one over the named one",
            PhotoAttachment("ContactPicture.jpg", jpeg, false)
                + PhotoAttachment("me.png", png, true, "image/png"),
            std::make_pair("image/png", png) },
        { "over 1 MiB: left out", PhotoAttachment("ContactPicture.jpg", huge, true, "image/jpeg"),
            std::nullopt },
        { "another picture is no photo", PhotoAttachment("holiday.jpg", jpeg, false, "image/jpeg"),
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream = ContactMessageStream({ { "notes.txt", "notes" } }, c.attachments);
        Write("item.dat", stream);
        Result card = Run({ "contact", "item.dat" });
        EXPECT_EQ(card.status, 0) << card.err;
        EXPECT_EQ(PhotoOf(card.out), c.photo);
        // The card list and extract add, and the card of the contact
        // attached as an item, are the same card.
        Result list = Run({ "list", "item.dat" });
        // The size in the listing must equal the length of the card `contact` printed, photo
        // included; the bytes themselves are compared after extracting.
        EXPECT_NE(list.out.find(std::to_string(card.out.size()) + "\tcontact.vcf\n"), std::string::npos)
            << list.out;
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        Result extract = Run({ "extract", "-C", "out", "item.dat" });
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_EQ(ReadWholeFile(dir / "out" / "contact.vcf"), card.out);
        EXPECT_EQ(ReadWholeFile(dir / "out" / "notes.txt"), "notes"); // held for the card, saved all the same
        // The contact now travels as an item inside another message, and its card is named after
        // the item, "Ann", instead of contact.vcf.
        Write("mail.dat", TnefWriter().MessageHeader().Item("Ann", stream).Bytes());
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        Result item = Run({ "extract", "-C", "out", "mail.dat" });
        EXPECT_EQ(item.status, 0) << item.err;
        EXPECT_EQ(ReadWholeFile(dir / "out" / "Ann.vcf"), card.out);
    }
}

} // namespace
