#pragma once

#include "window/window.h"

#include <cstdint>

class CEvent;

// A borderless pop-up (the base of menus and drop lists): opened kept on the
// display, holding the pointer and modal; Escape or a left press outside it
// closes it.
class CPopupWindow : public CWindow {
public:
    CPopupWindow();
    ~CPopupWindow() override;

    // A bare pop-up at the screen position x, y, owned by the parent screen's
    // window when one is given. One that would pass the right or bottom edge
    // of the display is shortened to end there (one that starts beyond the
    // edge keeps its size). On success it captures the pointer and becomes
    // the modal screen.
    bool OpenPopup(CScreen* parent, int16_t x, int16_t y, int16_t width, int16_t height);

    // Escape pressed, or a left press outside the client area: Close, and
    // this pop-up is the answer. Null otherwise; subclasses call it first
    // and handle the event themselves when it answers null.
    CObject* HandleEvent(CEvent& event) override;
    // Releases the pointer, then closes as every screen does.
    void Close() override;
};
