// What an attachment's property block says of how it is shown: its MIME
// type, its content id, whether the body shows it in place, whether it is a
// contact's photo. Blocks as Outlook writes them, in its order of ids.
#include "tests/support/tnef_writer.h"
#include "tnef/mapi_properties.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// These ids lie below 0x8000, so they are written with the plain Add calls, without a set GUID or
// a name.
constexpr uint16_t PropAttachNum = 0x0E21;
constexpr uint16_t PropRecordKey = 0x0FF9;
constexpr uint16_t PropDisplayName = 0x3001;
constexpr uint16_t PropAttachDataBinary = 0x3701;
constexpr uint16_t PropAttachEncoding = 0x3702;
constexpr uint16_t PropAttachExtension = 0x3703;
constexpr uint16_t PropAttachFilename = 0x3704;
constexpr uint16_t PropAttachMethod = 0x3705;
constexpr uint16_t PropAttachLongFilename = 0x3707;
constexpr uint16_t PropRenderingPosition = 0x370B;
constexpr uint16_t PropAttachMimeTag = 0x370E;
constexpr uint16_t PropAttachContentId = 0x3712;
constexpr uint16_t PropAttachFlags = 0x3714;
constexpr uint16_t PropAttachmentHidden = 0x7FFE;
constexpr uint16_t PropAttachmentContactPhoto = 0x7FFF;
constexpr uint32_t AttachByValue = 1;
// A single bit: the flags 0x3 in the table below share nothing with it, so they must not make an
// attachment inline.
constexpr uint32_t RenderedInBody = 0x4;

// A text property, 8-bit or UTF-16 (ASCII only here).
struct Text {
    std::string value;
    bool unicode;
};

Text Ascii(const std::string& value) { return Text { value, false }; }
Text Utf16(const std::string& value) { return Text { value, true }; }

// What a block is to say. An unset optional leaves the property out altogether, which is a
// different input from a 0 or false that is written.
struct Shown {
    std::optional<Text> mimeType;
    std::optional<Text> contentId;
    std::optional<uint32_t> flags;
    std::optional<bool> hidden;
    std::optional<bool> contactPhoto;
    // The bytes stand in the block as PR_ATTACH_DATA_BIN, before the rest.
    bool dataInBlock = false;
};

// The defaults let a case stop at the last property it cares about; {} skips one in between.
Shown Says(std::optional<Text> mimeType, std::optional<Text> contentId = {},
    std::optional<uint32_t> flags = {}, std::optional<bool> hidden = {},
    std::optional<bool> contactPhoto = {}, bool dataInBlock = false)
{
    return Shown { mimeType, contentId, flags, hidden, contactPhoto, dataInBlock };
}

const std::string PngBytes = "\x89PNG\r\n\x1a\n pixels";

// Each char becomes one UTF-16 unit without any decoding, which is right for ASCII but not for
// other text.
void AddText(TnefPropertyBlock& block, uint16_t id, const Text& text)
{
    if (text.unicode)
        block.AddUnicode(id, std::u16string(text.value.begin(), text.value.end()));
    else
        block.AddString8(id, text.value);
}

// An attachment block in Outlook's order: number, record key, rendering
// position, (the data,) encoding, extension, short and long names, method,
// MIME type, content id, flags, display name, hidden, contact photo.
TnefPropertyBlock OutlookBlock(const Shown& shown, const std::string& bytes)
{
    TnefPropertyBlock block;
    block.AddLong(PropAttachNum, 3).AddBinary(PropRecordKey, std::string(16, '\x11'));
    block.AddLong(PropRenderingPosition, 0xFFFFFFFF);
    // Placed ahead of the MIME type, content id and flags, so the reader has to get past the data
    // to find them.
    if (shown.dataInBlock)
        block.AddBinary(PropAttachDataBinary, bytes);
    block.AddBinary(PropAttachEncoding, "");
    block.AddString8(PropAttachExtension, ".png").AddString8(PropAttachFilename, "image001.png");
    block.AddLong(PropAttachMethod, AttachByValue).AddString8(PropAttachLongFilename, "image001.png");
    if (shown.mimeType)
        AddText(block, PropAttachMimeTag, *shown.mimeType);
    if (shown.contentId)
        AddText(block, PropAttachContentId, *shown.contentId);
    if (shown.flags)
        block.AddLong(PropAttachFlags, *shown.flags);
    block.AddString8(PropDisplayName, "image001.png");
    if (shown.hidden)
        block.AddBoolean(PropAttachmentHidden, *shown.hidden);
    if (shown.contactPhoto)
        block.AddBoolean(PropAttachmentContactPhoto, *shown.contactPhoto);
    return block;
}

std::string StreamOf(const Shown& shown)
{
    const std::string& bytes = PngBytes;
    TnefWriter writer;
    writer.MessageHeader().BeginAttachment().Title("IMAGE001.PNG");
    // The bytes go into the stream once, either as an attribute of their own here or inside the
    // property block.
    if (!shown.dataInBlock)
        writer.Data(bytes);
    // Bytes() refers to the writer's own string; returning by value copies it before the writer
    // goes.
    return writer.Properties(OutlookBlock(shown, bytes)).Bytes();
}

struct Seen {
    std::string mimeType;
    std::string contentId;
    bool isInline = false;
    bool isContactPhoto = false;
    uint32_t size = 0;
    bool operator==(const Seen&) const = default;
};

