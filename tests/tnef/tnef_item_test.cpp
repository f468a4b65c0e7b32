// Attached Outlook items: the item's own stream in the attachment's object,
// a placeholder text beside it.
#include "tests/support/tnef_writer.h"
#include "tnef/embedded_stream.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A meeting forwarded inside a forward: the innermost item.
std::string Meeting()
{
    // The data "agenda" is six bytes long, the size the embedded tree test expects for this file.
    return TnefWriter()
        .MessageHeader(1252, "IPM.Schedule.Meeting.Request")
        .File("agenda.txt", "agenda")
        .Bytes();
}

// The forwarded message: a file and an item of its own.
std::string Forwarded()
{
    // The file comes before the item, and the tree test relies on that order when it looks at
    // entries 0 and 1.
    return TnefWriter()
        .MessageHeader(1252, "IPM.Note")
        .File("notes.txt", "notes")
        .Item("Planning", Meeting())
        .Bytes();
}

// The message Outlook sent: a file and the forwarded message as an item.
std::string Sent()
{
    // The same order holds here, which makes the forwarded message the second attachment in the
    // list.
    return TnefWriter()
        .MessageHeader()
        .File("report.pdf", "%PDF-1.4")
        .Item("Fwd: plans", Forwarded())
        .Bytes();
}

// `held` records whether there was a data pointer, so a list can be compared after the attachments
// themselves are gone.
struct Listed {
    std::string name;
    uint32_t size;
    bool item;
    bool held;
    bool operator==(const Listed&) const = default;
};

// The tests fill this by position, so the order of the fields matters. `messagesKept` makes a
// difference where `dataKept` is false: it holds on to messages alone.
struct ReadMode {
    const char* what;
    bool dataKept;
    bool messagesKept;
    uint32_t streamedLimit; // property blocks longer than this stream past
};

// The reader's result goes out through `result`, since the return value is the list.
std::vector<Listed> ReadListed(const std::string& bytes, const ReadMode& mode, int& result)
{
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    reader.SetDataKept(mode.dataKept);
    reader.SetMessagesKept(mode.messagesKept);
    reader.SetStreamedBlockLimit(mode.streamedLimit);
    result = reader.Read(file, list);
    std::fclose(file);
    std::vector<Listed> seen;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        seen.push_back({ a->Name(), a->Size(), a->IsItem(), a->Data() != nullptr });
        // An item whose bytes were kept must match Forwarded() byte for byte, so a stream passed
        // in here may hold no other item.
        if (a->Data() && a->IsItem()) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->Data()), a->Size()), Forwarded());
        }
    }
    return seen;
}

} // namespace

// Every way of reading takes the item's stream and display name, never the
// placeholder and its title.
TEST(TnefItem, TheItemIsItsObjectsStreamUnderItsDisplayName)
{
    const uint32_t itemSize = uint32_t(Forwarded().size());
    // A limit of 16 is far below the size of the block with the forwarded message, so that block
    // streams past. The last mode joins this with keeping messages: the item must be caught out of
    // a block that isn't held whole.
    const ReadMode modes[] = {
        { "kept", true, false, 1024 * 1024 },
        { "counted", false, false, 1024 * 1024 },
        { "counted, blocks streamed", false, false, 16 },
        { "messages kept", false, true, 16 },
    };
    for (const ReadMode& mode : modes) {
        SCOPED_TRACE(mode.what);
        // Either setting is enough to hold the item, while report.pdf, a plain file, depends on
        // `dataKept` alone.
        const bool itemHeld = mode.dataKept || mode.messagesKept;
        int result = -1;
        EXPECT_EQ(ReadListed(Sent(), mode, result),
            (std::vector<Listed> {
                { "report.pdf", 8, false, mode.dataKept }, { "Fwd: plans", itemSize, true, itemHeld } }));
        EXPECT_EQ(result, TnefOk);
    }
}

// Whatever order the attributes come in, and whatever the method says.
TEST(TnefItem, TheObjectWinsOverDataWrittenAfterIt)
{
    TnefPropertyBlock block;
    block.AddLong(0x3705, 1).AddMessageObject(0x3701, Forwarded());
    // The block comes first, then the title and the placeholder data. A reader that let the later
    // attribute win would end up with the placeholder's text and size.
    const std::string bytes = TnefWriter()
                                  .MessageHeader()
                                  .BeginAttachment()
                                  .Properties(block)
                                  .Title("Untitled Attachment")
                                  .Data(ItemPlaceholder + '\0')
                                  .Bytes();
    int result = -1;
    // The title isn't used as a name. The block has no display name and the forwarded stream was
    // given no subject, so the name falls back to "message".
    EXPECT_EQ(ReadListed(bytes, { "kept", true, false, 1024 * 1024 }, result),
        (std::vector<Listed> { { "message", uint32_t(Forwarded().size()), true, true } }));
}

