#include "mail/mime_conversion.h"

#include "mail/gmime_objects.h"
#include "mail/item_mail.h"
#include "mail/mime_parts.h"
#include "mail/mime_streams.h"
#include "mail/tnef_part.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// How the conversion works: GMime parses the message over the file itself,
// so every part's content is a range of the file. Each TNEF part's range
// (from the start of its header to the end of its content) is an edit: the
// parts made from the stream take its place, between the boundary lines of
// the multipart it stands in. The output is the input's bytes from edit to
// edit, with each edit's pieces in between. A TNEF part that is a message's
// whole body turns the body into a multipart/mixed: its Content-Type and
// Content-Transfer-Encoding fields are edits of their own. Where the message
// has only a plain text and the stream an HTML body, the text part's range
// is an edit too, which puts it into a multipart/alternative beside the HTML.

namespace {

constexpr std::size_t CopyChunk = 128 * 1024;
// Multiparts and attached messages nest this deep at most; deeper parts are
// kept as they stand.
constexpr unsigned MaxPartDepth = 64;
constexpr const char* DefaultTnefName = "winmail.dat";

struct ByteRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

// The message's file, read with pread so its offset is left alone.
class InputFile {
public:
    InputFile(int fd, uint64_t fileSize)
        : descriptor(fd)
        , size(fileSize)
    {
    }

    int Descriptor() const { return descriptor; }
    uint64_t Size() const { return size; }

    // Reads exactly `count` bytes at `at`; false when the file cannot give them.
    bool Read(uint64_t at, char* to, std::size_t count) const
    {
        while (count > 0) {
            const ssize_t got = pread(descriptor, to, count, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            to += got;
            at += uint64_t(got);
            count -= std::size_t(got);
        }
        return true;
    }

    // A small range's bytes (a header, a boundary line); empty when unreadable.
    std::string Bytes(ByteRange range) const
    {
        std::string bytes(range.end - range.start, '\0');
        if (!Read(range.start, bytes.data(), bytes.size()))
            bytes.clear();
        return bytes;
    }

private:
    int descriptor;
    uint64_t size;
};

// One piece of what an edit writes: text, a range of the input, or a part
// written by GMime.
struct Piece {
    std::string text;
    std::optional<ByteRange> copy;
    GObjectRef<GMimeObject> part;
};

struct Edit {
    ByteRange range; // of the input, replaced
    std::vector<Piece> pieces;

    void Text(std::string text) { pieces.push_back(Piece { std::move(text), std::nullopt, nullptr }); }
    void Copy(ByteRange from) { pieces.push_back(Piece { "", from, nullptr }); }
    void Part(GObjectRef<GMimeObject> part) { pieces.push_back(Piece { "", std::nullopt, std::move(part) }); }
};

// The output: every byte goes to the sink, counted.
class SplicedOutput {
public:
    SplicedOutput(const InputFile& in, const MailSink& out, GMimeNewLineFormat newline)
        : input(in)
        , sink(out)
        , counted([this](const char* bytes, std::size_t size) {
            if (!sink(bytes, size))
                return false;
            written += size;
            return true;
        })
        , options(g_mime_format_options_new())
    {
        g_mime_format_options_set_newline_format(options, newline);
        partStream = NewSinkStream(counted, UINT64_MAX, progress);
    }
    ~SplicedOutput() { g_mime_format_options_free(options); }
    SplicedOutput(const SplicedOutput&) = delete;
    SplicedOutput& operator=(const SplicedOutput&) = delete;

    bool Text(const std::string& text)
    {
        if (text.empty() || counted(text.data(), text.size()))
            return true;
        return Fail("the output could not be written");
    }

    bool Copy(ByteRange range)
    {
        std::vector<char> buffer(std::min<uint64_t>(CopyChunk, range.end - range.start));
        for (uint64_t at = range.start; at < range.end;) {
            const std::size_t count = std::size_t(std::min<uint64_t>(buffer.size(), range.end - at));
            if (!input.Read(at, buffer.data(), count))
                return Fail(
                    std::string("the message could not be read: ") + std::strerror(errno ? errno : EIO));
            if (!counted(buffer.data(), count))
                return Fail("the output could not be written");
            at += count;
        }
        return true;
    }

