/*
 * Collects one message into a temporary file, with its header fields also kept in memory, and
 * works out how a rewritten copy differs from it. AddHeader and AddBody both go through Write,
 * which opens the file when first needed and gives it up once the size limit is passed or a write
 * fails; after that the message takes nothing more. Header fields must come before the body and
 * Finish after both, because the empty line between them is written once. From the rewritten file,
 * ReadHeaderBlock gets the fields that HeaderEdits compares and the offset where ForEachBodyChunk
 * starts.
 */
#include "app/milter_message.h"

#include "mail/mime_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The values of the fields named `name`, in order.
std::vector<const std::string*> ValuesNamed(const std::vector<HeaderField>& fields, const std::string& name)
{
    // The pointers lead into `fields`, so they hold only while that vector is left unchanged.
    std::vector<const std::string*> values;
    for (const HeaderField& field : fields)
        if (SameName(field.name, name))
            values.push_back(&field.value);
    return values;
}

// Each name once, in the order it first appears in `before`, then `after`.
std::vector<std::string> NamesOf(
    const std::vector<HeaderField>& before, const std::vector<HeaderField>& after)
{
    // Names are compared without regard to case: "Subject" and "SUBJECT" count as one, in the
    // spelling met first.
    std::vector<std::string> names;
    for (const auto* fields : { &before, &after })
        for (const HeaderField& field : *fields)
            if (std::none_of(names.begin(), names.end(),
                    [&](const std::string& n) { return SameName(n, field.name); }))
                names.push_back(field.name);
    return names;
}

// Drops each CR before an LF: the fields are kept with "\n" between lines.
std::string WithoutCarriageReturns(const char* text, std::size_t size)
{
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        if (!(text[i] == '\r' && i + 1 < size && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// The field's text as a message carries it: every line ended by CR LF.
std::string WrittenField(const HeaderField& field)
{
    std::string line = field.name + ":";
    for (char c : field.value) {
        if (c == '\n')
            line += '\r';
        line += c;
    }
    return line + "\r\n";
}

// Reads at a given offset without moving the file's position. A short read is a success, and `got`
// is 0 at the end of the file, so callers loop until then.
bool ReadAt(int fd, char* buffer, std::size_t size, uint64_t offset, std::size_t& got)
{
    for (;;) {
        ssize_t done = pread(fd, buffer, size, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        got = std::size_t(done);
        return true;
    }
}

// Splits the header's lines into fields; false at a line that is neither a
// field nor the continuation of one.
bool ParseFields(const std::string& block, std::vector<HeaderField>& fields)
{
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find('\n', at);
        if (end == std::string::npos)
            end = block.size();
        std::string line = block.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (fields.empty())
                return false;
            // The line break and the leading white space stay in the value: "A: x", then a line of
            // tab and "y", gives " x\n\ty". AddHeader stores values in the same form, so unchanged
            // fields compare equal.
            fields.back().value += "\n" + line;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        fields.push_back({ line.substr(0, colon), line.substr(colon + 1) });
    }
    return true;
}

} // namespace

std::vector<HeaderEdit> HeaderEdits(
    const std::vector<HeaderField>& before, const std::vector<HeaderField>& after)
{
    // The nth old value of a name is paired with its nth new one, counting from 1. Old values a,
    // b, c and new values a, x give a change of number 2 to x and a deletion of number 3.
    std::vector<HeaderEdit> edits;
    std::vector<HeaderEdit> deletions;
    for (const std::string& name : NamesOf(before, after)) {
        auto old = ValuesNamed(before, name);
        auto now = ValuesNamed(after, name);
        std::size_t common = std::min(old.size(), now.size());
        for (std::size_t i = 0; i < common; ++i)
            if (*old[i] != *now[i])
                edits.push_back({ HeaderEdit::Kind::Change, name, int(i + 1), *now[i] });
        for (std::size_t i = common; i < now.size(); ++i)
            edits.push_back({ HeaderEdit::Kind::Add, name, 0, *now[i] });
        // Deletions go from the highest number down and after all other edits, so that none can
        // shift a number still to be used.
        for (std::size_t i = old.size(); i > common; --i)
            deletions.push_back({ HeaderEdit::Kind::Delete, name, int(i), {} });
    }
    edits.insert(edits.end(), deletions.begin(), deletions.end());
    return edits;
}

bool ReadHeaderBlock(int fd, std::vector<HeaderField>& fields, uint64_t& bodyOffset)
{
    constexpr std::size_t readSize = 64 * 1024;
    std::string block;
    std::vector<char> buffer(readSize);
    uint64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        if (!ReadAt(fd, buffer.data(), buffer.size(), offset, got))
            return false;
        // Steps back a few bytes, since the empty line may be split between two reads.
        std::size_t searchFrom = block.size() < 3 ? 0 : block.size() - 3;
        block.append(buffer.data(), got);
        offset += got;
        // The header ends at the first empty line, written CR LF or LF.
        std::size_t lf = block.find("\n\n", searchFrom);
        std::size_t crlf = block.find("\n\r\n", searchFrom);
        // A pattern not found gives npos, the largest value, so the minimum is the earlier match,
        // or npos when neither is there.
        std::size_t end = std::min(lf, crlf);
        if (end != std::string::npos) {
            // In "A: b\r\n\r\nHi" the match is at 5, so the body starts at 8 and the block keeps 6
            // bytes, with the last field's line end.
            bodyOffset = end + (end == lf ? 2 : 3);
            block.resize(end + 1);
            break;
        }
        // The file ended without an empty line: all of it is header and the body is empty.
        if (got == 0) {
            bodyOffset = block.size();
            break;
        }
    }
    fields.clear();
    return !block.empty() && ParseFields(block, fields);
}

bool ForEachBodyChunk(int fd, uint64_t offset, std::size_t chunkSize, const ChunkTaker& take)
{
    std::vector<char> in(chunkSize / 2 + 1);
    std::string out;
    out.reserve(chunkSize + 1);
    // The byte before `offset` is read too, so that an LF at the very start gets a CR only when
    // none stands before it.
    char previous = offset > 0 ? '\r' : 0;
    if (offset > 0) {
        std::size_t got = 0;
        if (!ReadAt(fd, &previous, 1, offset - 1, got))
            return false;
    }
    for (;;) {
        std::size_t got = 0;
        if (!ReadAt(fd, in.data(), in.size(), offset, got))
            return false;
        if (got == 0)
            break;
        offset += got;
        // Each byte in takes at most two out, so a half-size read fills at most one chunk.
        for (std::size_t i = 0; i < got; ++i) {
            // A bare LF becomes CR LF. `previous` outlives each read, so a CR LF split between two
            // reads gets no second CR.
            if (in[i] == '\n' && previous != '\r')
                out += '\r';
            out += in[i];
            previous = in[i];
        }
        if (out.size() >= chunkSize / 2) {
            if (!take(reinterpret_cast<const unsigned char*>(out.data()), out.size()))
                return false;
            out.clear();
        }
    }
    // Passes on what is left; an empty body succeeds without a call to `take`.
    return out.empty() || take(reinterpret_cast<const unsigned char*>(out.data()), out.size());
}

MilterMessage::MilterMessage(uint64_t sizeLimit)
    : maxSize(sizeLimit)
{
}

MilterMessage::~MilterMessage() { Drop(); }

void MilterMessage::Drop()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool MilterMessage::Open()
{
    if (fd >= 0)
        return true;
    // A message that was given up must not start a new file, which would lack its beginning.
    if (overSize || HasFailed())
        return false;
    fd = OpenTemporaryMailFile();
    if (fd < 0)
        failure = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return fd >= 0;
}

void MilterMessage::Write(const char* bytes, std::size_t count)
{
    if (!Open())
        return;
    // Counts the bytes as written, added CRs included, and before writing them. With a limit of
    // 10, ten bytes are kept and the eleventh drops the file.
    size += count;
    if (size > maxSize) {
        overSize = true;
        Drop();
        return;
    }
    // One write may take only part of the bytes, so the rest is tried again.
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            failure = std::string("cannot write the temporary file: ") + std::strerror(errno);
            Drop();
            return;
        }
        bytes += done;
        count -= std::size_t(done);
    }
}

