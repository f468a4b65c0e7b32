/*
 * Writes the card of the contact or list a stream holds. WriteContact does the work and tells
 * through isItem whether the stream was of the right kind. RunContact uses it for one stream, and
 * RunContactParts hands it to RunItemParts for several.
 */
#include "app/cli_contact.h"

#include "app/cli_calendar.h"
#include "app/cli_input.h"
#include "app/cli_text.h"
#include "tnef/contact.h"
#include "tnef/outlook_item.h"

namespace {

// Writes the contact's or list's card; `isItem` false (nothing said) when
// the stream holds neither. Answers the exit status.
int WriteContact(const CliOptions& options, bool& isItem)
{
    // Stays true when the read fails, so that RunContact adds "not a contact" only for a stream
    // that holds another kind of item.
    isItem = true;
    OutlookItemReader item;
    uint64_t streamSize = 0;
    const int result = ReadMessageItem(options, item, streamSize);
    if (result < 0)
        return ExitFailure;
    const OutlookItemKind kind = item.Kind();
    if (kind != OutlookItemKind::Contact && kind != OutlookItemKind::List) {
        isItem = false;
        return ExitFailure;
    }
    std::optional<ICalendarObject> card
        = WriteOutlookItem(item, ICalendarLimit(streamSize), ICalendarKeep::Text);
    return WriteItemObject(options, *card, card->warnings, ContactFileName, streamSize, result);
}

} // namespace

int RunContact(const CliOptions& options)
{
    bool isItem = false;
    const int status = WriteContact(options, isItem);
    if (!isItem && status != ExitOk)
        Report(DisplayName(options), "not a contact");
    return status;
}

int RunContactParts(const CliOptions& options, CliParts& parts)
{
    return RunItemParts(options, parts, WriteContact, "not a contact");
}