    bool Part(GMimeObject* part)
    {
        if (g_mime_object_write_to_stream(part, options, partStream.get()) >= 0)
            return true;
        return Fail(progress.sinkFailed ? "the output could not be written"
                                        : "an attachment's bytes could not be read back");
    }

    bool Write(const Edit& edit)
    {
        for (const Piece& piece : edit.pieces) {
            const bool done = piece.part ? Part(piece.part.get())
                : piece.copy             ? Copy(*piece.copy)
                                         : Text(piece.text);
            if (!done)
                return false;
        }
        return true;
    }

    uint64_t Written() const { return written; }
    const std::string& Error() const { return error; }

private:
    bool Fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    const InputFile& input;
    const MailSink& sink;
    MailSink counted;
    GMimeFormatOptions* options;
    SinkProgress progress;
    GObjectRef<GMimeStream> partStream;
    uint64_t written = 0;
    std::string error;
};

// A TNEF stream decoded into a temporary file of its own (unlinked, so it
// goes however the process ends), read for the parts it gives.
struct DecodedStream {
    int fd = -1;
    std::FILE* file = nullptr;
    std::unique_ptr<ItemMail> mail;

    DecodedStream() = default;
    DecodedStream(const DecodedStream&) = delete;
    DecodedStream& operator=(const DecodedStream&) = delete;
    ~DecodedStream()
    {
        mail.reset();
        if (file)
            std::fclose(file);
        if (fd >= 0)
            close(fd);
    }
};

// A TNEF part where it stands in the message.
struct TnefSite {
    GMimeObject* part = nullptr;
    GMimeMultipart* parent = nullptr; // null when the part is its message's whole body
    int index = 0; // among the parent's parts
    GMimeObject* messageBody = nullptr; // of the message it lies in (an attached one's, inside one)
    std::unique_ptr<DecodedStream> stream;
    std::vector<bool> related; // attachments written beside the HTML body instead
    bool withBody = false; // the stream's bodies go first in its place
};

bool IsAttachment(GMimeObject* object)
{
    const char* disposition = g_mime_object_get_disposition(object);
    return disposition && strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0;
}

// A leaf text of the subtype, shown in place.
bool IsShownText(GMimeObject* object, const char* subtype)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return GMIME_IS_PART(object) && type && g_mime_content_type_is_type(type, "text", subtype)
        && !IsAttachment(object);
}

// Every TNEF part under `object`, in the order they stand. Signed and
// encrypted parts are left as they are: changing them would break the
// signature.
void FindTnefParts(GMimeObject* object, GMimeMultipart* parent, int index, GMimeObject* messageBody,
    unsigned depth, std::vector<TnefSite>& sites)
{
    if (depth > MaxPartDepth)
        return;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        GMimeObject* body = message ? g_mime_message_get_mime_part(message) : nullptr;
        if (body)
            FindTnefParts(body, nullptr, 0, body, depth + 1, sites);
        return;
    }
    if (GMIME_IS_MULTIPART_SIGNED(object) || GMIME_IS_MULTIPART_ENCRYPTED(object))
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            FindTnefParts(
                g_mime_multipart_get_part(multipart, i), multipart, i, messageBody, depth + 1, sites);
        return;
    }
    if (IsTnefPart(object)) {
        TnefSite site;
        site.part = object;
        site.parent = parent;
        site.index = index;
        site.messageBody = messageBody;
        sites.push_back(std::move(site));
    }
}

// The message's own text: the leaf reached down the first parts of its
// multiparts, when that is a plain text shown in place.
GMimeObject* BodyTextPart(GMimeObject* body)
{
    GMimeObject* object = body;
    for (unsigned depth = 0; object && GMIME_IS_MULTIPART(object) && depth < MaxPartDepth; ++depth) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        object
            = g_mime_multipart_get_count(multipart) > 0 ? g_mime_multipart_get_part(multipart, 0) : nullptr;
    }
    return object && IsShownText(object, "plain") ? object : nullptr;
}

// Whether the message shows an HTML text anywhere (attached messages aside).
bool HasShownHtml(GMimeObject* object, unsigned depth = 0)
{
    if (depth > MaxPartDepth)
        return false;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            if (HasShownHtml(g_mime_multipart_get_part(multipart, i), depth + 1))
                return true;
        }
        return false;
    }
    return IsShownText(object, "html");
}

