#include "tnef/message_consumers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t PropSubject = 0x0037;

// Takes the message's properties and the subject in its own way, and
// keeps the subject's bytes as they are handed to it.
class SubjectTaker : public TnefMessageConsumer {
public:
    explicit SubjectTaker(MapiTake way)
        : take(way)
    {
    }
    TnefAttributeUse Use(uint16_t tag, uint32_t) override
    {
        return tag == TagMessageProperties ? TnefAttributeUse::Properties : TnefAttributeUse::Skip;
    }
    void Attribute(uint16_t, const uint8_t*, uint32_t) override { }
    void AttributeEnd(bool, bool) override { }
    MapiTake Wants(const MapiPropertyHead& head) override
    {
        return head.id == PropSubject ? take : MapiTake::Skip;
    }
    void Property(const MapiPropertyHead&, const MapiValue& value) override
    {
        ++properties;
        if (value.data)
            subject.assign(reinterpret_cast<const char*>(value.data), value.length);
    }
    void Piece(const MapiPropertyHead&, const uint8_t* bytes, uint32_t count, uint32_t, uint32_t) override
    {
        subject.append(reinterpret_cast<const char*>(bytes), count);
    }
    void EachValue(const MapiPropertyHead&, uint32_t, const uint8_t* data, uint32_t length) override
    {
        subject.append(reinterpret_cast<const char*>(data), length);
    }

    MapiTake take;
    std::string subject;
    int properties = 0;
};

// Two consumers that take the same single-valued property in different
// ways both get it when one of them takes it whole; the pair asks the walk
// for the value whole.
TEST(TnefConsumerPair, AValueTakenWholeServesBothWays)
{
    const std::string text = "Quarterly report";
    const MapiValue value { reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 1 };
    MapiPropertyHead head;
    head.id = PropSubject;
    for (const MapiTake other : { MapiTake::First, MapiTake::Pieces, MapiTake::Each }) {
        for (const bool wholeFirst : { true, false }) {
            SubjectTaker whole(MapiTake::First);
            SubjectTaker another(other);
            TnefConsumerPair pair(wholeFirst ? static_cast<TnefMessageConsumer&>(whole) : another,
                wholeFirst ? static_cast<TnefMessageConsumer&>(another) : whole);
            ASSERT_EQ(pair.Use(TagMessageProperties, 100), TnefAttributeUse::Properties);
            ASSERT_EQ(pair.Wants(head), MapiTake::First);
            pair.Property(head, value);
            EXPECT_EQ(whole.subject, text) << int(other) << wholeFirst;
            EXPECT_EQ(another.subject, text) << int(other) << wholeFirst;
            EXPECT_EQ(another.properties, 1);
        }
    }
}

} // namespace
