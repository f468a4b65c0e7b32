// An attached message item saved as an Internet message: its attachments
// keep what the stream says of them (MIME type, content id, shown in place),
// read back part by part by GMime.
#include "mail/item_forms.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/tnef_writer.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// These ids go into the property blocks built below. They name what the stream records of a file
// or of the body: position, method, name, type, content id and flags.
constexpr uint16_t PropAttachNum = 0x0E21;
constexpr uint16_t PropAttachMethod = 0x3705;
constexpr uint16_t PropAttachLongFilename = 0x3707;
constexpr uint16_t PropRenderingPosition = 0x370B;
constexpr uint16_t PropAttachMimeTag = 0x370E;
constexpr uint16_t PropAttachContentId = 0x3712;
constexpr uint16_t PropAttachFlags = 0x3714;
constexpr uint16_t PropAttachmentHidden = 0x7FFE;
constexpr uint16_t PropBodyHtml = 0x1013;
constexpr uint16_t PropInternetCodePage = 0x3FDE;
constexpr uint32_t AttachByValue = 1;
constexpr uint32_t RenderedInBody = 0x4;

const std::string PngBytes = "\x89PNG\r\n\x1a\n pixels";
// The space after \xE0 ends the hex escape; a c right behind it would be read as another hex
// digit.
const std::string SheetBytes = "\xD0\xCF\x11\xE0 cells";

// What Outlook's attachment block says of one file, in its order of ids.
struct FileSays {
    std::string name;
    std::string bytes;
    std::string mimeType; // empty: none written
    std::string contentId; // as Outlook writes it, in angle brackets; empty: none
    uint32_t flags = 0;
    bool hidden = false;
};

// Leaves out the type and the content id when they are empty, so such a case tests a property that
// is absent, not one that is present and blank. Flags and the hidden mark are written even when
// they are 0 and false.
TnefPropertyBlock OutlookBlock(const FileSays& file)
{
    TnefPropertyBlock block;
    block.AddLong(PropAttachNum, 1).AddLong(PropRenderingPosition, 0xFFFFFFFF);
    block.AddLong(PropAttachMethod, AttachByValue).AddString8(PropAttachLongFilename, file.name);
    if (!file.mimeType.empty())
        block.AddString8(PropAttachMimeTag, file.mimeType);
    if (!file.contentId.empty())
        block.AddString8(PropAttachContentId, file.contentId);
    block.AddLong(PropAttachFlags, file.flags).AddBoolean(PropAttachmentHidden, file.hidden);
    return block;
}

// A forwarded message with an HTML body showing an image, as an item.
std::string ForwardWith(const std::vector<FileSays>& files)
{
    TnefPropertyBlock properties;
    // The cid: address is the content id the tests give the image, without its angle brackets. The
    // body names it even when no attached file carries that id.
    properties.AddBinary(PropBodyHtml, "<p><img src=\"cid:image001.png@01DA2B3C\"></p>")
        .AddLong(PropInternetCodePage, 65001);
    TnefWriter item;
    item.MessageHeader(1252, "IPM.Note")
        .MessageText(TnefWriter::Subject, "Pictures")
        .MessageText(TnefWriter::Body, "See the picture.")
        .MessageProperties(properties);
    for (const FileSays& file : files) {
        const TnefPropertyBlock block = OutlookBlock(file);
        item.File(file.name, file.bytes, &block);
    }
    // Two streams are nested: the forwarded message is finished first, and its bytes become the
    // content of one item in an outer stream.
    return TnefWriter().MessageHeader().Item("Pictures", item.Bytes()).Bytes();
}

