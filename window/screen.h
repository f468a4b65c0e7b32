#pragma once

#include "foundation/cstring.h"
#include "graphics/surface.h"
#include "object/object.h"
#include "platform/window_messages.h"
#include "window/event.h"

#include <cstdint>

// A top-level drawing target: one platform window and two surfaces, the
// off-screen one that every object on it draws into and one bound to the
// window. Showing something means drawing off-screen and then flushing a
// rectangle to the window. A screen is an object itself (X and Y are the
// window's position, Width and Height its client size) and keeps the nine
// object operations in their order, appending Close, Minimize and Restore.
//
// The screen also offers the services controls need: caret, pointer
// capture, timers, pointer warping and a tooltip. Every service needs the
// window: without one they do nothing (and answer false where they answer).
//
// Input reaches a screen through the one window procedure (window/
// message_loop.h), which queues the message's events and hands them to
// HandleEvent. A handler may close the screen's window or even delete the
// screen: the rest of the queue is then dropped and nothing of the screen is
// touched afterwards.
class CScreen : public CObject {
public:
    // Timer 1 drives the tooltip: restarted by every key, click and real
    // pointer move, it fires after this long without any.
    static constexpr uint32_t TooltipTimerId = 1;
    static constexpr uint32_t TooltipDelayMs = 1250;

    CScreen();
    ~CScreen() override;

    // Destroys the window, if there is one: the tooltip goes, modality is
    // handed back along the chain, the screen leaves the ScreenList. The
    // screen lives on and may be opened again.
    virtual void Close();
    // Iconify; WindowState 1.
    virtual void Minimize();
    // WindowState 0; shown normally.
    virtual void Restore();

    bool HasWindow() const { return WindowHandleValue != nullptr; }
    WindowHandle Handle() const { return WindowHandleValue; }
    CSurface& Offscreen() { return OffscreenSurface; }
    CSurface& GetWindowSurface() { return WindowSurface; }
    uint32_t GetWindowState() const { return WindowState; }
    uint16_t GetDepth() const { return Depth; }

    const char* GetTitle() const { return Title.GetText(); }
    // The caption of windows opened from now on.
    // The open window's caption follows.
    bool SetTitle(const char* title);

    // ---- Showing ----

    // Copies that rectangle of the off-screen surface to the window and
    // shows it at once.
    void Flush(int32_t x, int32_t y, int32_t w, int32_t h);
    void FlushAll();
    bool IsHidden() const { return Hidden; }
    void SetHidden(bool hidden);

    // ---- Modality ----

    // true: this screen takes modal input, remembering the one that had it
    // (only a screen with a window can). false: hands modality back to that
    // one; screens that named this one as their predecessor name its
    // predecessor instead.
    void SetModal(bool modal);
    bool IsModal() const;
    CScreen* GetPreviousModal() const { return PreviousModal; }

    // ---- Caret: 2 pixels wide, one line of the off-screen font high ----

    void SetCaret(bool on);
    // Shows the caret at the client position.
    void MoveCaret(int32_t x, int32_t y);
    bool IsCaretShown() const { return CaretShown; }

    // ---- Pointer ----

    // true: pointer input of every window of the program comes to this one,
    // in its client coordinates. false: releases the capture this screen
    // holds.
    void CapturePointer(bool capture);
    // Puts the pointer at the client position.
    void MovePointer(int32_t x, int32_t y);

    // ---- Timers ----

    // A timer that sends DeviceTimer events with the id every ms
    // milliseconds until stopped; false without a window. Starting a running
    // id restarts it. Id 1 is the tooltip's.
    bool StartTimer(uint32_t ms, uint32_t id);
    void StopTimer(uint32_t id);
    // An id of this screen's own: 2, 3, ... over the screen's whole life, so
    // objects may keep theirs across openings.
    uint32_t AllocateTimerId();

    // ---- Tooltip ----

    // Shows the text in a small pop-up below the pointer while the pointer
    // is over the window; when it is not, stops the tooltip timer and queues
    // a "pointer has left the window" event instead. False when the window
    // is not the active one, the pop-up cannot be made, or that event cannot
    // be queued. A tip already shown stays (true).
    bool ShowTooltip(const char* text);
    void HideTooltip();
    WindowHandle GetTooltipHandle() const { return TooltipHandle; }

    // ---- Events ----

    // The oldest queued event; false when none.
    bool Pop(CEvent& event) { return EventQueue.Pop(event); }
    CEventQueue& GetEventQueue() { return EventQueue; }

    // What the window procedure does with a message for this screen's
    // window: translate it, then drain, paint, close, ... as it asks. A
    // size message of a new size resizes the screen first.
    void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Tells code up the stack whether a screen it works with was deleted
    // meanwhile (a handler may delete the screen whose event it handles).
    class Watch {
    public:
        explicit Watch(CScreen* screen);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        bool IsGone() const { return Screen == nullptr; }

    private:
        friend class CScreen;
        CScreen* Screen;
        Watch* NextWatch;
    };

protected:
    // The window is there: binds the window surface, joins the ScreenList.
    // For the opening operations of the subclasses.
    bool AdoptWindow(WindowHandle window);
    void DrainQueue();

    CEventQueue EventQueue;
    uint16_t Depth = 0; // 0 until opened
    CString Title;
    uint32_t WindowState = 0; // 0 shown normally, 1 minimized
    bool CaretShown = false;
    int32_t TooltipX = 0;
    int32_t TooltipY = 0;
    CScreen* PreviousModal = nullptr;
    bool Hidden = false;
    WindowHandle WindowHandleValue = nullptr;
    WindowHandle TooltipHandle = nullptr;
    CSurface OffscreenSurface;
    CSurface WindowSurface;

private:
    friend bool PresentScreenPixels(void* screen, const PixelRect& box);

    bool BindWindowSurface();
    // Screens whose predecessor is this one take this one's predecessor.
    void HandChainOver();
    void UpkeepTooltipTimer(const CEvent& event);
    void RestartTooltipTimer();
    bool OpenTooltip(const char* text, int32_t pointerX, int32_t pointerY);
    void PaintWindow();
    void NoteMoved();
    // The window was resized to width x height: new surfaces of that size,
    // a WindowResized event for the window to lay its content out again,
    // then the whole window drawn and shown.
    void NoteSized(int32_t width, int32_t height);
    // The caret's box when it is this window's, else an empty box.
    PixelRect CaretBox() const;
    // Shows the caret's box again from the off-screen pixels (with the caret
    // drawn over them while it is visible).
    void RepaintCaretBox(const PixelRect& box);
    void DrawCaret(const PixelRect& box);

    uint32_t NextTimerId = 2;
    Watch* Watches = nullptr;
};

// Pointer shapes of SetCursorShape and of an object's CursorId.
enum CursorShapeNumber : uint32_t {
    CursorArrow = 0,
    CursorWait = 1,
    CursorText = 2,
    CursorHand = 3, // the framework's own pointing hand
    CursorSizeWE = 4,
    CursorSizeNS = 5,
};

// Shows one of the six pointer shapes; any other number changes nothing.
void SetCursorShape(uint32_t shape);
// Frees the pointing hand made on first use (at program end).
void ReleaseProgramCursor();

// The platform's fixed-frame width, and its caption height plus fixed-frame
// height: what lies between a window's position and its client area. Both
// are 0 here, as window positions are client origins.
int32_t FrameWidth();
int32_t CaptionHeight();
