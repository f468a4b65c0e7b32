// Any byte string as a whole message: its summary, every body (stored or
// recovered from RTF) and its embedded messages, the calendar item it may
// be, and the task, contact or list it may be, each written in lines of at
// most 75 octets within the size such a stream may give; with no sanitizer
// report.
#include "tnef/calendar.h"
#include "tnef/message.h"
#include "tnef/outlook_item.h"
#include "tnef/tnef_names.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Walk(const TnefMessage& message, unsigned depth)
{
    if (depth > MaxEmbeddedDepth || message.embedded.size() > message.attachments)
        std::abort();
    std::string body;
    for (MessageBody kind : { MessageBody::Text, MessageBody::Html, MessageBody::Rtf }) {
        if (GetMessageBody(message, kind, body) != HasMessageBody(message, kind))
            std::abort();
    }
    volatile std::size_t sum = MessageSender(message).value_or("").size();
    (void)sum;
    for (const TnefMessage& embedded : message.embedded)
        Walk(embedded, depth + 1);
}

// Always UTF-8, in lines of at most 75 octets ending CRLF.
void CheckLines(const std::string& text)
{
    constexpr std::size_t LineOctets = 75;
    if (!IsValidUtf8(text))
        std::abort();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end - at > LineOctets)
            std::abort();
        at = end + 2;
    }
}

void CheckCalendar(const uint8_t* data, size_t size)
{
    CalendarItem item;
    if (!ReadCalendarItem(data, size, item))
        return;
    // Bounded as the programs bound it.
    CheckLines(WriteICalendar(item, ICalendarLimit(size), ICalendarKeep::Text).text);
}

// The task, contact or list the message may be, written whole and counted
// alike.
void CheckOutlookItem(const uint8_t* data, size_t size)
{
    OutlookItemReader item;
    auto reader = std::make_unique<TnefReader>();
    reader->SetMessageConsumer(&item);
    TnefAttachmentList list;
    reader->ReadMemory(nullptr, data, size, list);
    const uint64_t limit = ICalendarLimit(size);
    std::optional<ICalendarObject> written = WriteOutlookItem(item, limit, ICalendarKeep::Text);
    std::optional<ICalendarObject> counted = WriteOutlookItem(item, limit, ICalendarKeep::SizeOnly);
    if (written.has_value() != counted.has_value())
        std::abort();
    if (!written)
        return;
    if (written->size != counted->size || (!written->overLimit && written->text.size() != written->size))
        std::abort();
    if (!written->overLimit)
        CheckLines(written->text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TnefMessage message;
    ReadTnefMessage(data, size, message);
    Walk(message, 0);
    CheckCalendar(data, size);
    CheckOutlookItem(data, size);
    return 0;
}
