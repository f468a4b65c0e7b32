#pragma once

#include "controls/button.h"
#include "controls/slide.h"
#include "object/object.h"

#include <cstdint>

// A slide between two arrow buttons. A press on an arrow moves the position
// by one step at once, again after 500 ms and then every 50 ms while the
// arrow stays pressed; the slide gives thumb dragging and paging. The
// position, page size and range are the slide's: the position runs from 0
// to Total. Never focused itself: an owner that has the focus hands its
// cursor keys to HandleKey.
//
// A description names a scroll bar by its slide's keys, so the box it gives
// lands in the slide. Attach builds the bar over that box and the slide
// then covers only the part between the arrows; the bar keeps the box it
// covers as a whole (DescribedBox), so attaching again, or writing and
// reading the description back, never shrinks it.
class CScrollBar : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "ScrollBar"; }

    static constexpr uint32_t FirstRepeatMs = 500;
    static constexpr uint32_t RepeatMs = 50;
    // Steps of the position per notch of the wheel, as desktop lists scroll.
    static constexpr int32_t WheelSteps = 3;

    // The auto-repeat states of an arrow.
    enum RepeatState : int32_t {
        RepeatOff = 0,
        RepeatWaiting = 1, // waiting for the first repeat
        RepeatRunning = 2,
    };

    // The box the whole bar covers: arrows and slide.
    struct Box {
        int16_t x = 0;
        int16_t y = 0;
        int16_t w = 0;
        int16_t h = 0;
    };

    CScrollBar();
    ~CScrollBar() override;

    // Back, then the slide, then Forward; false at the first part that fails.
    bool Draw() override;
    // The arrows (a press steps at once and starts the repeat), their repeat
    // timers, then the slide. The bar when any of it used the event.
    CObject* HandleEvent(CEvent& event) override;
    // Builds the bar again over its described box with the slide's outline,
    // orientation, range and position, and takes the slide's Key as its own.
    bool Attach(CScreen* owner) override;
    // The slide's keys; the box written is the whole bar's.
    int Describe(int mode, CDescFile& file) override;
    // Each part that needs it; true when any of them drew.
    bool Refresh() override;
    // Never focused.
    bool Focus(int request) override;
    // A key down from an owner that has the focus: Down and Up step by one,
    // PageDown and PageUp by Partial, Home goes to 0 and End to Total. True
    // for these keys even when the position cannot move.
    virtual bool HandleKey(CEvent& event);
    // A wheel event for this bar's direction (a horizontal bar takes either
    // wheel): WheelSteps steps per notch. True when the event was such a
    // one, even when the position could not move.
    bool HandleWheel(const CEvent& event);

    // Places the bar over the box: square arrows whose side is the bar's
    // thickness at either end, the slide between them (vertical: Back at
    // the top; horizontal: Back at the left). No repeat under way.
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, bool vertical);
    // The same outline for both arrows and the slide, with the arrow glyphs
    // built again in its look.
    void SetOutline(uint8_t outline);

    uint32_t GetValue() const { return Slide.GetValue(); }
    // Limited to Total.
    void SetValue(uint32_t value) { Slide.SetValue(value); }
    uint32_t GetPartial() const { return Slide.GetPartial(); }
    void SetPartial(uint32_t partial) { Slide.SetPartial(partial); }
    uint32_t GetTotal() const { return Slide.GetTotal(); }
    // Pulls the position down to the new Total when it lies above.
    void SetTotal(uint32_t total) { Slide.SetTotal(total); }
    bool IsVertical() const { return Slide.IsVertical(); }

    const CSlide& GetSlide() const { return Slide; }
    const CButton& GetForward() const { return Forward; }
    const CButton& GetBack() const { return Back; }
    int32_t GetForwardRepeat() const { return ForwardRepeat; }
    int32_t GetBackRepeat() const { return BackRepeat; }
    // The ids of the arrows' repeat timers on the bar's screen; 0 until the
    // first press on that arrow needs one.
    uint32_t GetForwardTimerId() const { return ForwardTimerId; }
    uint32_t GetBackTimerId() const { return BackTimerId; }
    const Box& GetDescribedBox() const { return DescribedBox; }

private:
    // One arrow with its repeat: the button, its state and its timer.
    struct Arrow {
        CButton& button;
        int32_t& repeat;
        uint32_t& timerId;
        int32_t step; // +1 Forward, -1 Back
    };
    Arrow ForwardArrow() { return { Forward, ForwardRepeat, ForwardTimerId, +1 }; }
    Arrow BackArrow() { return { Back, BackRepeat, BackTimerId, -1 }; }

    // The position moved by `by` (at least 0, at most Total).
    void StepBy(int64_t by);
    void StartRepeatTimer(const Arrow& arrow, uint32_t ms);
    void StopRepeat(const Arrow& arrow);
    // Ends the repeat on a release, or on a move off the arrow.
    void EndRepeatOnPointer(const Arrow& arrow, const CEvent& event);
    bool HandleArrow(const Arrow& arrow, CEvent& event);
    bool HandleRepeatTimer(const Arrow& arrow, const CEvent& event);
    int WriteDescription(CDescFile& file);
    // Keeps DescribedBox in step with a box key just read into the slide.
    void NoteDescribedBox(CDescFile& file);
    void PlaceSlideBox(int16_t x, int16_t y, int16_t width, int16_t height);

    CSlide Slide;
    CButton Forward; // adds 1: at the bottom or right
    CButton Back; // takes 1: at the top or left
    int32_t ForwardRepeat;
    int32_t BackRepeat;
    uint32_t ForwardTimerId; // from the owner screen, allocated on first need
    uint32_t BackTimerId;
    Box DescribedBox; // the box the whole bar covers
};
