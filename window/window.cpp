#include "window/window.h"

#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "platform/window_system.h"

#include <cstdio>

CWindow::CWindow() = default;

CWindow::~CWindow() = default;

// Sizes pass through int16_t, so a width of 40000 arrives as -25536 and OpenWindow refuses it with
// an error.
bool CWindow::Open(uint16_t width, uint16_t height, uint16_t depth)
{
    return OpenWindow(nullptr, 0, 0, int16_t(width), int16_t(height), depth);
}

bool CWindow::OpenAt(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t depth)
{
    return OpenWindow(nullptr, x, y, width, height, depth);
}

bool CWindow::OpenWindow(CScreen* parent, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t depth)
{
    Close();
    if (Title.GetLength() == 0 && !Title.Set("Untitled"))
        return false;
    // Stored before anything can fail, so a refused opening still leaves the new geometry and
    // depth here.
    X = x;
    Y = y;
    Width = width;
    Height = height;
    Depth = depth;
    // A negative size is no size: refused as the surface refuses what it
    // cannot hold, instead of becoming a 65535-pixel one.
    if (width < 0 || height < 0) {
        char message[80];
        std::snprintf(message, sizeof message, "Could not create bitmap of (%hd,%hd,%hd).", width, height,
            static_cast<short>(depth));
        ReportError(ErrSet, message);
        return false;
    }
    if (!OffscreenSurface.CreateOffscreen(uint16_t(width), uint16_t(height), depth))
        return false;

    WindowCreation creation;
    creation.className = "orvaneWindow";
    creation.caption = Title.GetText();
    creation.style = Style;
    creation.role = WindowRole::Regular;
    creation.owner = parent ? parent->Handle() : nullptr;
    creation.x = x;
    creation.y = y;
    creation.width = width;
    creation.height = height;
    WindowHandle window = CreatePlatformWindow(creation);
    if (!window) {
        // Without a window the new surface has no use, so a failed opening gives it back.
        OffscreenSurface.Release();
        return false;
    }
    // The window system makes the client area the size asked for; should
    // it not, the window is sized again so that it is.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    if (GetClientSize(window, clientWidth, clientHeight) && (clientWidth != width || clientHeight != height))
        MovePlatformWindow(window, x, y, width, height);

    // Must be set before ShowNewWindow, which works on the stored handle.
    WindowHandleValue = window;
    ShowNewWindow();
    SetCursorShape(CursorArrow);
    return AdoptWindow(window);
}

void CWindow::ShowNewWindow()
{
    // The window exists but stays unshown.
    if (Hidden)
        return;
    if (WindowState == 1) {
        ShowPlatformWindow(WindowHandleValue, ShowCommand::Minimize);
        return;
    }
    ShowPlatformWindow(WindowHandleValue, ShowCommand::Normal);
    BringWindowToFront(WindowHandleValue);
}

bool CWindow::Draw() { return DrawBackground(); }

bool CWindow::DrawBackground()
{
    if (!HasWindow())
        return false;
    // CurrentBevel supplies both the face colour and the edge, so it must be set before the first
    // draw.
    if (!CurrentBevel) {
        ReportError(ErrSet, "CBevel undefined.");
        return false;
    }
    OffscreenSurface.SetColor(CurrentBevel->Face());
    OffscreenSurface.FillRect(0, 0, Width, Height);
    CurrentBevel->DrawRaised(OffscreenSurface, 0, 0, Width, Height);
    return true;
}

void CWindow::SetMinimumSize(int16_t width, int16_t height)
{
    if (HasWindow())
        SetWindowMinimumSize(WindowHandleValue, width, height);
}

// ---- Style ----

void CWindow::SetSysMenu(bool on)
{
    // A system menu sits in the caption, so turning it on drops WS_POPUP; turning it off leaves
    // the caption alone.
    if (on)
        Style = (Style & ~WS_POPUP) | WS_SYSMENU;
    else
        Style &= ~WS_SYSMENU;
}

// Turning the caption off also clears WS_SYSMENU, and turning it on again does not bring that
// back: call SetSysMenu(true) for it.
void CWindow::SetCaption(bool on)
{
    if (on)
        Style &= ~WS_POPUP;
    else
        Style = (Style | WS_POPUP) & ~(WS_SYSMENU | WS_MAXIMIZE | WS_MINIMIZE);
}

void CWindow::SetSizable(bool on)
{
    if (on)
        Style |= WS_THICKFRAME;
    else
        Style &= ~WS_THICKFRAME;
}

void CWindow::SetMaximizeBox(bool on)
{
    if (on)
        Style = (Style & ~WS_POPUP) | WS_MAXIMIZEBOX;
    else
        Style &= ~WS_MAXIMIZEBOX;
}

void CWindow::SetMinimizeBox(bool on)
{
    if (on)
        Style = (Style & ~WS_POPUP) | WS_MINIMIZEBOX;
    else
        Style &= ~WS_MINIMIZEBOX;
}
