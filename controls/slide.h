#pragma once

#include "object/object.h"

#include <cstdint>

// A track with a thumb: a position Value from 0 to Total and a visible
// amount Partial, which sets the thumb's share of the track,
// Partial / (Total + Partial), and the size of a page step. The thumb is
// dragged; a press on the track beside it pages toward the pointer at once,
// after 500 ms and then every 50 ms while the button is held. The middle
// part of every scroll bar; it may also stand alone. Never focused, and no
// keys of its own.
//
// Geometry and drag arithmetic run in 64 bits, so Total + Partial never
// wraps; a slide whose Total + Partial is 0 shows a thumb filling the
// track, and nothing moves its Value.
class CSlide : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Slide"; }

    enum Orientation : int32_t {
        Horizontal = 0,
        Vertical = 1, // any other value is taken as Horizontal
    };
    static constexpr uint32_t FirstRepeatMs = 500;
    static constexpr uint32_t RepeatMs = 50;
    // Create raises a smaller width or height to this.
    static constexpr int16_t MinimumSide = 7;

    struct Box {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
    };

    CSlide();
    ~CSlide() override;

    // Outline 5: a flat Light track with a push-button thumb, no outline.
    // Any other outline: a dark sunken Shadow track inset by 3 pixels with a
    // raised thumb, then the outline.
    bool Draw() override;
    // Thumb drag, track paging and its repeat timer; the slide when it used
    // the event, else null. Keys, tooltips and clicks for focus are not its
    // business.
    CObject* HandleEvent(CEvent& event) override;
    // Create again over the current box and orientation, keeping Total,
    // Partial and Value (limited to Total).
    bool Attach(CScreen* owner) override;
    // Its value line, when it has a Key, is the Key and Value.
    int Describe(int mode, CDescFile& file) override;
    // Never focused.
    bool Focus(int request) override;

    // Places the slide (each side at least MinimumSide) with Partial 1,
    // Value 0, Total 0, and no drag or repeat under way.
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int32_t orientation);

    uint32_t GetValue() const { return Value; }
    // A value above Total becomes Total.
    void SetValue(uint32_t value);
    uint32_t GetPartial() const { return Partial; }
    void SetPartial(uint32_t partial);
    uint32_t GetTotal() const { return Total; }
    // Pulls Value down to the new Total when it lies above.
    void SetTotal(uint32_t total);
    int32_t GetOrient() const { return Orient; }
    // For the controls built around a slide, which give it their outline
    // style (5 makes it flat).
    void SetOutline(uint8_t outline);
    bool IsVertical() const { return Orient == Vertical; }

    bool IsDragging() const { return Dragging != 0; }
    // 0 off, 1 waiting for the first repeat, 2 repeating.
    int32_t GetRepeatState() const { return RepeatState; }
    // The id of this slide's repeat timer on its screen; 0 until the first
    // press on the track needs one.
    uint32_t GetTimerId() const { return TimerId; }

    // The thumb's box in surface coordinates.
    Box ThumbBox() const;
    // One page toward the point along the slide's axis: forward when it lies
    // past the thumb's end, back when at or before its start. False, with
    // nothing changed, when the point is on the thumb (or nothing can move).
    bool PageAt(int32_t x, int32_t y);

private:
    // Total + Partial, without wrapping.
    uint64_t Extent() const { return uint64_t(Total) + Partial; }
    // Track length along the axis for the drag: the box's, less 6 unless
    // the outline is 5.
    int32_t TrackLength() const;
    CObject* HandleTimer(const CEvent& event);
    void DragTo(int32_t x, int32_t y);
    void StartRepeatTimer(uint32_t ms);
    void StopRepeatTimer();
    void ClearMotion();
    int ReadValue(CDescFile& file);

    uint32_t Value;
    uint32_t Partial;
    uint32_t Total;
    int32_t Orient;
    uint8_t Dragging;
    uint16_t DragX; // pointer position where the drag began
    uint16_t DragY;
    uint32_t DragValue; // Value when the drag began
    int32_t RepeatState;
    uint16_t RepeatPos; // pointer coordinate along the axis where the track was pressed
    uint32_t TimerId; // from the owner screen, allocated on first need
};
