#include "app/milter_filter.h"

#include "app/milter_log.h"
#include "app/milter_message.h"
#include "mail/mail_sink.h"
#include "mail/mime_conversion.h"

#include <libmilter/mfapi.h>

#include <exception>
#include <memory>
#include <unistd.h>

namespace {

// The actions the filter uses, and the protocol steps it does without
// (or needs no reply for); the server gives each value with its leading
// space, so a field is kept exactly as it came.
constexpr unsigned long UsedActions = SMFIF_CHGHDRS | SMFIF_ADDHDRS | SMFIF_CHGBODY;
constexpr unsigned long SkippedSteps = SMFIP_NOCONNECT | SMFIP_NOHELO | SMFIP_NOMAIL | SMFIP_NORCPT
    | SMFIP_NOUNKNOWN | SMFIP_NODATA | SMFIP_NOEOH | SMFIP_NR_HDR | SMFIP_NR_BODY | SMFIP_HDR_LEADSPC;
constexpr std::size_t BodyChunkSize = 64 * 1024;

// Set once before libmilter starts its threads, then only read.
MilterOptions settings;

char FilterName[] = "tobrin-milter";
char QueueIdMacro[] = "i";
char TempFailCode[] = "451";

// What one SMTP connection keeps between callbacks.
struct MilterSession {
    bool leadingSpace = false;
    bool headerReplies = true;
    // Without replies to body pieces the server sends them without waiting;
    // a message past --max-size is then let through at its end instead.
    bool bodyReplies = true;
    std::unique_ptr<MilterMessage> message;
};

MilterSession* SessionOf(SMFICTX* ctx)
{
    auto* session = static_cast<MilterSession*>(smfi_getpriv(ctx));
    if (!session) {
        session = new MilterSession;
        smfi_setpriv(ctx, session);
    }
    return session;
}

MilterMessage& MessageOf(MilterSession& session)
{
    if (!session.message)
        session.message = std::make_unique<MilterMessage>(settings.maxSize);
    return *session.message;
}

// "QUEUEID: " and the message id, for every line about a message.
std::string MessageLabel(SMFICTX* ctx, const MilterMessage& message)
{
    const char* queueId = smfi_getsymval(ctx, QueueIdMacro);
    std::string label = queueId && *queueId ? queueId : "NOQUEUE";
    std::string messageId = message.MessageId();
    if (!messageId.empty())
        label += " message-id=" + messageId;
    return label + ": ";
}

sfsistat RefuseForNow(SMFICTX* ctx, const char* extendedCode, const std::string& text)
{
    std::string reply = text;
    // A reply text may not hold a bare percent sign or line break.
    for (char& c : reply)
        if (c == '%' || c == '\r' || c == '\n')
            c = ' ';
    smfi_setreply(ctx, TempFailCode, const_cast<char*>(extendedCode), reply.data());
    return SMFIS_TEMPFAIL;
}

std::string ValueToSend(const MilterSession& session, const std::string& value)
{
    if (session.leadingSpace || value.empty() || value[0] != ' ')
        return value;
    return value.substr(1);
}

bool ApplyEdit(SMFICTX* ctx, const MilterSession& session, const HeaderEdit& edit)
{
    std::string name = edit.name;
    std::string value = ValueToSend(session, edit.value);
    switch (edit.kind) {
    case HeaderEdit::Kind::Change:
        return smfi_chgheader(ctx, name.data(), edit.index, value.data()) == MI_SUCCESS;
    case HeaderEdit::Kind::Add:
        return smfi_addheader(ctx, name.data(), value.data()) == MI_SUCCESS;
    case HeaderEdit::Kind::Delete:
        return smfi_chgheader(ctx, name.data(), edit.index, nullptr) == MI_SUCCESS;
    }
    return false;
}

// Replaces the body and the header fields that differ. Once the first
// change is sent the message can no longer pass as it came: a failure then
// refuses it for now, so that the sender keeps it and tries again.
sfsistat ApplyConversion(SMFICTX* ctx, const MilterSession& session, const MilterMessage& message,
    int converted, const MimeConversionResult& result, const std::string& label)
{
    std::vector<HeaderField> fields;
    uint64_t bodyOffset = 0;
    if (!ReadHeaderBlock(converted, fields, bodyOffset)) {
        MilterLog(
            MilterLogLevel::Error, label + "the converted message has no readable header: passed unchanged");
        return SMFIS_CONTINUE;
    }
    std::vector<HeaderEdit> edits = HeaderEdits(message.Headers(), fields);
    bool sent = false;
    try {
        sent = ForEachBodyChunk(
            converted, bodyOffset, BodyChunkSize, [ctx](const unsigned char* bytes, std::size_t size) {
                return smfi_replacebody(ctx, const_cast<unsigned char*>(bytes), int(size)) == MI_SUCCESS;
            });
        for (std::size_t i = 0; sent && i < edits.size(); ++i)
            sent = ApplyEdit(ctx, session, edits[i]);
    } catch (const std::exception&) {
        sent = false;
    }
    if (!sent) {
        MilterLog(MilterLogLevel::Error,
            label + "the server took only part of the converted message: refused for now");
        return RefuseForNow(ctx, "4.3.0", "the message could not be converted; please try again later");
    }
    MilterLog(MilterLogLevel::Info,
        label + "converted " + std::to_string(result.tnefParts)
            + (result.tnefParts == 1 ? " TNEF part, " : " TNEF parts, ") + std::to_string(message.Size())
            + " bytes in, " + std::to_string(result.bytesWritten) + " bytes out");
    return SMFIS_CONTINUE;
}

// Closes the converted message's file however the conversion ends.
struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

sfsistat ConvertMessage(
    SMFICTX* ctx, const MilterSession& session, MilterMessage& message, const std::string& label)
{
    if (message.IsOverSize()) {
        MilterLog(MilterLogLevel::Info, label + "larger than --max-size: passed unchanged");
        return SMFIS_CONTINUE;
    }
    message.Finish();
    if (message.HasFailed()) {
        MilterLog(MilterLogLevel::Error, label + message.Failure() + ": passed unchanged");
        return SMFIS_CONTINUE;
    }
    // The converted message's file is made at its first byte: most mail holds
    // no TNEF, and the server keeps the original of what passes unchanged.
    FileCloser converted { -1 };
    MailSink toFile;
    bool noFile = false;
    const MailSink sink = [&](const char* bytes, std::size_t size) {
        if (!toFile && !noFile) {
            converted.fd = OpenTemporaryMailFile();
            noFile = converted.fd < 0;
            if (!noFile)
                toFile = FdSink(converted.fd);
        }
        return toFile && toFile(bytes, size);
    };
    MimeConversionOptions options;
    options.keepTnef = settings.keepTnef;
    options.writeUnchanged = false;
    MimeConversionResult result = ConvertMimeMessage(message.File(), sink, options);
    if (noFile) {
        MilterLog(MilterLogLevel::Error, label + "cannot make a temporary file: passed unchanged");
        return SMFIS_CONTINUE;
    }
    switch (result.outcome) {
    case MimeConversionOutcome::NoTnef:
        return SMFIS_CONTINUE;
    case MimeConversionOutcome::Damaged:
        if (settings.onDamage == DamageAction::TempFail) {
            MilterLog(
                MilterLogLevel::Warning, label + "damaged TNEF part, refused for now: " + result.reason);
            return RefuseForNow(ctx, "4.6.0", "damaged TNEF part: " + result.reason);
        }
        MilterLog(MilterLogLevel::Warning, label + "damaged TNEF part, passed unchanged: " + result.reason);
        return SMFIS_CONTINUE;
    case MimeConversionOutcome::Failed:
        MilterLog(MilterLogLevel::Error, label + "conversion failed, passed unchanged: " + result.reason);
        return SMFIS_CONTINUE;
    case MimeConversionOutcome::Converted:
        return ApplyConversion(ctx, session, message, converted.fd, result, label);
    }
    return SMFIS_CONTINUE;
}

// Every callback below catches what the conversion or an allocation may
// throw: before anything was changed the message then passes as it came.

sfsistat Negotiate(SMFICTX* ctx, unsigned long actions, unsigned long steps, unsigned long, unsigned long,
    unsigned long* usedActions, unsigned long* usedSteps, unsigned long* actions2, unsigned long* steps2)
{
    if ((actions & UsedActions) != UsedActions) {
        MilterLog(MilterLogLevel::Error, "the server does not let filters replace headers and bodies");
        return SMFIS_REJECT;
    }
    try {
        MilterSession* session = SessionOf(ctx);
        *usedActions = UsedActions;
        *usedSteps = steps & SkippedSteps;
        *actions2 = 0;
        *steps2 = 0;
        session->leadingSpace = (*usedSteps & SMFIP_HDR_LEADSPC) != 0;
        session->headerReplies = (*usedSteps & SMFIP_NR_HDR) == 0;
        session->bodyReplies = (*usedSteps & SMFIP_NR_BODY) == 0;
        return SMFIS_CONTINUE;
    } catch (const std::exception&) {
        return SMFIS_REJECT;
    }
}

sfsistat Header(SMFICTX* ctx, char* name, char* value)
{
    MilterSession* session = nullptr;
    try {
        session = SessionOf(ctx);
        MessageOf(*session).AddHeader(name, value, session->leadingSpace);
    } catch (const std::exception& e) {
        if (session && session->message)
            session->message->Fail(e.what());
    }
    return session && !session->headerReplies ? SMFIS_NOREPLY : SMFIS_CONTINUE;
}

sfsistat Body(SMFICTX* ctx, unsigned char* bytes, size_t size)
{
    MilterSession* session = nullptr;
    try {
        session = SessionOf(ctx);
        MilterMessage& message = MessageOf(*session);
        message.AddBody(bytes, size);
        if (message.IsOverSize() && session->bodyReplies) {
            // The rest of the message need not come: it passes as it is.
            MilterLog(MilterLogLevel::Info,
                MessageLabel(ctx, message) + "larger than --max-size: passed unchanged");
            session->message.reset();
            return SMFIS_ACCEPT;
        }
    } catch (const std::exception& e) {
        if (session && session->message)
            session->message->Fail(e.what());
    }
    return session && !session->bodyReplies ? SMFIS_NOREPLY : SMFIS_CONTINUE;
}

sfsistat EndOfMessage(SMFICTX* ctx)
{
    std::unique_ptr<MilterMessage> message;
    std::string label = "NOQUEUE: ";
    try {
        MilterSession* session = SessionOf(ctx);
        message = std::move(session->message);
        if (!message)
            message = std::make_unique<MilterMessage>(settings.maxSize);
        label = MessageLabel(ctx, *message);
        return ConvertMessage(ctx, *session, *message, label);
    } catch (const std::exception& e) {
        MilterLog(MilterLogLevel::Error, label + "conversion failed, passed unchanged: " + e.what());
        return SMFIS_CONTINUE;
    }
}

sfsistat Abort(SMFICTX* ctx)
{
    if (auto* session = static_cast<MilterSession*>(smfi_getpriv(ctx)))
        session->message.reset();
    return SMFIS_CONTINUE;
}

sfsistat Close(SMFICTX* ctx)
{
    delete static_cast<MilterSession*>(smfi_getpriv(ctx));
    smfi_setpriv(ctx, nullptr);
    return SMFIS_CONTINUE;
}

} // namespace

bool RegisterMilterFilter(const MilterOptions& options)
{
    settings = options;
    smfiDesc description {};
    description.xxfi_name = FilterName;
    description.xxfi_version = SMFI_VERSION;
    description.xxfi_flags = UsedActions;
    description.xxfi_header = Header;
    description.xxfi_body = Body;
    description.xxfi_eom = EndOfMessage;
    description.xxfi_abort = Abort;
    description.xxfi_close = Close;
    description.xxfi_negotiate = Negotiate;
    if (smfi_register(description) != MI_SUCCESS) {
        MilterLog(MilterLogLevel::Error, "libmilter refused the filter");
        return false;
    }
    return true;
}
