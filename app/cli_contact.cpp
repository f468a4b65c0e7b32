#include "app/cli_contact.h"

#include "app/cli_calendar.h"
#include "app/cli_text.h"
#include "tnef/contact.h"
#include "tnef/outlook_item.h"

int RunContact(const CliOptions& options)
{
    OutlookItemReader item;
    uint64_t streamSize = 0;
    const int result = ReadMessageItem(options, item, streamSize);
    if (result < 0)
        return ExitFailure;
    const OutlookItemKind kind = item.Kind();
    if (kind != OutlookItemKind::Contact && kind != OutlookItemKind::List) {
        Report(DisplayName(options.file), "not a contact");
        return ExitFailure;
    }
    std::optional<ICalendarObject> card
        = WriteOutlookItem(item, ICalendarLimit(streamSize), ICalendarKeep::Text);
    return WriteItemObject(options, *card, card->warnings, ContactFileName, streamSize, result);
}
