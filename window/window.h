#pragma once

#include "window/screen.h"

#include <cstdint>

// A screen that makes its own top-level window, with frame-style flags
// (Win32 WS_* bits) chosen before opening: by default a captioned window with
// a system menu and minimize and maximize boxes. An overlapped window (no
// WS_POPUP) always has a caption. The style counts when the window is made;
// changing it later changes nothing on an open window. The base of the
// dialog.
class CWindow : public CScreen {
public:
    static constexpr uint32_t DefaultStyle = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

    CWindow();
    ~CWindow() override;

    // OpenWindow with no parent at (0, 0).
    virtual bool Open(uint16_t width, uint16_t height, uint16_t depth);

    // Fills the off-screen surface with the bevel's face colour and draws a
    // raised edge around it; does not flush. False without a window.
    bool Draw() override;
    bool DrawBackground();

    // Closes any window it has, then opens one at the screen position x, y
    // whose client area is exactly width x height, owned by the parent
    // screen's window when a parent is given, shown as Hidden and
    // WindowState say. The screen then has an off-screen surface of that
    // size and depth and is the last screen in the ScreenList. False when
    // the default title cannot be stored, the off-screen surface cannot be
    // made or the window system refuses the window; the screen then has no
    // window.
    bool OpenWindow(CScreen* parent, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t depth);
    bool OpenAt(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t depth);

    // The smallest client size the user can resize an open sizable window
    // to; a smaller window grows to it.
    void SetMinimumSize(int16_t width, int16_t height);

    uint32_t GetStyle() const { return Style; }
    void SetSysMenu(bool on);
    void SetCaption(bool on);
    void SetSizable(bool on);
    void SetMaximizeBox(bool on);
    void SetMinimizeBox(bool on);

protected:
    uint32_t Style = DefaultStyle;

private:
    void ShowNewWindow();
};
