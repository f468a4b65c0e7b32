#include "app/cli_calendar.h"

#include "app/cli_message.h"
#include "app/cli_text.h"
#include "tnef/calendar.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <vector>

namespace {

// The stream's damage, if any: the message's own attributes come first, so
// an item may still have been read whole before it.
int StreamResult(const std::vector<uint8_t>& bytes)
{
    TnefMessage message;
    return ReadTnefMessage(bytes.data(), bytes.size(), message);
}

std::string OverLimitText(uint64_t streamSize)
{
    return std::string(CalendarFileName) + " would be larger than "
        + std::to_string(ICalendarLimit(streamSize)) + " bytes (" + std::to_string(ICalendarGrowthLimit)
        + " times the stream, at most " + std::to_string(ICalendarSizeLimit >> 20) + " MiB): not written";
}

// What reading the item and writing its object left out.
std::vector<std::string> WarningsOf(const CalendarItem& item, const ICalendarObject& object)
{
    std::vector<std::string> warnings = item.warnings;
    warnings.insert(warnings.end(), object.warnings.begin(), object.warnings.end());
    return warnings;
}

// The object of the calendar item `bytes` hold, with what was left out of
// it; nothing for another message, or an object too large to be written
// (which a warning then says).
std::optional<ICalendarObject> Generate(
    const std::string& bytes, uint64_t streamSize, ICalendarKeep keep, std::vector<std::string>& warnings)
{
    CalendarItem item;
    if (!ReadCalendarItem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), item))
        return std::nullopt;
    ICalendarObject object = WriteICalendar(item, ICalendarLimit(streamSize), keep);
    warnings = WarningsOf(item, object);
    if (object.overLimit) {
        warnings.push_back(OverLimitText(streamSize));
        return std::nullopt;
    }
    return object;
}

bool HeaderUnreadable(int result)
{
    return result == TnefNoSignature || result == TnefBadSignature || result == TnefNoKey;
}

} // namespace

namespace {

constexpr uint16_t TagMessageClass = 0x8008;
constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropTypeUnicodeText = 0x001F;

} // namespace

TnefAttributeUse GeneratedCalendar::Use(uint16_t tag, uint32_t)
{
    if (kind == Kind::Other || !IsCalendarAttribute(tag, kind == Kind::Calendar))
        return TnefAttributeUse::Skip;
    return tag == TagMessageProperties ? TnefAttributeUse::Properties : TnefAttributeUse::Whole;
}

bool GeneratedCalendar::KeepsProperty(const TnefPropertyHead& head)
{
    return kind != Kind::Other && IsCalendarProperty(head, kind == Kind::Calendar);
}

void GeneratedCalendar::PropertyRead(const TnefPropertyHead& head, const uint8_t* value, uint32_t length)
{
    if (head.named || head.id != PropMessageClass)
        return;
    // Class names are ASCII: of UTF-16 text, the low bytes.
    const bool wide = head.type == PropTypeUnicodeText;
    std::string messageClass;
    for (uint32_t i = 0; i < length; i += wide ? 2 : 1)
        messageClass += char(value[i]);
    LearnClass(messageClass);
}

void GeneratedCalendar::LearnClass(const std::string& messageClass)
{
    kind = IsCalendarClass(messageClass.substr(0, messageClass.find('\0'))) ? Kind::Calendar : Kind::Other;
    if (kind == Kind::Other)
        stream = std::string();
}

void GeneratedCalendar::Take(const TnefAttribute& attribute)
{
    constexpr uint8_t LevelMessage = 1;
    if (kind == Kind::Other)
        return;
    if (attribute.tag == TagMessageClass) {
        const char* text = reinterpret_cast<const char*>(attribute.data.Data());
        LearnClass(std::string(text ? text : "", attribute.length));
        if (kind == Kind::Other)
            return;
    }
    auto appendLe32 = [this](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            stream += char(uint8_t(value >> (8 * i)));
    };
    if (stream.empty()) {
        appendLe32(TnefSignature);
        stream.append(2, '\0'); // the legacy key, not used
    }
    stream += char(LevelMessage);
    appendLe32((uint32_t(attribute.type) << 16) | attribute.tag);
    appendLe32(attribute.length);
    if (attribute.length)
        stream.append(reinterpret_cast<const char*>(attribute.data.Data()), attribute.length);
    uint16_t sum = uint16_t(TnefChecksumAdd(0, attribute.data.Data(), attribute.length));
    stream += char(sum & 0xFF);
    stream += char(sum >> 8);
    checksumOk = checksumOk && attribute.checksumOk;
}

std::optional<std::string> GeneratedCalendar::Make(
    uint64_t streamSize, std::vector<std::string>& warnings) const
{
    if (kind == Kind::Other || stream.empty())
        return std::nullopt;
    std::optional<ICalendarObject> object = Generate(stream, streamSize, ICalendarKeep::Text, warnings);
    return object ? std::optional<std::string>(std::move(object->text)) : std::nullopt;
}

std::optional<uint64_t> GeneratedCalendar::Size(uint64_t streamSize, std::vector<std::string>& warnings) const
{
    if (kind == Kind::Other || stream.empty())
        return std::nullopt;
    std::optional<ICalendarObject> object = Generate(stream, streamSize, ICalendarKeep::SizeOnly, warnings);
    return object ? std::optional<uint64_t>(object->size) : std::nullopt;
}

int RunCalendar(const CliOptions& options)
{
    const std::string& file = options.file;
    const std::string shown = DisplayName(file);
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(file, bytes))
        return ExitFailure;
    int result = StreamResult(bytes);
    if (HeaderUnreadable(result)) {
        Report(shown, TnefResultText(result));
        return ExitFailure;
    }
    CalendarItem item;
    if (!ReadCalendarItem(bytes.data(), bytes.size(), item)) {
        Report(shown, "not a calendar item");
        return ExitFailure;
    }
    ICalendarObject object = WriteICalendar(item, ICalendarLimit(bytes.size()), ICalendarKeep::Text);
    for (const std::string& warning : WarningsOf(item, object))
        Report(shown, "warning: " + warning);
    if (object.overLimit) {
        Report(shown, OverLimitText(bytes.size()));
        return ExitFailure;
    }
    Output out;
    out.Write(object.text);
    if (result != TnefOk)
        Report(shown, TnefResultText(result));
    if (!out.Finish())
        return ExitFailure;
    return result == TnefOk ? ExitOk : ExitFailure;
}
