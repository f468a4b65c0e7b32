#include "app/cli_message.h"

#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const MessageUsageText = "       tobrin-cli show [--json] FILE\n"
                                     "       tobrin-cli body [--text | --html | --rtf] FILE\n";

const char* const MessageHelpText
    = "\nMessage commands:\n"
      "  show FILE          the message: class, subject, sender, dates, code page,\n"
      "                     bodies present, number of attachments\n"
      "  show --json FILE   the same as a JSON object\n"
      "  body FILE          write the message body to standard output: HTML if\n"
      "                     there is any, else RTF, else text\n"
      "    --text | --html | --rtf   the body in that form\n";

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char* const Program = "tobrin-cli";

struct MessageOptions {
    std::string command;
    bool json = false;
    std::optional<MessageBody> body; // none: the best one there is
    std::string file;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nUsage:\n%s", Program, message.c_str(), MessageUsageText);
    return ExitUsage;
}

bool BodyOption(const std::string& arg, MessageBody& kind)
{
    if (arg == "--text")
        kind = MessageBody::Text;
    else if (arg == "--html")
        kind = MessageBody::Html;
    else if (arg == "--rtf")
        kind = MessageBody::Rtf;
    else
        return false;
    return true;
}

bool ParseMessageOptions(int argc, char** argv, MessageOptions& options, std::string& error)
{
    options.command = argv[1];
    bool isShow = options.command == "show";
    bool endOfOptions = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        MessageBody kind;
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && isShow && arg == "--json") {
            options.json = true;
        } else if (!endOfOptions && !isShow && BodyOption(arg, kind)) {
            if (options.body && *options.body != kind) {
                error = "give one of --text, --html and --rtf";
                return false;
            }
            options.body = kind;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            error = options.command + " takes one FILE";
            return false;
        }
    }
    if (options.file.empty()) {
        error = "no FILE given";
        return false;
    }
    return true;
}

const char* DisplayName(const MessageOptions& options)
{
    return options.file == "-" ? "standard input" : options.file.c_str();
}

// The whole stream in memory, from the file or standard input.
bool ReadWholeStream(const MessageOptions& options, std::vector<uint8_t>& bytes)
{
    std::FILE* file = options.file == "-" ? stdin : std::fopen(options.file.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "%s: %s: %s\n", Program, DisplayName(options), std::strerror(errno));
        return false;
    }
    constexpr std::size_t Chunk = 64 * 1024;
    bool failed = false;
    for (;;) {
        std::size_t had = bytes.size();
        bytes.resize(had + Chunk);
        std::size_t got = std::fread(bytes.data() + had, 1, Chunk, file);
        bytes.resize(had + got);
        if (got < Chunk) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    int error = errno;
    if (file != stdin)
        std::fclose(file);
    if (failed)
        std::fprintf(stderr, "%s: %s: %s\n", Program, DisplayName(options), std::strerror(error));
    return !failed;
}

// A stream whose header could not be read has no message to speak of.
bool HasMessage(int result)
{
    return result != TnefNoSignature && result != TnefBadSignature && result != TnefNoKey;
}

void ReportDamage(const MessageOptions& options, int result)
{
    if (result != TnefOk)
        std::fprintf(stderr, "%s: %s: %s\n", Program, DisplayName(options), TnefResultText(result));
}

void PrintJsonString(const std::string& text)
{
    std::putchar('"');
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            std::fputs("\\\"", stdout);
            break;
        case '\\':
            std::fputs("\\\\", stdout);
            break;
        case '\n':
            std::fputs("\\n", stdout);
            break;
        case '\r':
            std::fputs("\\r", stdout);
            break;
        case '\t':
            std::fputs("\\t", stdout);
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                std::printf("\\u%04x", c);
            else
                std::putchar(c);
        }
    }
    std::putchar('"');
}

void PrintJsonText(const std::optional<std::string>& text)
{
    if (text)
        PrintJsonString(*text);
    else
        std::fputs("null", stdout);
}

// Control characters would act on the terminal: they show as '?'.
void PrintPlainLine(const char* label, const std::string& text)
{
    std::printf("%s: ", label);
    for (unsigned char c : text)
        std::putchar(c < 0x20 || c == 0x7F ? '?' : c);
    std::putchar('\n');
}

struct BodyName {
    MessageBody kind;
    const char* key; // in show's list
    const char* inMessage; // in "the message has no ... body"
};

constexpr BodyName BodyNames[] = {
    { MessageBody::Text, "text", "text" },
    { MessageBody::Html, "html", "HTML" },
    { MessageBody::Rtf, "rtf", "RTF" },
};

std::vector<const char*> PresentBodies(const TnefMessage& message)
{
    std::vector<const char*> keys;
    for (const BodyName& name : BodyNames) {
        if (HasMessageBody(message, name.kind))
            keys.push_back(name.key);
    }
    return keys;
}

