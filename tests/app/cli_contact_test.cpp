// tobrin-cli contact, and the card list and extract add, run as a process
// on streams written the way Outlook writes a contact or distribution list;
// every card is read back by a real vCard parser.
#include "tests/app/cli_test_support.h"
#include "tests/support/tnef_writer.h"
#include "tests/tnef/vcard_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CliContactTest : public CliProcessTest { };

const std::string ProdId = "PRODID:-//Tobrin//Tobrin " TOBRIN_VERSION "//EN";

TEST_F(CliContactTest, ContactAndListAreWrittenAsTheirCards)
{
    struct Case {
        std::string stream;
        std::vector<std::string> card;
    };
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
        EXPECT_EQ(Run({ "contact", "-" }, each.stream).out, r.out);
    }
}

TEST_F(CliContactTest, OtherMessagesAndFailuresExitOne)
{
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
    EXPECT_EQ(junk.err.find("not a contact"), std::string::npos) << junk.err;
    EXPECT_EQ(Run({ "contact", "missing.dat" }).status, 1);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "contact" }, { "contact", "--json", "item.dat" }, { "contact", "a.dat", "b.dat" } })
        EXPECT_EQ(Run(args).status, 2) << args.size();
}

TEST_F(CliContactTest, ListAndExtractAddTheCardAfterTheAttachments)
{
    Write("contact.dat", ContactMessageStream({ { "contact.vcf", "attached" } }));
    const std::string card = Run({ "contact", "contact.dat" }).out;
    const std::string size = std::to_string(card.size());

    Result list = Run({ "list", "contact.dat" });
    EXPECT_EQ(list.status, 0);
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
    EXPECT_EQ(extract.out, "out/contact.vcf\nout/contact (2).vcf\n");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "contact.vcf"), "attached");
    EXPECT_EQ(ReadWholeFile(dir / "out" / "contact (2).vcf"), card);

    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    Result without = Run({ "extract", "--no-contact", "-C", "out", "-" }, DistributionListStream());
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.out, "");
    Result group = Run({ "extract", "-C", "out", "-" }, DistributionListStream());
    EXPECT_EQ(group.out, "out/contact.vcf\n");
    EXPECT_EQ(
        ReadWholeFile(dir / "out" / "contact.vcf"), Run({ "contact", "-" }, DistributionListStream()).out);
}

} // namespace
