#include "window/popup_window.h"

#include "platform/window_system.h"
#include "window/event.h"
#include "window/input.h"

namespace {

// The length that keeps [start, start + length) from passing the edge, for
// a start before the edge.
int16_t KeepBefore(int32_t start, int32_t length, int32_t edge)
{
    if (start < edge && int64_t(start) + length > edge)
        return int16_t(edge - start);
    return int16_t(length);
}

} // namespace

CPopupWindow::CPopupWindow() = default;

CPopupWindow::~CPopupWindow()
{
    // The base destructor would close without releasing the pointer.
    Close();
}

bool CPopupWindow::OpenPopup(CScreen* parent, int16_t x, int16_t y, int16_t width, int16_t height)
{
    SetMinimizeBox(false);
    SetMaximizeBox(false);
    SetSysMenu(false);
    SetCaption(false);
    SetSizable(false);
    // The display the owner is on.
    const PixelRect display = GetDisplayBounds(parent ? parent->Handle() : nullptr);
    width = KeepBefore(x, width, display.x + display.w);
    height = KeepBefore(y, height, display.y + display.h);
    if (!OpenWindow(parent, x, y, width, height, 8))
        return false;
    CapturePointer(true);
    SetModal(true);
    return true;
}

CObject* CPopupWindow::HandleEvent(CEvent& event)
{
    // Events come in client coordinates, so "outside" is outside the client
    // area, whatever X and Y hold (the window position, or a menu's offset).
    const bool outside = !PointInRect(event.X, event.Y, 0, 0, Width, Height);
    if (event.IsKeyDown(KeyEscape) || (event.IsMouseDown(ButtonLeft) && outside)) {
        Close();
        return this;
    }
    return nullptr;
}

void CPopupWindow::Close()
{
    CapturePointer(false);
    CScreen::Close();
}
