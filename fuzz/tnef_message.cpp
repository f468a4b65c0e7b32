// Any byte string as a whole message: its summary, every body (stored or
// recovered from RTF) and its embedded messages, and the calendar item it
// may be, written as iCalendar in lines of at most 75 octets; with no
// sanitizer report.
#include "tnef/calendar.h"
#include "tnef/message.h"
#include "tnef/tnef_names.h"

#include <cstdlib>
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

void CheckCalendar(const uint8_t* data, size_t size)
{
    constexpr std::size_t LineOctets = 75;
    CalendarItem item;
    if (!ReadCalendarItem(data, size, item))
        return;
    // Bounded as the programs bound it, and always UTF-8.
    std::string text = WriteICalendar(item, ICalendarLimit(size), ICalendarKeep::Text).text;
    if (!IsValidUtf8(text))
        std::abort();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end - at > LineOctets)
            std::abort();
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TnefMessage message;
    ReadTnefMessage(data, size, message);
    Walk(message, 0);
    CheckCalendar(data, size);
    return 0;
}
