// Any byte string as a whole message: its summary, every body (stored or
// recovered from RTF) and its embedded messages, with no sanitizer report.
#include "tnef/message.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TnefMessage message;
    ReadTnefMessage(data, size, message);
    Walk(message, 0);
    return 0;
}
