// Any byte string as an item's property list (after one byte that picks
// the code page), fed value by value to the task, contact and distribution
// list collectors, the input's bytes also given as a contact photo; each
// item written within the programs' bound, its lines CRLF, at most 75
// octets and UTF-8, the counted size that of the text; with no sanitizer
// report.
#include "tnef/contact.h"
#include "tnef/icalendar.h"
#include "tnef/item_properties.h"
#include "tnef/task.h"
#include "tnef/tnef_names.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t CodePages[] = { 1252, 1251, 932, 65001 };
constexpr std::size_t MimeTypeBytes = 24;

void CheckLines(const std::string& text, const char* first, const char* last)
{
    constexpr std::size_t LineOctets = 75;
    if (text.rfind(first, 0) != 0 || text.size() < std::char_traits<char>::length(last)
        || text.compare(text.size() - std::char_traits<char>::length(last), std::string::npos, last) != 0)
        std::abort();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end == at || end - at > LineOctets)
            std::abort();
        std::string line = text.substr(at, end - at);
        if (!IsValidUtf8(line) || line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        at = end + 2;
    }
}

template <class Item, class Write>
void CheckWritten(const Item& item, Write write, uint64_t limit, const char* first, const char* last)
{
    ICalendarObject object = write(item, limit, ICalendarKeep::Text);
    ICalendarObject counted = write(item, limit, ICalendarKeep::SizeOnly);
    if (object.size > limit || counted.size != object.size || counted.overLimit != object.overLimit)
        std::abort();
    if (object.overLimit) {
        if (!object.text.empty())
            std::abort();
        return;
    }
    if (object.text.size() != object.size)
        std::abort();
    CheckLines(object.text, first, last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint32_t codePage = CodePages[data[0] % std::size(CodePages)];
    const uint8_t* list = data + 1;
    const uint32_t length = uint32_t(size - 1);

    TaskCollector task(codePage);
    ContactCollector contact(codePage);
    DistributionListCollector members(codePage);
    ForEachItemPropertyValue(
        list, length, [&](const MapiPropertyHead& head, const uint8_t* value, uint32_t bytes) {
            if (task.KeepsProperty(head))
                task.PropertyRead(head, value, bytes);
            if (contact.KeepsProperty(head))
                contact.PropertyRead(head, value, bytes);
            if (members.KeepsProperty(head))
                members.PropertyRead(head, value, bytes);
        });
    contact.PhotoRead(
        std::string(reinterpret_cast<const char*>(list), std::min<std::size_t>(length, MimeTypeBytes)), list,
        length);

    const uint64_t limit = ICalendarLimit(size);
    CheckWritten(task.Item(), WriteTaskICalendar, limit, "BEGIN:VCALENDAR\r\n", "END:VCALENDAR\r\n");
    CheckWritten(contact.Item(), WriteVCard, limit, "BEGIN:VCARD\r\n", "END:VCARD\r\n");
    CheckWritten(members.Item(), WriteVCardGroup, limit, "BEGIN:VCARD\r\n", "END:VCARD\r\n");
    return 0;
}