void PrintJsonSummary(const TnefMessage& message)
{
    std::fputs("{\n  \"class\": ", stdout);
    PrintJsonText(message.messageClass);
    std::fputs(",\n  \"subject\": ", stdout);
    PrintJsonText(message.subject);
    std::fputs(",\n  \"from\": ", stdout);
    PrintJsonText(MessageSender(message));
    std::fputs(",\n  \"sent\": ", stdout);
    PrintJsonText(message.sent);
    std::fputs(",\n  \"received\": ", stdout);
    PrintJsonText(message.received);
    std::fputs(",\n  \"codepage\": ", stdout);
    if (message.codePage)
        std::printf("%lu", static_cast<unsigned long>(*message.codePage));
    else
        std::fputs("null", stdout);
    std::fputs(",\n  \"bodies\": [", stdout);
    const char* separator = "";
    for (const char* key : PresentBodies(message)) {
        std::printf("%s\"%s\"", separator, key);
        separator = ", ";
    }
    std::printf("],\n  \"attachments\": %lu,\n  \"embedded\": %lu\n}\n",
        static_cast<unsigned long>(message.attachments), static_cast<unsigned long>(message.embedded.size()));
}

void PrintPlainSummary(const TnefMessage& message)
{
    if (message.messageClass)
        PrintPlainLine("Class", *message.messageClass);
    if (message.subject)
        PrintPlainLine("Subject", *message.subject);
    if (std::optional<std::string> sender = MessageSender(message))
        PrintPlainLine("From", *sender);
    if (message.sent)
        PrintPlainLine("Sent", *message.sent);
    if (message.received)
        PrintPlainLine("Received", *message.received);
    if (message.codePage)
        std::printf("Code page: %lu\n", static_cast<unsigned long>(*message.codePage));
    if (message.internetCodePage)
        std::printf("HTML code page: %lu\n", static_cast<unsigned long>(*message.internetCodePage));
    std::string bodies;
    for (const char* key : PresentBodies(message))
        bodies += (bodies.empty() ? "" : ", ") + std::string(key);
    std::printf("Bodies: %s\n", bodies.empty() ? "none" : bodies.c_str());
    std::printf("Attachments: %lu\n", static_cast<unsigned long>(message.attachments));
    std::printf("Embedded messages: %lu\n", static_cast<unsigned long>(message.embedded.size()));
}

int Show(const MessageOptions& options, const TnefMessage& message)
{
    if (HasMessage(message.result)) {
        if (options.json)
            PrintJsonSummary(message);
        else
            PrintPlainSummary(message);
    }
    ReportDamage(options, message.result);
    if (std::fflush(stdout) != 0)
        return ExitFailure;
    return message.result == TnefOk ? ExitOk : ExitFailure;
}

// The body written when none is named: HTML in any form, else RTF, else text.
std::optional<MessageBody> BestBody(const TnefMessage& message)
{
    for (MessageBody kind : { MessageBody::Html, MessageBody::Rtf, MessageBody::Text }) {
        if (HasMessageBody(message, kind))
            return kind;
    }
    return std::nullopt;
}

const char* NameInMessage(MessageBody kind)
{
    for (const BodyName& name : BodyNames) {
        if (name.kind == kind)
            return name.inMessage;
    }
    return "";
}

void WarnDamagedRtf(const MessageOptions& options, const TnefMessage& message)
{
    const char* what = message.rtfStatus == CompressedRtfStatus::CrcMismatch
        ? "the RTF body's checksum does not match; written as it decompressed"
        : "the RTF body ends early; written as far as it goes";
    std::fprintf(stderr, "%s: %s: warning: %s\n", Program, DisplayName(options), what);
}

int Body(const MessageOptions& options, const TnefMessage& message)
{
    if (!HasMessage(message.result)) {
        ReportDamage(options, message.result);
        return ExitFailure;
    }
    std::optional<MessageBody> kind = options.body ? options.body : BestBody(message);
    if (!kind || !HasMessageBody(message, *kind)) {
        // Damage may have cut the body off: then the damage is the reason.
        if (message.result != TnefOk)
            ReportDamage(options, message.result);
        else if (kind)
            std::fprintf(stderr, "%s: %s: the message has no %s body\n", Program, DisplayName(options),
                NameInMessage(*kind));
        else
            std::fprintf(stderr, "%s: %s: the message has no body\n", Program, DisplayName(options));
        return ExitFailure;
    }
    std::string body;
    GetMessageBody(message, *kind, body);
    if (MessageBodyFromDamagedRtf(message, *kind))
        WarnDamagedRtf(options, message);
    bool written = std::fwrite(body.data(), 1, body.size(), stdout) == body.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "%s: standard output: %s\n", Program, std::strerror(errno));
        return ExitFailure;
    }
    ReportDamage(options, message.result);
    return message.result == TnefOk ? ExitOk : ExitFailure;
}

} // namespace

bool IsMessageCommand(const std::string& command) { return command == "show" || command == "body"; }

int RunMessageCommand(int argc, char** argv)
{
    MessageOptions options;
    std::string error;
    if (!ParseMessageOptions(argc, argv, options, error))
        return UsageError(error);
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(options, bytes))
        return ExitFailure;
    TnefMessage message;
    ReadTnefMessage(bytes.data(), bytes.size(), message);
    bytes = {};
    return options.command == "show" ? Show(options, message) : Body(options, message);
}
