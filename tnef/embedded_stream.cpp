/*
 * Reads an attached message into a tree of entries and folds such a tree into nested summaries.
 * The reader's completion hook records each attachment, decides whether it is a message to read in
 * turn, and recurses while the bytes are still there; names are filled in only after the reader
 * returns. When an extraction is attached, the same hook passes attachments to it, and its answer
 * steers the descent.
 */
#include "tnef/embedded_stream.h"

std::unique_ptr<EmbeddedStream> ReadEmbeddedStream(
    const TnefAttachment& message, unsigned depth, const EmbeddedReading& reading)
{
    auto stream = std::make_unique<EmbeddedStream>();
    // Readers hold a buffer: not on the stack, however deep.
    auto reader = std::make_unique<TnefReader>();
    TnefMessageReader summary(MessageBodies { false, false, false });
    if (reading.summaries) {
        reader->SetMessageConsumer(&summary);
        reader->SetAttachmentChecksums(false);
    }
    reader->SetCompletionHook([&](TnefAttachment& attachment) {
        EmbeddedEntry entry;
        entry.size = attachment.Size();
        entry.complete = attachment.IsComplete();
        entry.item = attachment.IsItem();
        entry.itemKind = attachment.ItemKind();
        // With summaries the reader computes no checksums, so every entry counts as matching.
        entry.checksumOk = reading.summaries || attachment.ChecksumOk(); // while the bytes are held
        ExtractedMessage* inner = reading.saving ? reading.saving->Take(attachment) : nullptr;
        // An extraction takes precedence: when one is set, the take hook is not called at all.
        bool descend = reading.saving ? inner != nullptr
            : reading.take            ? reading.take(attachment, entry)
                                      : entry.complete;
        if (descend && IsEmbeddedMessage(attachment)) {
            EmbeddedReading deeper = reading;
            deeper.saving = inner;
            // The message itself stays listed as an entry; only its contents go unread.
            if (depth >= MaxEmbeddedDepth)
                entry.cut = true;
            else
                entry.message = ReadEmbeddedStream(attachment, depth + 1, deeper);
        }
        // Must come after the recursion, which reads the nested message from these same bytes.
        attachment.ReleaseData();
        stream->entries.push_back(std::move(entry));
    });
    TnefAttachmentList list;
    stream->result = reader->ReadEmbedded(message, list);
    stream->trailingBytes = reader->TrailingBytes();
    // Names are final once the stream is read.
    std::size_t index = 0;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a), ++index) {
        EmbeddedEntry& entry = stream->entries[index];
        entry.name = entry.extension.empty() ? std::string(a->Name())
                                             : NameWithExtension(a->Name(), entry.extension);
    }
    if (reading.summaries)
        summary.Finish(stream->summary);
    if (reading.saving)
        reading.saving->End(stream->result, stream->trailingBytes, list);
    return stream;
}

TnefMessage EmbeddedSummary(const std::string& name, EmbeddedStream& stream)
{
    // Moves the summary out, so a stream can be folded only once.
    TnefMessage message = std::move(stream.summary);
    message.name = name;
    message.result = stream.result;
    message.attachments = uint32_t(stream.entries.size());
    for (EmbeddedEntry& entry : stream.entries) {
        // Covers cuts directly in this message; a deeper one is marked on the nested message it
        // occurs in.
        message.embeddedCut = message.embeddedCut || entry.cut;
        if (entry.message)
            message.embedded.push_back(EmbeddedSummary(entry.name, *entry.message));
    }
    return message;
}
