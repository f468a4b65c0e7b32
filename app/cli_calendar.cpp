#include "app/cli_calendar.h"

#include "app/cli_message.h"
#include "tnef/calendar.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const CalendarUsageText = "       tobrin-cli calendar FILE\n";

const char* const CalendarHelpText
    = "\nCalendar command:\n"
      "  calendar FILE      write the meeting request, reply, cancellation or\n"
      "                     appointment as an iCalendar object (RFC 5545)\n";

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char* const Program = "tobrin-cli";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nUsage:\n%s", Program, message.c_str(), CalendarUsageText);
    return ExitUsage;
}

bool ParseCalendarOptions(int argc, char** argv, std::string& file, std::string& error)
{
    bool endOfOptions = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (file.empty()) {
            file = arg;
        } else {
            error = "calendar takes one FILE";
            return false;
        }
    }
    if (file.empty()) {
        error = "no FILE given";
        return false;
    }
    return true;
}

// The stream's damage, if any: the message's own attributes come first, so
// an item may still have been read whole before it.
int StreamResult(const std::vector<uint8_t>& bytes)
{
    TnefMessage message;
    return ReadTnefMessage(bytes.data(), bytes.size(), message);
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

std::optional<std::string> GeneratedCalendar::Make(std::vector<std::string>& warnings) const
{
    if (kind == Kind::Other || stream.empty())
        return std::nullopt;
    CalendarItem item;
    if (!ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item))
        return std::nullopt;
    warnings = item.warnings;
    return ICalendarText(item);
}

bool IsCalendarCommand(const std::string& command) { return command == "calendar"; }

int RunCalendarCommand(int argc, char** argv)
{
    std::string file, error;
    if (!ParseCalendarOptions(argc, argv, file, error))
        return UsageError(error);
    const char* shown = file == "-" ? "standard input" : file.c_str();
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(file, bytes))
        return ExitFailure;
    int result = StreamResult(bytes);
    if (HeaderUnreadable(result)) {
        std::fprintf(stderr, "%s: %s: %s\n", Program, shown, TnefResultText(result));
        return ExitFailure;
    }
    CalendarItem item;
    if (!ReadCalendarItem(bytes.data(), bytes.size(), item)) {
        std::fprintf(stderr, "%s: %s: not a calendar item\n", Program, shown);
        return ExitFailure;
    }
    for (const std::string& warning : item.warnings)
        std::fprintf(stderr, "%s: %s: warning: %s\n", Program, shown, warning.c_str());
    std::string text = ICalendarText(item);
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "%s: standard output: %s\n", Program, std::strerror(errno));
        return ExitFailure;
    }
    if (result != TnefOk) {
        std::fprintf(stderr, "%s: %s: %s\n", Program, shown, TnefResultText(result));
        return ExitFailure;
    }
    return ExitOk;
}
