/*
 * Reads a whole TNEF stream into memory, parses it once into a message, and prints either a
 * summary of it or one of its bodies. Options are checked before the input is opened, and the
 * printing code takes the parse result from the message itself. Results go to standard output and
 * complaints to standard error. A damaged stream whose header was readable still gives what could
 * be read, with exit status 1. The calendar command shares the file reading.
 */
#include "app/cli_message.h"
#include "app/cli_text.h"

#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const MessageUsageText = "       tobrin-cli show [-r] [--json] FILE\n"
                                     "       tobrin-cli body [--text | --html | --rtf] FILE\n";

const char* const MessageHelpText
    = "\nMessage commands:\n"
      "  show FILE          the message: class, subject, sender, dates, code page,\n"
      "                     bodies present, number of attachments\n"
      "  show --json FILE   the same as a JSON object\n"
      "    -r, --recursive  also the summaries of the embedded messages, as deep\n"
      "                     as they go (JSON: an array \"embedded\")\n"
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
    bool recursive = false;
    std::optional<MessageBody> body; // none: the best one there is
    // Empty until a FILE is seen, which is how the parser notices a second one.
    std::string file;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nUsage:\n%s", Program, message.c_str(), MessageUsageText);
    return ExitUsage;
}

// Leaves kind unset for any other text, so kind may be read only after the answer true.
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
    // The command word must be present, so argc has to be at least 2 here.
    options.command = argv[1];
    // What is not "show" is treated as "body". Each command knows only its own options, so "body
    // --json" falls through to the unknown-option branch.
    bool isShow = options.command == "show";
    bool endOfOptions = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        MessageBody kind;
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && isShow && arg == "--json") {
            options.json = true;
        } else if (!endOfOptions && isShow && (arg == "-r" || arg == "--recursive")) {
            options.recursive = true;
        } else if (!endOfOptions && !isShow && BodyOption(arg, kind)) {
            // Repeating one form is accepted: "--html --html" passes, while "--html --rtf" is
            // refused.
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

void PrintJsonString(const std::string& text) { std::fputs(JsonString(text).c_str(), stdout); }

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
    // The bytes are taken as unsigned: where plain char is signed, the bytes of a UTF-8 letter
    // above 0x7F would be negative, compare below 0x20 and come out as '?'. A line feed inside a
    // subject becomes '?' too, so a field stays on one line.
    for (unsigned char c : text)
        std::putchar(c < 0x20 || c == 0x7F ? '?' : c);
    std::putchar('\n');
}

struct BodyName {
    MessageBody kind;
    const char* key; // in show's list
    const char* inMessage; // in "the message has no ... body"
};

// The order here is the order in which the summaries list the bodies; the preference among them is
// set apart, in BestBody.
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

// The summary as a JSON object whose members are indented by `indent`;
// with `recursive`, "embedded" is the array of the embedded messages'
// summaries, otherwise their number.
void PrintJsonSummary(const TnefMessage& message, bool recursive, const std::string& indent)
{
    // The indent has to be at least two characters long, because the closing brace drops two of
    // them and substr throws on a shorter text. The top call passes two spaces, which puts its
    // brace in the first column. An embedded message below it gets six: its opening brace is
    // printed after four spaces, its members after six, and its closing brace after four again.
    const char* in = indent.c_str();
    std::printf("{\n%s\"class\": ", in);
    PrintJsonText(message.messageClass);
    std::printf(",\n%s\"subject\": ", in);
    PrintJsonText(message.subject);
    std::printf(",\n%s\"from\": ", in);
    PrintJsonText(MessageSender(message));
    std::printf(",\n%s\"sent\": ", in);
    PrintJsonText(message.sent);
    std::printf(",\n%s\"received\": ", in);
    PrintJsonText(message.received);
    std::printf(",\n%s\"codepage\": ", in);
    if (message.codePage)
        std::printf("%lu", static_cast<unsigned long>(*message.codePage));
    else
        std::fputs("null", stdout);
    std::printf(",\n%s\"bodies\": [", in);
    const char* separator = "";
    for (const char* key : PresentBodies(message)) {
        std::printf("%s\"%s\"", separator, key);
        separator = ", ";
    }
    std::printf("],\n%s\"attachments\": %lu,\n%s\"embedded\": ", in,
        static_cast<unsigned long>(message.attachments), in);
    if (!recursive) {
        std::printf("%lu", static_cast<unsigned long>(message.embedded.size()));
    } else if (message.embedded.empty()) {
        std::fputs("[]", stdout);
    } else {
        const std::string inner = indent + "    ";
        // The first separator opens the array and the later ones end the element before them, so
        // no comma trails after the last.
        separator = "[\n";
        for (const TnefMessage& embedded : message.embedded) {
            std::printf("%s%s  ", separator, in);
            PrintJsonSummary(embedded, true, inner);
            separator = ",\n";
        }
        std::printf("\n%s]", in);
    }
    std::printf("\n%s}", indent.substr(2).c_str());
}

