#pragma once

#include "mail/eml_writer.h"
#include "tnef/generated_files.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TnefMessageConsumer;

// Seconds since 1970 of a UTC time written as 2026-12-22T10:22:05Z.
std::optional<int64_t> SecondsOfUtcText(const std::optional<std::string>& iso);

// Reads what a message's Internet form is made of from the message-level
// attributes of one reader: the summary and bodies, the To and Cc
// recipients and the message id. Hand Consumer() to the reader before it
// reads; the attachments are the reader's list.
class MessageMailReader {
public:
    MessageMailReader();
    ~MessageMailReader();
    MessageMailReader(const MessageMailReader&) = delete;
    MessageMailReader& operator=(const MessageMailReader&) = delete;

    TnefMessageConsumer& Consumer();
    // Once the stream is read: the message's summary and bodies (its result,
    // attachments and embedded messages are not this reader's), and the
    // headers and bodies of its Internet form, without attachments.
    void Finish(TnefMessage& summary, MailItem& mail) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// A TNEF stream's message as the parts of an Internet message: read into
// the description the mail writer takes, its attachments' bytes shared with
// the stream (or left in its file), never copied. For an attached message
// item, and for the stream a message's TNEF part holds.
class ItemMail {
public:
    // Reads the item; `depth` counts the items it lies in, itself included.
    ItemMail(const TnefAttachment& item, unsigned depth);
    // Reads the stream of a file open for binary reading at its start; its
    // attachments' bytes stay in the file, which must stay open while the
    // message is used. The files the message gives beside its attachments
    // are parts too: a meeting request, reply or cancellation as a
    // text/calendar part with its method, an appointment or task as an .ics
    // attachment, a contact or distribution list as a .vcf one.
    explicit ItemMail(std::FILE* file);
    // A stream's own message, read already: the headers and bodies a
    // MessageMailReader gave, and the complete ones of its attachments
    // (the list must outlive this object), items among them in their forms.
    ItemMail(const MailItem& headers, const TnefAttachmentList& attachments);
    ItemMail(const ItemMail&) = delete;
    ItemMail& operator=(const ItemMail&) = delete;

    // Whether the item's stream read cleanly; a damaged one gives no message.
    bool IsRead() const { return read; }
    // The reader's result code (TnefOk when read), and its errno of a
    // failed read from the file (0 when none).
    int Result() const { return result; }
    int ReadError() const { return reader->ReadError(); }
    // The message, valid while this object lives.
    const MailItem& Mail() const { return mail; }

private:
    void TakeMessage(const MessageMailReader& message, unsigned depth);
    void TakeGenerated(std::vector<GeneratedFile>& files);
    void TakeAttachments(const TnefAttachmentList& attachments, unsigned depth);
    void TakeItem(const TnefAttachment& attachment, unsigned depth);

    std::unique_ptr<TnefReader> reader;
    TnefAttachmentList list;
    std::vector<std::unique_ptr<ItemMail>> nested;
    std::deque<std::string> made; // bytes of forms made for the parts
    MailItem mail;
    bool read = false;
    int result = TnefOk;
};