// The embedded tree reads the item, and the item inside it, as messages.
TEST(TnefItem, ItemsAreReadThroughTheEmbeddedTree)
{
    const std::string bytes = Sent();
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    ASSERT_EQ(reader.Read(file, list), TnefOk);
    std::fclose(file);
    ASSERT_EQ(list.Count(), 2u);
    // At() counts from 1, so 2 is the forwarded message; `entries` below is a vector and counts
    // from 0. The returned pointer owns the tree, and `meeting` refers into it, so it has to live
    // until the last check.
    std::unique_ptr<EmbeddedStream> forwarded = ReadEmbeddedStream(*list.At(2), 1, nullptr);
    ASSERT_EQ(forwarded->result, TnefOk);
    ASSERT_EQ(forwarded->entries.size(), 2u);
    EXPECT_EQ(forwarded->entries[0].name, "notes.txt");
    EXPECT_EQ(forwarded->entries[1].name, "Planning");
    // The entry's size is that of the whole inner stream, with nothing added for the property
    // block around it.
    EXPECT_EQ(forwarded->entries[1].size, Meeting().size());
    // An entry that is a message carries its own stream. This has to be an ASSERT, because the
    // next line dereferences the pointer.
    ASSERT_NE(forwarded->entries[1].message, nullptr);
    const EmbeddedStream& meeting = *forwarded->entries[1].message;
    ASSERT_EQ(meeting.entries.size(), 1u);
    EXPECT_EQ(meeting.entries[0].name, "agenda.txt");
    EXPECT_EQ(meeting.entries[0].size, 6u);
}

// An item is named by its display name, else its subject, else "message";
// its kind is its stream's class.
TEST(TnefItem, NameAndKindComeFromTheItem)
{
    struct Case {
        const char* messageClass;
        const char* displayName;
        const char* subject;
        const char* name;
        TnefItemKind kind;
    };
    // The class is matched without regard to case and by whole parts: "ipm.contact.custom" is a
    // contact, but "IPM.Contacts" isn't and counts as a plain message, like "IPM.Post". A display
    // name beats a subject, as "Minutes" does over "Ignored", and is used as it stands, even with
    // an extension.
    const Case cases[] = {
        { "IPM.Note", "Minutes", "Ignored", "Minutes", TnefItemKind::Message },
        { "IPM.Post", "", "Board notes", "Board notes", TnefItemKind::Message },
        { "IPM.Appointment", "", "", "message", TnefItemKind::Appointment },
        { "IPM.Schedule.Meeting.Canceled", "Call.ics", "", "Call.ics", TnefItemKind::Appointment },
        { "IPM.Task", "", "File taxes", "File taxes", TnefItemKind::Task },
        { "ipm.contact.custom", "Ann Lee", "", "Ann Lee", TnefItemKind::Contact },
        { "IPM.Contacts", "Others", "", "Others", TnefItemKind::Message },
        { "IPM.DistList", "Team", "", "Team", TnefItemKind::List },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageClass);
        TnefWriter item;
        item.MessageHeader(1252, c.messageClass);
        // For an empty subject the attribute is left out altogether, so those cases test an item
        // that has no subject rather than a blank one.
        if (*c.subject)
            item.MessageText(TnefWriter::Subject, c.subject);
        const std::string bytes = TnefWriter().MessageHeader().Item(c.displayName, item.Bytes()).Bytes();
        // Name and kind must come out the same when the item's bytes aren't kept, so the subject
        // and class have to be picked up while reading.
        for (bool kept : { true, false }) {
            std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
            TnefAttachmentList list;
            TnefReader reader;
            reader.SetDataKept(kept);
            EXPECT_EQ(reader.Read(file, list), TnefOk);
            std::fclose(file);
            // This stops the test before First() is dereferenced, which would be null for an empty
            // list.
            ASSERT_EQ(list.Count(), 1u);
            EXPECT_STREQ(list.First()->Name(), c.name);
            EXPECT_EQ(list.First()->ItemKind(), c.kind);
        }
    }
}