// The summary, one field a line, each line after `indent`; with
// `recursive` the embedded messages' summaries follow, indented further.
void PrintPlainSummary(const TnefMessage& message, bool recursive, const std::string& indent)
{
    // Fields the message lacks get no line at all, where the JSON form prints null.
    if (message.messageClass)
        PrintPlainLine((indent + "Class").c_str(), *message.messageClass);
    if (message.subject)
        PrintPlainLine((indent + "Subject").c_str(), *message.subject);
    if (std::optional<std::string> sender = MessageSender(message))
        PrintPlainLine((indent + "From").c_str(), *sender);
    if (message.sent)
        PrintPlainLine((indent + "Sent").c_str(), *message.sent);
    if (message.received)
        PrintPlainLine((indent + "Received").c_str(), *message.received);
    const char* in = indent.c_str();
    if (message.codePage)
        std::printf("%sCode page: %lu\n", in, static_cast<unsigned long>(*message.codePage));
    if (message.internetCodePage)
        std::printf("%sHTML code page: %lu\n", in, static_cast<unsigned long>(*message.internetCodePage));
    std::string bodies;
    for (const char* key : PresentBodies(message))
        bodies += (bodies.empty() ? "" : ", ") + std::string(key);
    std::printf("%sBodies: %s\n", in, bodies.empty() ? "none" : bodies.c_str());
    std::printf("%sAttachments: %lu\n", in, static_cast<unsigned long>(message.attachments));
    std::printf("%sEmbedded messages: %lu\n", in, static_cast<unsigned long>(message.embedded.size()));
    if (!recursive)
        return;
    for (const TnefMessage& embedded : message.embedded) {
        std::printf("\n%sEmbedded message:\n", in);
        PrintPlainSummary(embedded, true, indent + "  ");
    }
}

// Whether embedded messages lie deeper than they are read.
bool AnyEmbeddedCut(const TnefMessage& message)
{
    if (message.embeddedCut)
        return true;
    // The mark can sit on any level, so the tree is searched depth first until one is found.
    for (const TnefMessage& embedded : message.embedded) {
        if (AnyEmbeddedCut(embedded))
            return true;
    }
    return false;
}

int Show(const MessageOptions& options, const TnefMessage& message)
{
    // An unreadable header skips the summary and leaves only the error line. Later damage is
    // reported after the summary, and the status is 1 in both cases.
    if (HasMessage(message.result)) {
        if (options.json) {
            PrintJsonSummary(message, options.recursive, "  ");
            std::putchar('\n');
        } else {
            PrintPlainSummary(message, options.recursive, "");
        }
        // This is a notice only and leaves the exit status as it is. Without recursion no nested
        // summary is printed, so nothing is said.
        if (options.recursive && AnyEmbeddedCut(message))
            std::fprintf(stderr, "%s: %s: messages nested deeper than %u levels are not read\n", Program,
                DisplayName(options), MaxEmbeddedDepth);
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
    // Any status but a checksum mismatch gets the second wording, so call this only after
    // MessageBodyFromDamagedRtf has answered true.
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
    // A form named on the command line is never replaced by another: if it is absent, the command
    // fails even when other bodies exist.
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
    // The flush comes first in the test so that it runs after a short write too; buffered data may
    // fail to reach its target only at this point.
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "%s: standard output: %s\n", Program, std::strerror(errno));
        return ExitFailure;
    }
    // The body has been written by now, so damage elsewhere in the stream costs the caller the
    // exit status but not the text.
    ReportDamage(options, message.result);
    return message.result == TnefOk ? ExitOk : ExitFailure;
}

} // namespace

bool ReadWholeStream(const std::string& path, std::vector<uint8_t>& bytes)
{
    const char* shown = path == "-" ? "standard input" : path.c_str();
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "%s: %s: %s\n", Program, shown, std::strerror(errno));
        return false;
    }
    constexpr std::size_t Chunk = 64 * 1024;
    bool failed = false;
    for (;;) {
        // Reading appends, so what the vector held on entry stays in front. Each round grows it by
        // a full chunk and trims it to what came: 100000 bytes arrive as 65536 and then 34464, and
        // that short count ends the loop. An input of exactly 65536 bytes takes one more read,
        // which returns 0.
        std::size_t had = bytes.size();
        bytes.resize(had + Chunk);
        std::size_t got = std::fread(bytes.data() + had, 1, Chunk, file);
        bytes.resize(had + got);
        // A short count means the end or an error, and only ferror tells them apart.
        if (got < Chunk) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    // Saved before fclose, which may change errno. Standard input is left open, since it was not
    // opened here.
    int error = errno;
    if (file != stdin)
        std::fclose(file);
    if (failed)
        std::fprintf(stderr, "%s: %s: %s\n", Program, shown, std::strerror(error));
    return !failed;
}

bool IsMessageCommand(const std::string& command) { return command == "show" || command == "body"; }

int RunMessageCommand(int argc, char** argv)
{
    MessageOptions options;
    std::string error;
    if (!ParseMessageOptions(argc, argv, options, error))
        return UsageError(error);
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(options.file, bytes))
        return ExitFailure;
    TnefMessage message;
    // The return value is dropped because Show and Body look at message.result.
    ReadTnefMessage(bytes.data(), bytes.size(), message);
    // From here on only the message is used. The bytes are emptied before anything is printed, so
    // nothing in the message may point into them.
    bytes = {};
    return options.command == "show" ? Show(options, message) : Body(options, message);
}
