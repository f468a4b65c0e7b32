#pragma once

#include "controls/button.h"
#include "controls/field.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "object/object_list.h"

#include <cstdint>

// The clock's hour and minute field: a field whose outline the clock
// chooses.
class CClockField : public CField {
public:
    void SetOutline(uint8_t outline)
    {
        Outline = outline;
        NeedsRedraw = true;
    }
};

// A time picker: an analogue face with an hour and a minute hand above a
// row of three parts, an hour field, a minute field and an AM/PM button.
// The time is set by typing into a field and leaving it, by releasing the
// button (AM and PM change places), or by dragging a hand with the left
// pointer button: a press on the face takes the nearer hand, and the hand
// then follows the pointer around the centre. Tab walks the three parts and
// then leaves the clock for its next sibling; Shift+Tab the other way.
//
// Hour always lies within 1 to 12 and Minute within 0 to 59: described,
// typed and value-line numbers pass through the setters' limits. The value
// line is "Key h:m AM" (or PM), the numbers without leading zeros.
class CClock : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Clock"; }

    static constexpr uint8_t MinHour = 1;
    static constexpr uint8_t MaxHour = 12;
    static constexpr uint8_t MaxMinute = 59;
    static constexpr uint8_t DefaultHour = 12;
    // A clock described with this outline gives its button the push-button
    // look and its fields the sunken field look.
    static constexpr uint8_t PushOutline = 5;

    // A pixel position.
    struct Point {
        int32_t x;
        int32_t y;
        bool operator==(const Point&) const = default;
    };

    CClock();
    // The parts are members: the parts list only links them.
    ~CClock() override;

    // The face, its twelve marks and the hands, then the three parts. False
    // without a surface or a bevel.
    bool Draw() override;
    // Tab among the parts, the parts themselves, then a drag of a hand. The
    // clock when the event set the time or a part took it (a press answers
    // whether it started a drag); never a tooltip. A press on the face
    // keeps the focus in the clock.
    CObject* HandleEvent(CEvent& event) override;
    // Place over the own box with the own time; the described outline only
    // chooses the parts' look (the clock itself has none).
    bool Attach(CScreen* owner) override;
    // "ClockHour", "ClockMinute" and "ClockAmPm" after the base lines.
    int Describe(int mode, CDescFile& file) override;
    // Draws the whole clock when marked, else refreshes the parts.
    bool Refresh() override;
    // The focus goes to the parts (CFocusChain); the clock holds it while a
    // part does.
    bool Focus(int request) override;
    // The fields' I-beam over the fields, the pointing hand over the face,
    // the arrow elsewhere.
    void TrackPointer(int32_t x, int32_t y) override;

    using CObject::Place;
    // Lays out the parts in a row along the bottom and the face above them,
    // then sets the time; false when a part cannot be placed or set.
    bool Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int64_t hour,
        int64_t minute, uint32_t ampm);

    // Each brings the number within its limits, marks the clock for drawing
    // and shows it in its field; the result is that of setting the field's
    // text.
    bool SetHour(int64_t hour);
    bool SetMinute(int64_t minute);
    // The button shows "PM" for any value but 0, else "AM"; the value is
    // stored. False (and nothing stored) when the title cannot be set.
    bool SetAmPm(uint32_t value);

    uint8_t GetHour() const { return Hour; }
    uint8_t GetMinute() const { return Minute; }
    uint32_t GetAmPm() const { return AmPm; }
    bool IsPm() const { return AmPm != 0; }
    uint16_t GetRadius() const { return Radius; }
    bool IsDraggingHour() const { return DragHour != 0; }
    bool IsDraggingMinute() const { return DragMinute != 0; }
    const CField& GetHourField() const { return HourField; }
    const CField& GetMinuteField() const { return MinuteField; }
    const CButton& GetAmPmButton() const { return AmPmButton; }

    // ---- Geometry: angles clockwise from twelve o'clock, in radians ----
    Point Centre() const;
    // The point at the angle and distance from the centre, each coordinate
    // truncated towards zero.
    Point PointAt(double angle, double distance) const;
    // Where the hands end.
    Point HourHandEnd() const;
    Point MinuteHandEnd() const;
    // The squared distance from the centre is at most Radius squared.
    bool FaceContains(int32_t x, int32_t y) const;
    // Squared distance from p to the segment from a to b, truncated.
    static int64_t SegmentDistanceSquared(Point p, Point a, Point b);

private:
    // The drag of a hand: a press on the face picks the nearer hand and
    // moves it to the press; each update moves the dragged hand to the
    // pointer. Each answers whether the time changed.
    bool StartDrag(int32_t x, int32_t y);
    bool UpdateDrag(int32_t x, int32_t y);
    bool EndDrag(int32_t x, int32_t y);
    // A field's text, read as a decimal number, through its setter.
    bool ApplyHourText();
    bool ApplyMinuteText();
    // The hour field, the minute field and the button, in Tab order.
    CFocusChain PartChain();
    // Tab among the parts, the parts' events, then a drag of a hand.
    CObject* HandleInput(CEvent& event);
    // The parts' events; true when one of them counts as taking it.
    bool HandlePartEvents(CEvent& event);
    // The numbers of the fields that had the focus before the event, once
    // the event left them.
    void ApplyTypedTimes(const CEvent& event, bool hourFocused, bool minuteFocused);
    void DrawFace(CSurface& surface) const;
    void DrawHand(CSurface& surface, double angle, double length) const;
    int DescribeValue(int mode, CDescFile& file);
    int ReadValueLine(CDescFile& file);

    uint8_t Hour;
    uint8_t Minute;
    CClockField HourField;
    CClockField MinuteField;
    CButton AmPmButton;
    uint8_t DragHour;
    uint8_t DragMinute;
    uint16_t Radius;
    uint32_t AmPm; // 0 AM, any other value PM
    CObjectList Parts; // the two fields and the button, in this order; not owned
    uint8_t PartsOutline; // the outline the clock was first attached with
};
