#pragma once

#include "mail/eml_writer.h"
#include "tnef/message.h"

#include <cstdint>
#include <optional>
#include <string>

// What the window shows of the message itself: the header fields above the
// list and the body as text in the message window.

// The text a reader of the HTML sees, in UTF-8: the markup gone (with the
// head, styles, scripts and comments), block elements and <br> as line
// breaks, runs of white space as one space (not in <pre>), character
// references decoded. `codePage` is the HTML's; none leaves its bytes as
// they are.
std::string HtmlText(const std::string& html, std::optional<uint32_t> codePage);

// The body as text: the plain body (stored, or wrapped in the RTF body),
// else the text of the HTML body, else the text of the RTF body; none for a
// message without a body.
std::optional<std::string> MessageBodyText(const TnefMessage& message);

// A time as the desktop's clock shows it, in the local time zone: "Tue, 22
// Dec 2026 11:22"; empty for no time.
std::string LocalTimeText(std::optional<int64_t> secondsSince1970);

// Addresses as a mail program lists them: "Name <address>", or whichever is
// there, separated by commas.
std::string AddressListText(const std::vector<MailAddress>& addresses);
