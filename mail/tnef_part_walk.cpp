/*
 * Walks the TNEF parts of one message or of an mbox, handing each out as a decoded temporary file
 * with its label and the headers of the message around it. NextMessage parses one message and
 * collects its parts and their labels; Next serves them one at a time and moves on when they run
 * out. The part pointers are borrowed from the current message, so they last only until the next
 * one is parsed.
 */
#include "mail/tnef_part_walk.h"

#include "mail/tnef_part.h"
#include "tnef/attachment_files.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The label of a TNEF part without a usable name: the name Outlook gives it.
constexpr const char* DefaultPartName = "winmail.dat";

// The labels of a message's TNEF parts: each part's reduced name, numbered
// where one repeats; in an mbox after the message's number.
std::vector<std::string> PartLabels(const std::vector<GMimePart*>& parts, unsigned message, bool inMbox)
{
    RunFileNames names;
    std::vector<std::string> labels;
    for (GMimePart* part : parts) {
        const char* name = g_mime_part_get_filename(part);
        std::string saveName = name ? SaveNameOf(name) : std::string();
        std::string label = names.Claim(saveName.empty() ? DefaultPartName : saveName);
        // The names start afresh with each message, so in an mbox the number keeps labels apart:
        // "winmail.dat" in the third message becomes "3/winmail.dat".
        labels.push_back(inMbox ? std::to_string(message) + "/" + label : label);
    }
    return labels;
}

} // namespace

void FindTnefParts(GMimeObject* object, unsigned depth, std::vector<GMimePart*>& parts)
{
    // Each multipart or enclosed message uses up one level, which bounds the recursion on deeply
    // nested input. Anything below the limit is passed over without an error.
    if (!object || depth == 0)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            FindTnefParts(g_mime_multipart_get_part(multipart, i), depth - 1, parts);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner)
            FindTnefParts(g_mime_message_get_mime_part(inner), depth - 1, parts);
    } else if (IsTnefPart(object)) {
        parts.push_back(GMIME_PART(object));
    }
}

bool WriteDecodedPart(GMimePart* part, int fd)
{
    GObjectRef<GMimeStream> decoded = DecodedContent(part);
    GObjectRef<GMimeStream> out(g_mime_stream_fs_new(fd));
    // Without this the stream would close `fd` when it goes, while the caller still needs it.
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
    // Cleared so that Next does not report a stale errno when GMime fails without setting one.
    errno = 0;
    // A part without content is no failure: nothing is written and the file stays empty.
    if (decoded && g_mime_stream_write_to_stream(decoded.get(), out.get()) < 0)
        return false;
    if (g_mime_stream_flush(out.get()) != 0)
        return false;
    // Rewound because the FILE later opened on this descriptor starts reading at its current
    // offset.
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

TnefPartWalk::TnefPartWalk(int fd, bool mbox)
    : inMbox(mbox)
{
    EnsureGMime();
    GObjectRef<GMimeStream> input(g_mime_stream_fs_new(fd));
    parser.reset(g_mime_parser_new_with_stream(input.get()));
    g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    // Contents stay in the file, read only when a part is decoded.
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
}

bool TnefPartWalk::NextMessage()
{
    parts.clear();
    labels.clear();
    nextPart = 0;
    message.reset();
    if (ended)
        return false;
    // Set before parsing: a single message is tried once, and the next call ends the walk.
    if (!inMbox)
        ended = true;
    if (inMbox && g_mime_parser_eos(parser.get())) {
        ended = true;
        return false;
    }
    message.reset(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        ended = true;
        return false;
    }
    ++messageNumber;
    FindTnefParts(g_mime_message_get_mime_part(message.get()), MaxPartDepth, parts);
    // Kept parallel to `parts`: Next uses one index for both.
    labels = PartLabels(parts, messageNumber, inMbox);
    return true;
}

namespace {

// An address list as a mail program shows it; empty for none.
std::string AddressText(InternetAddressList* list)
{
    if (!list || internet_address_list_length(list) == 0)
        return std::string();
    GText text(internet_address_list_to_string(list, nullptr, FALSE));
    return text ? std::string(text.get()) : std::string();
}

HoldingMessage HeadersOf(GMimeMessage* message)
{
    HoldingMessage held;
    held.from = AddressText(g_mime_message_get_from(message));
    held.to = AddressText(g_mime_message_get_to(message));
    if (const char* subject = g_mime_message_get_subject(message))
        held.subject = subject;
    if (GDateTime* date = g_mime_message_get_date(message))
        held.date = g_date_time_to_unix(date);
    return held;
}

} // namespace

bool TnefPartWalk::Next(TnefPartFile& part, int& error)
{
    // A loop, not a single step, since messages without TNEF parts are skipped.
    while (nextPart == parts.size()) {
        if (!NextMessage())
            return false;
    }
    const int fd = NewUnnamedTemporaryFile();
    if (fd < 0 || !WriteDecodedPart(parts[nextPart], fd) || !(part.file = ::fdopen(fd, "rb"))) {
        // Saved before close, which may change errno. `error` is written only on failure, so a
        // caller that sets it to 0 first can tell a failure from the end of the walk, as both
        // return false.
        error = errno ? errno : EIO;
        if (fd >= 0)
            ::close(fd);
        ended = true;
        parts.clear();
        return false;
    }
    part.label = labels[nextPart];
    part.message = messageNumber;
    part.partsInMessage = parts.size();
    part.heldBy = HeadersOf(message.get());
    ++nextPart;
    return true;
}

// Uses up the walk: the remaining messages are parsed to be counted, and Next then finds nothing
// more. The current message's rest is taken first because NextMessage clears it: with three parts
// and one handed out, the count starts at 2.
std::size_t TnefPartWalk::CountRest()
{
    std::size_t count = parts.size() - nextPart;
    while (NextMessage())
        count += parts.size();
    return count;
}