// Reads the stream, takes its first attachment, has it turned into a saved message and parses
// that. The checks are EXPECT because the ASSERT macros return without a value, which a function
// with a result cannot do. After a failure the caller may get an empty ParsedMessage.
ParsedMessage SavedItem(const std::string& stream)
{
    // fmemopen reads from the string's own memory, so the string must outlive the file. The cast
    // only suits the parameter type; mode "rb" does not write.
    std::FILE* file = fmemopen(const_cast<char*>(stream.data()), stream.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    EXPECT_EQ(reader.Read(file, list), TnefOk);
    std::fclose(file);
    ParsedMessage parsed;
    const TnefAttachment* item = list.First();
    EXPECT_TRUE(item && item->IsItem());
    // A failed EXPECT does not stop the function, so a null item has to be caught here before it
    // is dereferenced below.
    if (!item)
        return parsed;
    std::vector<std::string> warnings;
    std::optional<ItemForm> form = MakeItemForm(*item, ICalendarKeep::Text, warnings);
    EXPECT_TRUE(form && form->extension == MessageExtension);
    if (form) {
        EXPECT_TRUE(ParseMessage(form->bytes, parsed)) << form->bytes;
    }
    return parsed;
}

struct Part {
    std::string type;
    std::string disposition;
    std::string fileName;
    std::string contentId;
    std::string content;
    // Compares all five fields, so a single EXPECT_EQ on a vector checks the number, order and
    // contents of the parts.
    bool operator==(const Part&) const = default;
};

// GoogleTest prints failed comparisons through this operator, which it finds because it shares a
// namespace with Part. The content appears as a size, which keeps binary bytes out of the log.
std::ostream& operator<<(std::ostream& out, const Part& part)
{
    return out << "{" << part.type << ", " << part.disposition << ", " << part.fileName << ", <"
               << part.contentId << ">, " << part.content.size() << " bytes}";
}

std::vector<Part> FileParts(const MimeNode& body)
{
    std::vector<Part> parts;
    for (const MimeNode* leaf : Leaves(body)) {
        if (!leaf->fileName.empty()) // the bodies have no name
            parts.push_back(
                { leaf->type, leaf->disposition, leaf->fileName, leaf->contentId, leaf->content });
    }
    return parts;
}

} // namespace

TEST(ItemMail, AttachmentsKeepTheirTypeIdAndPlace)
{
    const std::string cid = "image001.png@01DA2B3C";
    // The second case gives PNG bytes the name photo.bin and the type image/jpeg, and expects
    // image/jpeg: neither name nor content outweighs the type in the stream. Its flags are 0, so
    // "inline" does not depend on the rendered bit. The brackets around the content id are gone in
    // the expected value.
    const struct {
        const char* what;
        FileSays file;
        Part expected;
    } cases[] = {
        { "an image the HTML body renders",
            { "image001.png", PngBytes, "image/png", "<" + cid + ">", RenderedInBody, true },
            { "image/png", "inline", "image001.png", cid, PngBytes } },
        { "a hidden image with a content id",
            { "photo.bin", PngBytes, "image/jpeg", "<" + cid + ">", 0, true },
            { "image/jpeg", "inline", "photo.bin", cid, PngBytes } },
        { "the stream's type over the name's",
            { "figures.dat", SheetBytes, "application/vnd.ms-excel", "", 0, false },
            { "application/vnd.ms-excel", "attachment", "figures.dat", "", SheetBytes } },
        { "no type said: guessed from the name", { "notes.txt", "notes", "", "", 0, false },
            { "text/plain", "attachment", "notes.txt", "", "notes" } },
    };
    for (const auto& c : cases) {
        const ParsedMessage parsed = SavedItem(ForwardWith({ c.file }));
        EXPECT_EQ(FileParts(parsed.body), std::vector<Part> { c.expected }) << c.what;
    }
}

TEST(ItemMail, ImagesShownInPlaceStandBesideTheHtml)
{
    const std::string cid = "image001.png@01DA2B3C";
    const ParsedMessage parsed = SavedItem(ForwardWith({
        { "image001.png", PngBytes, "image/png", "<" + cid + ">", RenderedInBody, true },
        { "figures.dat", SheetBytes, "application/vnd.ms-excel", "", 0, false },
    }));
    // mixed(alternative(text, related(html, image)), sheet)
    ASSERT_EQ(parsed.body.type, "multipart/mixed");
    // Sizes are asserted, not just expected, because the next lines index into children and could
    // read past the end after a mismatch.
    ASSERT_EQ(parsed.body.children.size(), 2u);
    const MimeNode& alternative = parsed.body.children[0];
    ASSERT_EQ(alternative.type, "multipart/alternative");
    ASSERT_EQ(alternative.children.size(), 2u);
    const MimeNode& related = alternative.children[1];
    ASSERT_EQ(related.type, "multipart/related");
    ASSERT_EQ(related.children.size(), 2u);
    EXPECT_EQ(related.children[0].type, "text/html");
    EXPECT_EQ(related.children[1].contentId, cid);
    EXPECT_EQ(related.children[1].content, PngBytes);
    // The sheet has neither a content id nor the rendered bit, so it stays outside the related
    // group as an ordinary attachment.
    EXPECT_EQ(parsed.body.children[1].type, "application/vnd.ms-excel");
}
