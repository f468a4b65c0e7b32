#pragma once

#include "tnef/compressed_rtf.h"
#include "tnef/mapi_values.h"
#include "tnef/rtf_deencapsulate.h"
#include "tnef/tnef_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The message a TNEF stream carries, apart from its attachments' bytes: the
// summary a mail program shows, its bodies, and the messages embedded in
// it as attachments. Read by a consumer of the message-level attributes
// the attachment reader hands over as it reads the stream.

// Embedded messages are read this many levels deep, no deeper.
constexpr unsigned MaxEmbeddedDepth = 16;

enum class MessageBody { Text, Html, Rtf };

struct TnefMessage {
    int result = 0; // the attachment reader's result code for the stream
    std::string name; // an embedded message's: the name of the attachment it is

    // Texts are UTF-8; absent fields are empty optionals.
    std::optional<std::string> messageClass;
    std::optional<std::string> subject;
    std::optional<std::string> senderName;
    std::optional<std::string> senderAddress;
    std::optional<std::string> sent; // ISO 8601, UTC: 2026-12-22T10:22:05Z; none past 9999
    std::optional<std::string> received;
    std::optional<uint32_t> codePage; // of the stream's 8-bit texts
    std::optional<uint32_t> internetCodePage; // of the HTML body

    uint32_t attachments = 0;
    std::vector<TnefMessage> embedded; // in attachment order
    bool embeddedCut = false; // more messages lie deeper than MaxEmbeddedDepth

    // The bodies as stored: the plain text (UTF-8), the HTML (its bytes),
    // the RTF (decompressed) and what that RTF wraps.
    std::optional<std::string> textBody;
    std::optional<std::string> htmlBody;
    std::optional<std::string> rtfBody;
    CompressedRtfStatus rtfStatus = CompressedRtfStatus::Ok;
    RtfWrapped rtfWraps = RtfWrapped::Nothing;
};

// Which bodies a message reader holds; of the others it only notes that
// they are there. An RTF body not held whole is decompressed only until
// what it wraps is known (that counts as a body too), or whole when it
// wraps a body that is held.
struct MessageBodies {
    bool text = true;
    bool html = true;
    bool rtf = true;
};

// Reads a message's summary and bodies from the message-level attributes
// of one reader, keeping what it takes until the stream is read (the code
// page its texts are in may be named anywhere).
class TnefMessageReader : public TnefMessageConsumer {
public:
    explicit TnefMessageReader(MessageBodies bodies = {});
    TnefAttributeUse Use(uint16_t tag, uint32_t length) override;
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length) override;
    void AttributeEnd(bool complete, bool checksumOk) override;
    MapiTake Wants(const MapiPropertyHead& head) override;
    void Piece(const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset,
        uint32_t length) override;
    void Property(const MapiPropertyHead& head, const MapiValue& value) override;
    // Once the stream is read: fills the message's summary and bodies from
    // what was taken (its result, name, attachments and embedded messages
    // are not this reader's).
    void Finish(TnefMessage& message) const;
    // Forgets everything taken.
    void Clear() { taken.Clear(); }

private:
    bool HeldBody(uint16_t id) const;
    void DecideRtf();

    MessageBodies held;
    MapiTakenList taken;
    std::string pieces; // of the body being taken
    RtfDecompressor rtf;
    std::size_t rtfCheckAt = 0; // decompressed bytes at which to look at its header again
};

// Reads the stream held in `bytes`; answers the same result code the
// attachment reader gives for it (TnefOk when it read cleanly). Whatever was
// read before damage is kept.
int ReadTnefMessage(const uint8_t* bytes, std::size_t size, TnefMessage& message);

// Reads the stream of a file open for binary reading through `reader`, in
// one pass: the summary, the bodies asked for, and the embedded messages
// (each read as its bytes complete, then let go). Attachments' checksums
// are not checked. Answers the reader's code (its ReadError() may then
// name a failed read).
int ReadTnefMessage(TnefReader& reader, std::FILE* file, TnefMessage& message, MessageBodies bodies);

// Whether the body can be had: stored, or recovered from the RTF body.
bool HasMessageBody(const TnefMessage& message, MessageBody kind);

// Replaces `out` with the body: the text as UTF-8, the HTML as bytes in its
// own charset, the RTF decompressed. HTML and text fall back on what the
// RTF body wraps. False, with `out` empty, when there is no such body.
bool GetMessageBody(const TnefMessage& message, MessageBody kind, std::string& out);

// Whether the body asked for is, or is recovered from, an RTF body whose
// checksum did not match or that ended early.
bool MessageBodyFromDamagedRtf(const TnefMessage& message, MessageBody kind);

// The sender as one text: "Name <address>", or whichever of the two is there.
std::optional<std::string> MessageSender(const TnefMessage& message);
