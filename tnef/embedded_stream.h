#pragma once

#include "tnef/extraction.h"
#include "tnef/item_kind.h"
#include "tnef/message.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The messages embedded in a stream as attachments, as a tree: each read by
// the same reader over the attachment's held bytes (shared, never copied),
// as soon as they are complete, down to MaxEmbeddedDepth, its damage its
// own. What a message holds is kept as names, sizes and states once its
// bytes are let go.

struct EmbeddedStream;

// One attachment of an embedded message.
struct EmbeddedEntry {
    std::string name;
    uint32_t size = 0;
    bool complete = true;
    bool checksumOk = true;
    bool cut = false; // a message nested too deep to be read
    bool item = false; // an attached Outlook item
    TnefItemKind itemKind = TnefItemKind::Message;
    // An item listed in its form: the extension its name then takes.
    std::string extension;
    std::unique_ptr<EmbeddedStream> message; // when it is a message read in turn
};

struct EmbeddedStream {
    int result = TnefOk;
    uint64_t trailingBytes = 0; // after its end, not TNEF
    std::vector<EmbeddedEntry> entries;
    TnefMessage summary; // when summaries are read: the message's own
};

// Sees each attachment of an embedded message while its bytes are held;
// answers whether a message among them is to be read in turn.
using EntryHook = std::function<bool(TnefAttachment&, EmbeddedEntry&)>;

struct EmbeddedReading {
    // Without a hook, a complete message among the attachments is read.
    EntryHook take;
    // Each message's summary too (its bodies only noted), and no checksums.
    bool summaries = false;
    // With an extraction, its attachments are handed to it while their
    // bytes are held, and only the messages it wants are read in turn.
    ExtractedMessage* saving = nullptr;
};

// Reads the message an attachment is; `depth` counts the messages it lies
// in, itself included.
std::unique_ptr<EmbeddedStream> ReadEmbeddedStream(
    const TnefAttachment& message, unsigned depth, const EmbeddedReading& reading);
inline std::unique_ptr<EmbeddedStream> ReadEmbeddedStream(
    const TnefAttachment& message, unsigned depth, const EntryHook& take)
{
    return ReadEmbeddedStream(message, depth, EmbeddedReading { take, false, nullptr });
}
inline std::unique_ptr<EmbeddedStream> ReadEmbeddedStream(
    const TnefAttachment& message, unsigned depth, ExtractedMessage* saving)
{
    return ReadEmbeddedStream(message, depth, EmbeddedReading { nullptr, false, saving });
}

// An embedded message read with its summary, as the message summary tree
// holds it: its name, result, attachments and the messages inside it.
TnefMessage EmbeddedSummary(const std::string& name, EmbeddedStream& stream);