void MilterMessage::AddHeader(const char* name, const char* value, bool hasLeadingSpace)
{
    // Without its leading space from the server, "x" is stored as " x", the way the written line
    // reads after the colon.
    HeaderField field { name,
        (hasLeadingSpace ? "" : " ") + WithoutCarriageReturns(value, std::strlen(value)) };
    std::string written = WrittenField(field);
    Write(written.data(), written.size());
    // Recorded only after the write went through, so that the list never holds a field the file
    // lacks.
    if (!overSize && !HasFailed())
        headers.push_back(std::move(field));
}

void MilterMessage::AddBody(const unsigned char* bytes, std::size_t count)
{
    if (!headerEnded) {
        headerEnded = true;
        Write("\r\n", 2);
    }
    Write(reinterpret_cast<const char*>(bytes), count);
}

void MilterMessage::Finish()
{
    // A message without a body still needs the empty line that ends its header; adding zero bytes
    // writes just that.
    if (!headerEnded)
        AddBody(nullptr, 0);
}

void MilterMessage::Fail(const std::string& reason)
{
    // An empty reason is replaced, so that the failure text is never left empty.
    failure = reason.empty() ? "out of memory" : reason;
    Drop();
}

std::string MilterMessage::MessageId() const
{
    // The first field of that name decides, even when its value is blank. White space and line
    // breaks around the id are cut: " <x1>" gives "<x1>".
    for (const HeaderField& field : headers) {
        if (!SameName(field.name, "Message-ID"))
            continue;
        std::size_t first = field.value.find_first_not_of(" \t\n");
        std::size_t last = field.value.find_last_not_of(" \t\n");
        return first == std::string::npos ? std::string() : field.value.substr(first, last - first + 1);
    }
    return {};
}