// Where a leaf part's content stands in the file; false when GMime holds it
// anywhere else.
bool ContentRange(GMimeObject* part, uint64_t fileSize, ByteRange& range)
{
    GMimeDataWrapper* content = GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
    GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!stream || !IsFileStream(stream) || stream->bound_start < 0 || stream->bound_end < stream->bound_start
        || uint64_t(stream->bound_end) > fileSize)
        return false;
    range = { uint64_t(stream->bound_start), uint64_t(stream->bound_end) };
    return true;
}

// The length of the line end just before `at` (the blank line ending a
// header), 0 when there is none.
std::size_t LineEndBefore(const InputFile& input, uint64_t at)
{
    if (at == 0)
        return 0;
    const std::string last = input.Bytes({ at >= 2 ? at - 2 : 0, at });
    if (last.ends_with("\r\n"))
        return 2;
    return last.ends_with("\n") ? 1 : 0;
}

// Where the part's header begins: its first field, or (with none) the blank
// line before its content.
uint64_t PartStart(GMimeObject* part, const InputFile& input, const ByteRange& content)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(part);
    int64_t first = -1;
    for (int i = 0; headers && i < g_mime_header_list_get_count(headers); ++i) {
        const int64_t offset = g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, i));
        if (offset >= 0 && (first < 0 || offset < first))
            first = offset;
    }
    if (first >= 0 && uint64_t(first) <= content.start)
        return uint64_t(first);
    return content.start - LineEndBefore(input, content.start);
}

// From the start of the part's header to the end of its content.
bool LeafRange(GMimeObject* part, const InputFile& input, ByteRange& range)
{
    ByteRange content;
    if (!ContentRange(part, input.Size(), content))
        return false;
    range = { PartStart(part, input, content), content.end };
    return true;
}

// The header field at `start` up to the end of its last folded line, within
// the header that ends at `limit`.
ByteRange FieldRange(const std::string& header, uint64_t headerStart, uint64_t start)
{
    std::size_t at = std::size_t(start - headerStart);
    while (true) {
        const std::size_t lineEnd = header.find('\n', at);
        if (lineEnd == std::string::npos)
            return { start, headerStart + header.size() };
        at = lineEnd + 1;
        if (at >= header.size() || (header[at] != ' ' && header[at] != '\t'))
            return { start, headerStart + at };
    }
}

std::string Newline(GMimeNewLineFormat format) { return format == GMIME_NEWLINE_FORMAT_DOS ? "\r\n" : "\n"; }

// The newline the message is written with: that of its first line.
GMimeNewLineFormat NewlineOf(const InputFile& input)
{
    const std::string head = input.Bytes({ 0, std::min<uint64_t>(input.Size(), 4096) });
    const std::size_t lineEnd = head.find('\n');
    return lineEnd != std::string::npos && lineEnd > 0 && head[lineEnd - 1] == '\r'
        ? GMIME_NEWLINE_FORMAT_DOS
        : GMIME_NEWLINE_FORMAT_UNIX;
}

// A multipart's Content-Type field as GMime writes it, with a boundary of
// its making.
std::string MultipartHeader(const char* subtype, GMimeNewLineFormat newline, std::string& boundary)
{
    GObjectRef<GMimeMultipart> multipart(g_mime_multipart_new_with_subtype(subtype));
    g_mime_multipart_set_boundary(multipart.get(), nullptr);
    boundary = g_mime_multipart_get_boundary(multipart.get());
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, newline);
    GText header(g_mime_object_get_headers(GMIME_OBJECT(multipart.get()), options));
    g_mime_format_options_free(options);
    return header ? header.get() : "";
}

