#include "app/cli_message.h"
#include "app/cli_text.h"

#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void ReportDamage(const CliOptions& options, int result)
{
    if (result != TnefOk)
        Report(DisplayName(options), TnefResultText(result));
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

// The summary as a JSON object whose members are indented by `indent`;
// with `recursive`, "embedded" is the array of the embedded messages'
// summaries, otherwise their number.
void JsonSummary(std::string& out, const TnefMessage& message, bool recursive, const std::string& indent)
{
    const std::string next = ",\n" + indent;
    out += "{\n" + indent + "\"class\": " + JsonText(message.messageClass);
    out += next + "\"subject\": " + JsonText(message.subject);
    out += next + "\"from\": " + JsonText(MessageSender(message));
    out += next + "\"sent\": " + JsonText(message.sent);
    out += next + "\"received\": " + JsonText(message.received);
    out += next + "\"codepage\": " + JsonNumber(message.codePage);
    out += next + "\"bodies\": [";
    const char* separator = "";
    for (const char* key : PresentBodies(message)) {
        out += separator + std::string("\"") + key + "\"";
        separator = ", ";
    }
    out += "]" + next + "\"attachments\": " + std::to_string(message.attachments);
    out += next + "\"embedded\": ";
    if (!recursive) {
        out += std::to_string(message.embedded.size());
    } else if (message.embedded.empty()) {
        out += "[]";
    } else {
        separator = "[\n";
        for (const TnefMessage& embedded : message.embedded) {
            out += separator + indent + "  ";
            JsonSummary(out, embedded, true, indent + "    ");
            separator = ",\n";
        }
        out += '\n';
        out += indent;
        out += ']';
    }
    out += '\n';
    out += indent.substr(2);
    out += '}';
}

// The summary, one field a line, each line after `indent`; with
// `recursive` the embedded messages' summaries follow, indented further.
void PlainSummary(std::string& out, const TnefMessage& message, bool recursive, const std::string& indent)
{
    if (message.messageClass)
        PlainLine(out, indent + "Class", *message.messageClass);
    if (message.subject)
        PlainLine(out, indent + "Subject", *message.subject);
    if (std::optional<std::string> sender = MessageSender(message))
        PlainLine(out, indent + "From", *sender);
    if (message.sent)
        PlainLine(out, indent + "Sent", *message.sent);
    if (message.received)
        PlainLine(out, indent + "Received", *message.received);
    if (message.codePage)
        out += indent + "Code page: " + std::to_string(*message.codePage) + "\n";
    if (message.internetCodePage)
        out += indent + "HTML code page: " + std::to_string(*message.internetCodePage) + "\n";
    std::string bodies;
    for (const char* key : PresentBodies(message))
        bodies += (bodies.empty() ? "" : ", ") + std::string(key);
    out += indent + "Bodies: " + (bodies.empty() ? "none" : bodies) + "\n";
    out += indent + "Attachments: " + std::to_string(message.attachments) + "\n";
    out += indent + "Embedded messages: " + std::to_string(message.embedded.size()) + "\n";
    if (!recursive)
        return;
    for (const TnefMessage& embedded : message.embedded) {
        out += "\n" + indent + "Embedded message:\n";
        PlainSummary(out, embedded, true, indent + "  ");
    }
}

// Reports each embedded message that did not read cleanly, the deepest
// first, as "PATH: embedded message: REASON" with PATH its attachment's
// name after its parents' (as list -r names them); answers whether any
// was damaged.
bool ReportEmbeddedDamage(const TnefMessage& message, const std::string& parentPath)
{
    bool damaged = false;
    for (const TnefMessage& embedded : message.embedded) {
        const std::string path = parentPath.empty() ? embedded.name : parentPath + "/" + embedded.name;
        if (ReportEmbeddedDamage(embedded, path))
            damaged = true;
        if (embedded.result != TnefOk) {
            Report(path, std::string("embedded message: ") + TnefResultText(embedded.result));
            damaged = true;
        }
    }
    return damaged;
}

// Whether embedded messages lie deeper than they are read.
bool AnyEmbeddedCut(const TnefMessage& message)
{
    if (message.embeddedCut)
        return true;
    for (const TnefMessage& embedded : message.embedded) {
        if (AnyEmbeddedCut(embedded))
            return true;
    }
    return false;
}

int Show(const CliOptions& options, const TnefMessage& message)
{
    Output out;
    bool embeddedDamage = false;
    if (TnefHeaderRead(message.result)) {
        std::string summary;
        if (options.json) {
            JsonSummary(summary, message, options.recursive, "  ");
            summary += '\n';
        } else {
            PlainSummary(summary, message, options.recursive, "");
        }
        out.Write(summary);
        if (options.recursive) {
            embeddedDamage = ReportEmbeddedDamage(message, "");
            if (AnyEmbeddedCut(message))
                Report(DisplayName(options),
                    "messages nested deeper than " + std::to_string(MaxEmbeddedDepth)
                        + " levels are not read");
        }
    }
    ReportDamage(options, message.result);
    if (!out.Finish())
        return ExitFailure;
    return message.result == TnefOk && !embeddedDamage ? ExitOk : ExitFailure;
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

void WarnDamagedRtf(const CliOptions& options, const TnefMessage& message)
{
    const char* what = message.rtfStatus == CompressedRtfStatus::CrcMismatch
        ? "the RTF body's checksum does not match; written as it decompressed"
        : "the RTF body ends early; written as far as it goes";
    Report(DisplayName(options), std::string("warning: ") + what);
}

int Body(const CliOptions& options, const TnefMessage& message)
{
    if (!TnefHeaderRead(message.result)) {
        ReportDamage(options, message.result);
        return ExitFailure;
    }
    std::optional<MessageBody> kind = options.body ? options.body : BestBody(message);
    if (!kind || !HasMessageBody(message, *kind)) {
        // Damage may have cut the body off: then the damage is the reason.
        if (message.result != TnefOk)
            ReportDamage(options, message.result);
        else if (kind)
            Report(DisplayName(options), std::string("the message has no ") + NameInMessage(*kind) + " body");
        else
            Report(DisplayName(options), "the message has no body");
        return ExitFailure;
    }
    std::string body;
    GetMessageBody(message, *kind, body);
    if (MessageBodyFromDamagedRtf(message, *kind))
        WarnDamagedRtf(options, message);
    Output out;
    out.Write(body);
    ReportDamage(options, message.result);
    if (!out.Finish())
        return ExitFailure;
    return message.result == TnefOk ? ExitOk : ExitFailure;
}

} // namespace

namespace {

// The stream's file, or standard input for "-"; null, with the reason
// printed, when it cannot be opened.
std::FILE* OpenStreamFile(const std::string& path)
{
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file)
        Report(DisplayName(path), std::strerror(errno));
    return file;
}

// Closes the stream's file; -1, with the reason printed, when the reader
// could not read it.
int Closed(const std::string& path, std::FILE* file, const TnefReader& reader, int result)
{
    if (file != stdin)
        std::fclose(file);
    if (reader.ReadError() == 0)
        return result;
    Report(DisplayName(path), std::strerror(reader.ReadError()));
    return -1;
}

} // namespace

int ReadStreamFile(const std::string& path, TnefReader& reader, TnefAttachmentList& list)
{
    std::FILE* file = OpenStreamFile(path);
    if (!file)
        return -1;
    return Closed(path, file, reader, reader.Read(file, list));
}

namespace {

// The message the stream holds, in one pass, with the bodies asked for;
// false, with the reason printed, when the file cannot be read.
bool ReadMessage(const CliOptions& options, const MessageBodies& bodies, TnefMessage& message)
{
    std::FILE* file = OpenStreamFile(options.file);
    if (!file)
        return false;
    auto reader = std::make_unique<TnefReader>();
    int result = ReadTnefMessage(*reader, file, message, bodies);
    return Closed(options.file, file, *reader, result) >= 0;
}

} // namespace

int RunShow(const CliOptions& options)
{
    // show holds no body but the RTF it decompresses (what that wraps
    // counts as a body).
    TnefMessage message;
    return ReadMessage(options, MessageBodies { false, false, false }, message) ? Show(options, message)
                                                                                : ExitFailure;
}

int RunBody(const CliOptions& options)
{
    TnefMessage message;
    return ReadMessage(options, MessageBodies {}, message) ? Body(options, message) : ExitFailure;
}
