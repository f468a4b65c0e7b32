#pragma once

#include "tnef/tnef_reader.h"

// Two message consumers fed by one reader: each attribute and property goes
// to whichever of them takes it. Where both take a property in different
// ways, one taken whole serves a consumer that wants it in pieces, or (a
// single value) value by value; in any other mix the first one gets it.
class TnefConsumerPair : public TnefMessageConsumer {
public:
    // How a consumer is handed a property the other asked for otherwise.
    enum class Handing { AsTaken, AsPiece, AsValue };

    TnefConsumerPair(TnefMessageConsumer& firstConsumer, TnefMessageConsumer& secondConsumer)
        : first(firstConsumer)
        , second(secondConsumer)
    {
    }
    TnefAttributeUse Use(uint16_t tag, uint32_t length) override;
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length) override;
    void AttributeEnd(bool complete, bool checksumOk) override;
    MapiTake Wants(const MapiPropertyHead& head) override;
    void Property(const MapiPropertyHead& head, const MapiValue& value) override;
    void Piece(const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset,
        uint32_t length) override;
    void EachValue(
        const MapiPropertyHead& head, uint32_t index, const uint8_t* data, uint32_t length) override;
    // The larger of the two wants; each sees every attachment.
    uint32_t AttachmentBytesWanted() const override;
    void AttachmentRead(const TnefAttachment& attachment) override;

private:
    TnefMessageConsumer& first;
    TnefMessageConsumer& second;
    // What each takes of the attribute and the property at hand.
    TnefAttributeUse firstUse = TnefAttributeUse::Skip, secondUse = TnefAttributeUse::Skip;
    bool firstTakes = false, secondTakes = false;
    Handing firstHanding = Handing::AsTaken, secondHanding = Handing::AsTaken;
};