std::string SafeName(const char* name)
{
    std::string safe = name && name[0] ? name : DefaultTnefName;
    for (char& c : safe) {
        if (uint8_t(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return safe;
}

class Conversion {
public:
    Conversion(const InputFile& in, const MimeConversionOptions& conversionOptions)
        : input(in)
        , options(conversionOptions)
        , newline(NewlineOf(in))
        , nl(Newline(newline))
    {
    }

    // Parses the message and reads its TNEF parts; answers NoTnef, Converted
    // (the edits are ready), Damaged or Failed.
    MimeConversionOutcome Prepare();
    // Writes the message with its edits.
    bool Write(SplicedOutput& out) const;

    unsigned Parts() const { return unsigned(sites.size()); }
    const std::string& Reason() const { return reason; }

private:
    MimeConversionOutcome ReadSite(TnefSite& site);
    void PlanBodies();
    bool PlanSite(TnefSite& site);
    bool PlanTextPart(TnefSite& site, GMimeObject* text);
    bool PlanBodySite(TnefSite& site, std::vector<GObjectRef<GMimeObject>> parts);
    bool DelimiterBefore(uint64_t partStart, const std::string& boundary, uint64_t& delimiterStart) const;
    std::vector<GObjectRef<GMimeObject>> NewParts(TnefSite& site) const;

    const InputFile& input;
    const MimeConversionOptions& options;
    GMimeNewLineFormat newline;
    std::string nl;
    GObjectRef<GMimeStream> stream;
    GObjectRef<GMimeMessage> message;
    std::vector<TnefSite> sites;
    std::vector<Edit> edits;
    std::string reason;
};

MimeConversionOutcome Conversion::Prepare()
{
    EnsureGMime();
    stream = NewFileStream(input.Descriptor(), input.Size());
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    message.reset(g_mime_parser_construct_message(parser.get(), nullptr));
    GMimeObject* body = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    if (!body)
        return MimeConversionOutcome::NoTnef;
    FindTnefParts(body, nullptr, 0, body, 0, sites);
    if (sites.empty())
        return MimeConversionOutcome::NoTnef;
    for (TnefSite& site : sites) {
        const MimeConversionOutcome outcome = ReadSite(site);
        if (outcome != MimeConversionOutcome::Converted)
            return outcome;
    }
    PlanBodies();
    for (TnefSite& site : sites) {
        if (!PlanSite(site)) {
            reason = "the TNEF part " + SafeName(g_mime_part_get_filename(GMIME_PART(site.part)))
                + " does not stand where its bytes can be replaced";
            return MimeConversionOutcome::Failed;
        }
    }
    std::sort(edits.begin(), edits.end(),
        [](const Edit& a, const Edit& b) { return a.range.start < b.range.start; });
    return MimeConversionOutcome::Converted;
}

// Decodes the part into its own file and reads the stream there.
MimeConversionOutcome Conversion::ReadSite(TnefSite& site)
{
    const std::string name = SafeName(g_mime_part_get_filename(GMIME_PART(site.part)));
    site.stream = std::make_unique<DecodedStream>();
    DecodedStream& decoded = *site.stream;
    decoded.fd = OpenTemporaryMailFile();
    if (decoded.fd < 0) {
        reason = std::string("no temporary file for the TNEF part: ") + std::strerror(errno);
        return MimeConversionOutcome::Failed;
    }
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(site.part));
    GObjectRef<GMimeStream> out(g_mime_stream_fs_new(decoded.fd));
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
    // A part with no content at all decodes to nothing, which no stream is.
    errno = 0;
    if ((content && g_mime_data_wrapper_write_to_stream(content, out.get()) < 0)
        || g_mime_stream_flush(out.get()) != 0) {
        reason = "the TNEF part " + name + " could not be decoded: " + std::strerror(errno ? errno : EIO);
        return MimeConversionOutcome::Failed;
    }
    out.reset();
    const int readFd = lseek(decoded.fd, 0, SEEK_SET) == 0 ? dup(decoded.fd) : -1;
    decoded.file = readFd >= 0 ? fdopen(readFd, "rb") : nullptr;
    if (!decoded.file) {
        if (readFd >= 0)
            close(readFd);
        reason = "the TNEF part " + name + " could not be read back: " + std::strerror(errno);
        return MimeConversionOutcome::Failed;
    }
    decoded.mail = std::make_unique<ItemMail>(decoded.file);
    if (decoded.mail->ReadError() != 0) {
        reason = "the TNEF part " + name
            + " could not be read back: " + std::strerror(decoded.mail->ReadError());
        return MimeConversionOutcome::Failed;
    }
    if (!decoded.mail->IsRead()) {
        reason = "the TNEF part " + name + " is damaged: " + TnefResultText(decoded.mail->Result());
        return MimeConversionOutcome::Damaged;
    }
    site.related.assign(decoded.mail->Mail().attachments.size(), false);
    return MimeConversionOutcome::Converted;
}

// The body rule, once for each message the TNEF parts lie in: a message
// with only a plain text gets the first stream's HTML beside it; one with
// no text at all gets the first stream's bodies in that stream's place.
void Conversion::PlanBodies()
{
    std::vector<GMimeObject*> done;
    for (TnefSite& site : sites) {
        if (std::find(done.begin(), done.end(), site.messageBody) != done.end())
            continue;
        const MailItem& mail = site.stream->mail->Mail();
        if (HasShownHtml(site.messageBody)) {
            done.push_back(site.messageBody);
            continue;
        }
        GMimeObject* text = BodyTextPart(site.messageBody);
        if (!text && (mail.textBody || mail.htmlBody)) {
            site.withBody = true;
            done.push_back(site.messageBody);
        } else if (text && mail.htmlBody && text != site.part) {
            if (PlanTextPart(site, text))
                done.push_back(site.messageBody);
        }
    }
}

// The message's text part becomes a multipart/alternative of itself and
// the stream's HTML (with its inline images).
bool Conversion::PlanTextPart(TnefSite& site, GMimeObject* text)
{
    ByteRange range;
    if (!LeafRange(text, input, range))
        return false;
    const MailItem& mail = site.stream->mail->Mail();
    GObjectRef<GMimeObject> html = MailHtmlPart(mail, site.related);
    std::string boundary;
    Edit edit;
    edit.range = range;
    edit.Text(MultipartHeader("alternative", newline, boundary) + nl + "--" + boundary + nl);
    edit.Copy(range);
    edit.Text(nl + "--" + boundary + nl);
    edit.Part(std::move(html));
    edit.Text(nl + "--" + boundary + "--");
    edits.push_back(std::move(edit));
    return true;
}

std::vector<GObjectRef<GMimeObject>> Conversion::NewParts(TnefSite& site) const
{
    const MailItem& mail = site.stream->mail->Mail();
    std::vector<GObjectRef<GMimeObject>> parts;
    if (site.withBody) {
        if (GObjectRef<GMimeObject> body = MailBodyPart(mail, site.related))
            parts.push_back(std::move(body));
    }
    for (GObjectRef<GMimeObject>& part : MailContentParts(mail, site.related))
        parts.push_back(std::move(part));
    return parts;
}

// Whether the boundary line "--boundary" ends just before the part; its
// line end's start (the delimiter's own first byte) in `delimiterStart`.
bool Conversion::DelimiterBefore(
    uint64_t partStart, const std::string& boundary, uint64_t& delimiterStart) const
{
    // The line may carry transport padding after the boundary.
    const uint64_t reach = std::min<uint64_t>(partStart, boundary.size() + 1024);
    const std::string before = input.Bytes({ partStart - reach, partStart });
    if (before.size() < 2 || before.back() != '\n')
        return false;
    const std::size_t previous = before.rfind('\n', before.size() - 2);
    if (previous == std::string::npos
        || before.compare(previous + 1, boundary.size() + 2, "--" + boundary) != 0)
        return false;
    const std::size_t newlineStart = previous > 0 && before[previous - 1] == '\r' ? previous - 1 : previous;
    delimiterStart = partStart - reach + newlineStart;
    return true;
}

bool Conversion::PlanSite(TnefSite& site)
{
    std::vector<GObjectRef<GMimeObject>> parts = NewParts(site);
    if (!site.parent)
        return PlanBodySite(site, std::move(parts));
    ByteRange range;
    if (!LeafRange(site.part, input, range))
        return false;
    const std::string boundary = g_mime_multipart_get_boundary(site.parent);
    Edit edit;
    edit.range = range;
    // A part that gives nothing goes with the boundary line before it; the
    // first part of a multipart has none of its own, so an empty text
    // stands in its place.
    if (parts.empty() && !options.keepTnef) {
        uint64_t delimiterStart = 0;
        if (site.index > 0 && DelimiterBefore(range.start, boundary, delimiterStart)) {
            edit.range.start = delimiterStart;
            edits.push_back(std::move(edit));
            return true;
        }
        parts.push_back(MailEmptyTextPart());
    }
    const std::string delimiter = nl + "--" + boundary + nl;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            edit.Text(delimiter);
        edit.Part(std::move(parts[i]));
    }
    if (options.keepTnef) {
        if (!parts.empty())
            edit.Text(delimiter);
        edit.Copy(range);
    }
    edits.push_back(std::move(edit));
    return true;
}

// A TNEF part that is its message's whole body: the body becomes a
// multipart/mixed of the new parts, whose Content-Type takes the place of
// the part's; its Content-Transfer-Encoding goes (with the original part
// kept, both go into it).
bool Conversion::PlanBodySite(TnefSite& site, std::vector<GObjectRef<GMimeObject>> parts)
{
    ByteRange content;
    if (!ContentRange(site.part, input.Size(), content))
        return false;
    const uint64_t headerEnd = content.start - LineEndBefore(input, content.start);
    const uint64_t headerStart = PartStart(site.part, input, content);
    const std::string header = input.Bytes({ headerStart, headerEnd });
    if (header.size() != headerEnd - headerStart)
        return false;

    // The fields that describe the TNEF part's content.
    std::vector<ByteRange> fields;
    GMimeHeaderList* headers = g_mime_object_get_header_list(site.part);
    for (int i = 0; headers && i < g_mime_header_list_get_count(headers); ++i) {
        GMimeHeader* field = g_mime_header_list_get_header_at(headers, i);
        const char* name = g_mime_header_get_name(field);
        const int64_t offset = g_mime_header_get_offset(field);
        if (offset < int64_t(headerStart) || uint64_t(offset) >= headerEnd
            || (strcasecmp(name, "Content-Type") != 0 && strcasecmp(name, "Content-Transfer-Encoding") != 0))
            continue;
        fields.push_back(FieldRange(header, headerStart, uint64_t(offset)));
    }
    std::sort(fields.begin(), fields.end(),
        [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });

    std::string boundary;
    Edit type;
    type.Text(MultipartHeader("mixed", newline, boundary));
    type.range = fields.empty() ? ByteRange { headerEnd, headerEnd } : fields.front();
    std::string kept; // the removed fields, for the kept part
    for (std::size_t i = 0; i < fields.size(); ++i) {
        kept += input.Bytes(fields[i]);
        if (i > 0)
            edits.push_back(Edit { fields[i], {} });
    }
    if (!fields.empty() && !kept.ends_with("\n"))
        kept += nl;
    edits.push_back(std::move(type));

    if (parts.empty() && !options.keepTnef)
        parts.push_back(MailEmptyTextPart());
    const std::string delimiter = "--" + boundary + nl;
    Edit body;
    body.range = content;
    for (GObjectRef<GMimeObject>& part : parts) {
        body.Text(body.pieces.empty() ? delimiter : nl + delimiter);
        body.Part(std::move(part));
    }
    if (options.keepTnef) {
        body.Text(body.pieces.empty() ? delimiter : nl + delimiter);
        body.Text(kept + nl);
        body.Copy(content);
    }
    body.Text(nl + "--" + boundary + "--" + (content.end == input.Size() ? nl : ""));
    edits.push_back(std::move(body));
    return true;
}

bool Conversion::Write(SplicedOutput& out) const
{
    uint64_t at = 0;
    for (const Edit& edit : edits) {
        if (!out.Copy({ at, edit.range.start }) || !out.Write(edit))
            return false;
        at = edit.range.end;
    }
    return out.Copy({ at, input.Size() });
}

} // namespace

