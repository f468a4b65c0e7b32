#pragma once

#include "mail/eml_writer.h"
#include "tnef/tnef_reader.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// An attached message item as an Internet message: read from the item's
// stream (its bytes held) into the description the mail writer takes, its
// attachments' bytes shared with the stream, never copied.
class ItemMail {
public:
    // Reads the item; `depth` counts the items it lies in, itself included.
    ItemMail(const TnefAttachment& item, unsigned depth);
    ItemMail(const ItemMail&) = delete;
    ItemMail& operator=(const ItemMail&) = delete;

    // Whether the item's stream read cleanly; a damaged one gives no message.
    bool IsRead() const { return read; }
    // The message, valid while this object lives.
    const MailItem& Mail() const { return mail; }

private:
    void TakeAttachments(unsigned depth);
    void TakeItem(const TnefAttachment& attachment, unsigned depth);

    std::unique_ptr<TnefReader> reader;
    TnefAttachmentList list;
    std::vector<std::unique_ptr<ItemMail>> nested;
    std::deque<std::string> made; // bytes of forms made for the parts
    MailItem mail;
    bool read = false;
};
