#include "tnef/message_consumers.h"

namespace {

// The use the reader is asked for: a property walk over holding, holding
// over only being told.
TnefAttributeUse Combined(TnefAttributeUse a, TnefAttributeUse b)
{
    for (TnefAttributeUse use :
        { TnefAttributeUse::Properties, TnefAttributeUse::Whole, TnefAttributeUse::Seen }) {
        if (a == use || b == use)
            return use;
    }
    return TnefAttributeUse::Skip;
}

// What a consumer gets of an attribute read for `combined`: nothing when it
// asked for something else than a walk that happens, its own use otherwise.
TnefAttributeUse Given(TnefAttributeUse asked, TnefAttributeUse combined)
{
    if (asked == TnefAttributeUse::Skip)
        return asked;
    if ((asked == TnefAttributeUse::Properties) != (combined == TnefAttributeUse::Properties))
        return TnefAttributeUse::Skip;
    return asked;
}

void GiveAttribute(
    TnefMessageConsumer& consumer, TnefAttributeUse use, uint16_t tag, const uint8_t* data, uint32_t length)
{
    if (use == TnefAttributeUse::Whole)
        consumer.Attribute(tag, data, length);
    else if (use == TnefAttributeUse::Seen)
        consumer.Attribute(tag, nullptr, 0);
}

} // namespace

TnefAttributeUse TnefConsumerPair::Use(uint16_t tag, uint32_t length)
{
    const TnefAttributeUse a = first.Use(tag, length);
    const TnefAttributeUse b = second.Use(tag, length);
    const TnefAttributeUse combined = Combined(a, b);
    firstUse = Given(a, combined);
    secondUse = Given(b, combined);
    return combined;
}

void TnefConsumerPair::Attribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    GiveAttribute(first, firstUse, tag, data, length);
    GiveAttribute(second, secondUse, tag, data, length);
}

void TnefConsumerPair::AttributeEnd(bool complete, bool checksumOk)
{
    if (firstUse != TnefAttributeUse::Skip)
        first.AttributeEnd(complete, checksumOk);
    if (secondUse != TnefAttributeUse::Skip)
        second.AttributeEnd(complete, checksumOk);
}

namespace {

// How a consumer that asked for `asked` can be handed a property taken
// whole (its first value): as one piece, or for a single value as value 0.
// False when it cannot be.
bool HandedWhole(MapiTake asked, const MapiPropertyHead& head, TnefConsumerPair::Handing& handing)
{
    if (asked == MapiTake::Pieces)
        handing = TnefConsumerPair::Handing::AsPiece;
    else if (asked == MapiTake::Each && !head.multiValued)
        handing = TnefConsumerPair::Handing::AsValue;
    else
        return false;
    return true;
}

void GiveProperty(MapiPropertySink& consumer, TnefConsumerPair::Handing handing, const MapiPropertyHead& head,
    const MapiValue& value)
{
    if (handing == TnefConsumerPair::Handing::AsPiece)
        consumer.Piece(head, value.data, value.length, 0, value.length);
    else if (handing == TnefConsumerPair::Handing::AsValue)
        consumer.EachValue(head, 0, value.data, value.length);
    if (handing == TnefConsumerPair::Handing::AsTaken)
        consumer.Property(head, value);
    else
        consumer.Property(head, MapiValue { nullptr, value.length, value.count });
}

} // namespace

MapiTake TnefConsumerPair::Wants(const MapiPropertyHead& head)
{
    const MapiTake a = firstUse == TnefAttributeUse::Properties ? first.Wants(head) : MapiTake::Skip;
    const MapiTake b = secondUse == TnefAttributeUse::Properties ? second.Wants(head) : MapiTake::Skip;
    firstTakes = a != MapiTake::Skip;
    secondTakes = b != MapiTake::Skip;
    firstHanding = secondHanding = Handing::AsTaken;
    if (!firstTakes || !secondTakes || a == b)
        return firstTakes ? a : b;
    // A value taken whole serves the other consumer too, in its own way.
    if (a == MapiTake::First && HandedWhole(b, head, secondHanding))
        return MapiTake::First;
    if (b == MapiTake::First && HandedWhole(a, head, firstHanding))
        return MapiTake::First;
    // Other mixes cannot be given to both; the first consumer's way holds.
    secondTakes = false;
    return a;
}

void TnefConsumerPair::Property(const MapiPropertyHead& head, const MapiValue& value)
{
    if (firstTakes)
        GiveProperty(first, firstHanding, head, value);
    if (secondTakes)
        GiveProperty(second, secondHanding, head, value);
}

void TnefConsumerPair::Piece(
    const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t length)
{
    if (firstTakes)
        first.Piece(head, bytes, count, offset, length);
    if (secondTakes)
        second.Piece(head, bytes, count, offset, length);
}

void TnefConsumerPair::EachValue(
    const MapiPropertyHead& head, uint32_t index, const uint8_t* data, uint32_t length)
{
    if (firstTakes)
        first.EachValue(head, index, data, length);
    if (secondTakes)
        second.EachValue(head, index, data, length);
}

uint32_t TnefConsumerPair::AttachmentBytesWanted() const
{
    const uint32_t a = first.AttachmentBytesWanted();
    const uint32_t b = second.AttachmentBytesWanted();
    return a > b ? a : b;
}

void TnefConsumerPair::AttachmentRead(const TnefAttachment& attachment)
{
    first.AttachmentRead(attachment);
    second.AttachmentRead(attachment);
}
