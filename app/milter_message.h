#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the milter does with one message, apart from the milter protocol
// itself: it collects the header fields and the body as the mail server
// hands them over into an unlinked temporary file, has the message
// converted into a second one, and works out the smallest set of header
// changes and the body that turn the first into the second.

// A header field as received: its name and everything after the colon
// (the leading space included), continuation lines joined by "\n".
struct HeaderField {
    std::string name;
    std::string value;
};

// One change to the message's header, as the milter protocol makes it.
// Indices count the fields of that name from 1, in order.
struct HeaderEdit {
    enum class Kind { Change, Add, Delete };
    Kind kind = Kind::Change;
    std::string name;
    int index = 0;
    std::string value;
};

// The edits that turn the fields `before` into `after`: per name
// (compared without regard to case), the n-th field of the one is the n-th
// of the other; a differing value is changed, fields only `after` has are
// added, fields only `before` has are deleted, the highest index first so
// that no deletion moves a field another edit names.
std::vector<HeaderEdit> HeaderEdits(
    const std::vector<HeaderField>& before, const std::vector<HeaderField>& after);

// The header fields at the start of the message in `fd` and the offset of
// its body (after the empty line). False when the file cannot be read or
// holds no complete header.
bool ReadHeaderBlock(int fd, std::vector<HeaderField>& fields, uint64_t& bodyOffset);

// Hands the bytes of `fd` from `offset` to its end to `take` in pieces of
// at most `chunkSize`, every line ended by CR LF as the milter protocol
// carries a body (a bare LF gets its CR). False when a read fails or
// `take` refuses.
using ChunkTaker = std::function<bool(const unsigned char* bytes, std::size_t size)>;
bool ForEachBodyChunk(int fd, uint64_t offset, std::size_t chunkSize, const ChunkTaker& take);

// One message being received. Its bytes go to a temporary file as they
// arrive, the header fields in the form they are written in (CR LF line
// ends), until the message grows beyond `maxSize`: from then on nothing
// more is kept and the message is to pass untouched.
class MilterMessage {
public:
    explicit MilterMessage(uint64_t sizeLimit);
    ~MilterMessage();
    MilterMessage(const MilterMessage&) = delete;
    MilterMessage& operator=(const MilterMessage&) = delete;

    // `value` as the server gave it: with its leading space when
    // `hasLeadingSpace`, else without (one space is then written).
    void AddHeader(const char* name, const char* value, bool hasLeadingSpace);
    void AddBody(const unsigned char* bytes, std::size_t size);
    // Ends the header when no body came, so the file holds a whole message.
    void Finish();
    // Gives the message up (an allocation failed): it passes untouched.
    void Fail(const std::string& reason);

    bool IsOverSize() const { return overSize; }
    bool HasFailed() const { return !failure.empty(); }
    const std::string& Failure() const { return failure; }
    uint64_t Size() const { return size; }
    // The open file holding the message, -1 when none is kept.
    int File() const { return fd; }
    const std::vector<HeaderField>& Headers() const { return headers; }
    // The value of the first Message-ID field, trimmed; empty without one.
    std::string MessageId() const;

private:
    bool Open();
    void Write(const char* bytes, std::size_t count);
    void Drop();
    uint64_t maxSize;
    uint64_t size = 0;
    int fd = -1;
    bool overSize = false;
    bool headerEnded = false;
    std::string failure;
    std::vector<HeaderField> headers;
};