// Lets a failed EXPECT_EQ print both values field by field.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << "{" << seen.mimeType << ", " << seen.contentId << ", inline " << seen.isInline << ", photo "
               << seen.isContactPhoto << ", " << seen.size << " bytes}";
}

// Read whole, or (nothing kept) with the block walked as it streams past.
Seen ReadFirst(const std::string& bytes, bool streamed)
{
    // The stream reads straight from the string's buffer, so the string must stay alive until
    // fclose. Mode "rb" does not write to it, which makes the const_cast harmless.
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    if (streamed) {
        reader.SetDataKept(false);
        reader.SetStreamedBlockLimit(0);
    }
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; the file is
    // also closed after a failure.
    EXPECT_EQ(reader.Read(file, list), TnefOk);
    std::fclose(file);
    const TnefAttachment* first = list.First();
    if (!first)
        return Seen { "<none>", "", false, false, 0 };
    return Seen { first->MimeType(), first->ContentId(), first->IsInline(), first->IsContactPhoto(),
        first->Size() };
}

} // namespace

TEST(AttachmentDetails, OutlookBlocksSayHowTheAttachmentIsShown)
{
    const std::string cid = "image001.png@01DA2B3C.4D5E6F70";
    // "image/" is 6 characters, so this is exactly MaxHeaderTextBytes long and must be kept; with
    // one more "x" the MIME type must come back empty.
    const std::string longest = "image/" + std::string(MaxHeaderTextBytes - 6, 'x');
    const uint32_t size = uint32_t(PngBytes.size());
    // The cases pin down when an attachment counts as inline: the 0x4 flag is enough, even when
    // the content id is rejected, and so is hidden together with a content id. Hidden alone or a
    // content id alone is not. One outer pair of brackets is taken off the content id, while
    // "<a<b>" still has one inside and is dropped whole, as is a MIME type with a line break. The
    // size stays that of the image bytes throughout.
    const struct {
        const char* what;
        Shown shown;
        Seen expected;
    } cases[] = {
        { "nothing said", Says({}), { "", "", false, false, size } },
        { "an image the HTML body renders",
            Says(Ascii("image/png"), Ascii("<" + cid + ">"), RenderedInBody, true),
            { "image/png", cid, true, false, size } },
        { "UTF-16 texts, hidden with a content id", Says(Utf16("image/jpeg"), Utf16(cid), 0, true),
            { "image/jpeg", cid, true, false, size } },
        { "hidden without a content id is not in place", Says(Ascii("image/gif"), {}, {}, true),
            { "image/gif", "", false, false, size } },
        { "a content id alone is not in place", Says(Ascii("text/plain"), Ascii(cid), 0, false),
            { "text/plain", cid, false, false, size } },
        { "other flags only", Says({}, {}, 0x3), { "", "", false, false, size } },
        { "a contact's photo", Says(Ascii("image/jpeg"), {}, {}, {}, true),
            { "image/jpeg", "", false, true, size } },
        { "after the data in the block", Says(Ascii("image/png"), Ascii(cid), RenderedInBody, {}, {}, true),
            { "image/png", cid, true, false, size } },
        { "a MIME type that would break its header line", Says(Ascii("image/png\r\nBcc: x@example.com")),
            { "", "", false, false, size } },
        { "a MIME type longer than a header line", Says(Ascii(longest + "x")),
            { "", "", false, false, size } },
        { "the longest MIME type kept", Says(Ascii(longest)), { longest, "", false, false, size } },
        { "a content id with brackets inside", Says({}, Ascii("<a<b>"), RenderedInBody),
            { "", "", true, false, size } },
    };
    for (const auto& c : cases) {
        // Both ways of reading must agree, so each case has one expected value for the two.
        for (const bool streamed : { false, true }) {
            EXPECT_EQ(ReadFirst(StreamOf(c.shown), streamed), c.expected)
                << c.what << (streamed ? ", streamed" : ", held");
        }
    }
}

// An attached item's block: the object first, what it says of how it is
// shown after it.
TEST(AttachmentDetails, FoundAfterAnItemsObject)
{
    // The item holds a file of its own, a.txt, which must not be taken for the outer attachment.
    const std::string item = TnefWriter().MessageHeader(1252, "IPM.Note").File("a.txt", "a").Bytes();
    TnefPropertyBlock block;
    block.AddLong(PropAttachMethod, 5).AddString8(PropDisplayName, "Fwd: plans");
    // The same id as the binary data above, but written as an object that carries a whole TNEF
    // stream.
    block.AddMessageObject(PropAttachDataBinary, item);
    block.AddString8(PropAttachMimeTag, "message/rfc822").AddString8(PropAttachContentId, "fwd@example.com");
    // No flags are set in this block, so the inline result rests on hidden together with the
    // content id.
    block.AddBoolean(PropAttachmentHidden, true);
    const std::string stream = TnefWriter()
                                   .MessageHeader()
                                   .BeginAttachment()
                                   .Title("Untitled Attachment")
                                   .Data(ItemPlaceholder + '\0')
                                   .Properties(block)
                                   .Bytes();
    for (const bool streamed : { false, true }) {
        // The expected size is that of the item's stream, not of the placeholder text sent as the
        // attachment's data, and it leaves out the interface id in front of the object.
        EXPECT_EQ(ReadFirst(stream, streamed),
            (Seen { "message/rfc822", "fwd@example.com", true, false, uint32_t(item.size()) }))
            << (streamed ? "streamed" : "held");
    }
}