int OpenTemporaryMailFile()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        folder = "/tmp";
    int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT))
        return fd;
    std::string path = std::string(folder) + "/tobrin-mime-XXXXXX";
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(path.c_str());
    return fd;
}

MimeConversionResult ConvertMimeMessage(int fd, const MailSink& sink, const MimeConversionOptions& options)
{
    MimeConversionResult result;
    struct stat status { };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.outcome = MimeConversionOutcome::Failed;
        result.reason
            = S_ISREG(status.st_mode) || status.st_mode == 0 ? std::strerror(errno) : "not a regular file";
        return result;
    }
    const InputFile input(fd, uint64_t(status.st_size));
    Conversion conversion(input, options);
    result.outcome = conversion.Prepare();
    result.reason = conversion.Reason();
    if (result.outcome == MimeConversionOutcome::Failed)
        return result;
    if (result.outcome != MimeConversionOutcome::Converted && !options.writeUnchanged)
        return result;

    EnsureGMime();
    SplicedOutput out(input, sink, NewlineOf(input));
    bool written;
    if (result.outcome == MimeConversionOutcome::Converted) {
        written = conversion.Write(out);
        result.tnefParts = conversion.Parts();
    } else {
        written = out.Copy({ 0, input.Size() });
    }
    result.bytesWritten = out.Written();
    if (!written) {
        result.outcome = MimeConversionOutcome::Failed;
        result.reason = out.Error();
    }
    return result;
}
