#pragma once

#include "mail/eml_writer.h"
#include "tnef/generated_files.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cstdio>

#include <deque>
#include <memory>
#include <string>
#include <vector>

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
    void TakeMessage(const TnefMessage& summary, const std::vector<MailAddress>& to,
        const std::vector<MailAddress>& cc, const std::string& messageId, unsigned depth);
    void TakeGenerated(std::vector<GeneratedFile>& files);
    void TakeAttachments(unsigned depth);
    void TakeItem(const TnefAttachment& attachment, unsigned depth);

    std::unique_ptr<TnefReader> reader;
    TnefAttachmentList list;
    std::vector<std::unique_ptr<ItemMail>> nested;
    std::deque<std::string> made; // bytes of forms made for the parts
    MailItem mail;
    bool read = false;
    int result = TnefOk;
};
