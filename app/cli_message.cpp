#include "app/cli_message.h"
#include "app/cli_input.h"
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
void JsonSummary(std::string& out, const TnefMessage& message, bool recursive, const std::string& indent,
    const std::string& part = "")
{
    const std::string next = ",\n" + indent;
    out += "{\n" + indent;
    if (!part.empty())
        out += "\"part\": " + JsonString(part) + next;
    out += "\"class\": " + JsonText(message.messageClass);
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
    // The mark can sit on any level, so the tree is searched depth first until one is found.
    for (const TnefMessage& embedded : message.embedded) {
        if (AnyEmbeddedCut(embedded))
            return true;
    }
    return false;
}

// How one of several parts' summaries is set out: its label, and as JSON
// whether it is the first member of the output's array.
struct ShownPart {
    std::string label;
    bool first = true;
};

// The summary: alone, or a part's after a "Part: LABEL" line (as JSON, a
// member of an array, with "part" first). A part whose stream has no
// header shows only that line (JSON: only its label).
std::string SummaryText(const CliOptions& options, const TnefMessage& message, const ShownPart* part)
{
    std::string summary;
    const bool read = TnefHeaderRead(message.result);
    if (!part) {
        if (read && options.json) {
            JsonSummary(summary, message, options.recursive, "  ");
            summary += '\n';
        } else if (read) {
            PlainSummary(summary, message, options.recursive, "");
        }
        return summary;
    }
    if (options.json) {
        summary = part->first ? "[\n  " : ",\n  ";
        if (read)
            JsonSummary(summary, message, options.recursive, "    ", part->label);
        else
            summary += "{\"part\": " + JsonString(part->label) + "}";
        return summary;
    }
    if (!part->first)
        summary += '\n';
    PlainLine(summary, "Part", part->label);
    if (read)
        PlainSummary(summary, message, options.recursive, "");
    return summary;
}

int Show(const CliOptions& options, const TnefMessage& message, const ShownPart* part = nullptr)
{
    Output out;
    bool embeddedDamage = false;
    out.Write(SummaryText(options, message, part));
    if (TnefHeaderRead(message.result)) {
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

// -1, with the reason printed, when the reader could not read the stream.
int Checked(const CliOptions& options, const TnefReader& reader, int result)
{
    if (reader.ReadError() == 0)
        return result;
    Report(DisplayName(options), std::strerror(reader.ReadError()));
    return -1;
}

} // namespace

int ReadStreamFile(const CliOptions& options, TnefReader& reader, TnefAttachmentList& list)
{
    return Checked(options, reader, reader.Read(options.stream, list));
}

namespace {

// The message the stream holds, in one pass, with the bodies asked for;
// false, with the reason printed, when the stream cannot be read.
bool ReadMessage(const CliOptions& options, const MessageBodies& bodies, TnefMessage& message)
{
    auto reader = std::make_unique<TnefReader>();
    int result = ReadTnefMessage(*reader, options.stream, message, bodies);
    return Checked(options, *reader, result) >= 0;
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

int RunShowParts(const CliOptions& options, CliParts& parts)
{
    int status = ExitOk;
    ShownPart shown;
    CliOptions part;
    while (parts.Next(options, part)) {
        TnefMessage message;
        shown.label = part.part;
        if (!ReadMessage(part, MessageBodies { false, false, false }, message)) {
            status = ExitFailure;
            continue;
        }
        if (Show(part, message, &shown) != ExitOk)
            status = ExitFailure;
        shown.first = false;
    }
    if (options.json) {
        Output out;
        out.Write(shown.first ? "[]\n" : "\n]\n");
        if (!out.Finish())
            status = ExitFailure;
    }
    return parts.Failed() ? ExitFailure : status;
}

int RunBodyParts(const CliOptions& options, CliParts& parts)
{
    CliOptions part;
    if (!parts.Next(options, part))
        return ExitFailure;
    if (const std::size_t rest = parts.CountRest())
        Report(DisplayName(options),
            "warning: " + std::to_string(rest + 1) + " TNEF parts; the body written is the first's, "
                + Escaped(part.part));
    return RunBody(part);
}
