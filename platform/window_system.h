#pragma once

#include "platform/pixel_buffer.h"
#include "platform/window_messages.h"

#include <cstdint>

// The window services the framework takes from the window system: window
// classes, windows, the message pump, caret, pointer capture, timers,
// pointer position and shapes, metrics, key state, the display and a
// message box. Everything runs on the one program thread; positions are
// description units (DisplayScale() pixels each way, platform/display.h),
// the origin of a window is its client area's top left corner. Only a
// window's pixel buffer counts in pixels.

// ---- Window classes ----

// A window's icon for the window manager's title bar, task list and
// switcher: width x height pixels 0xAARRGGBB, rows top down. The pixels
// must stay valid while the class is registered.
struct WindowIcon {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Registers a class whose windows send their messages to the procedure and
// show the icon (none: the window manager's own). The first registration
// starts the window system; false (with a message) when that fails.
// Registering a name again replaces its procedure and icon.
bool RegisterWindowClass(const char* className, WindowProcedure procedure, const WindowIcon* icon = nullptr);
bool IsWindowSystemRunning();
// For a program whose input does not come from a person (a replay of a
// recording): without a display the window system then starts on a driver
// that shows nothing instead of refusing to start. Called before the first
// registration.
void AllowRunWithoutDisplay();
// Protocol errors the window system reported (a request about a window that
// is gone, say) since the program started; none of them ends the program.
unsigned long CountWindowSystemErrors();
// What the program does when its display goes away (the X server ends, the
// session logs out): the action runs once, on the program thread, and must
// not use the window system; the process then ends at once with
// DisplayLostExitCode, without the rest of its normal end. Without an
// action it just ends so.
constexpr int DisplayLostExitCode = 1;
void SetDisplayLostAction(void (*action)());
// Destroys what is left (windows, cursors, timers) and stops the window
// system; classes must be registered again afterwards.
void ShutdownWindowSystem();

// ---- Windows ----

enum class WindowRole : uint8_t {
    Regular = 0, // a captioned window, or a bare pop-up when the style has WS_POPUP
    Tooltip = 1, // a tip that never takes activation
};

struct WindowCreation {
    const char* className = nullptr;
    const char* caption = nullptr;
    uint32_t style = 0; // WS_* bits
    WindowRole role = WindowRole::Regular;
    WindowHandle owner = nullptr;
    int32_t x = 0; // client origin, screen coordinates
    int32_t y = 0;
    int32_t width = 1; // client size
    int32_t height = 1;
};

// The window is created hidden with exactly the given client size; null
// (with a message) when the class is unknown or the window system refuses.
WindowHandle CreatePlatformWindow(const WindowCreation& creation);
// Sends nothing; later messages for the window are dropped, its timers,
// caret and pointer capture end with it.
void DestroyPlatformWindow(WindowHandle window);
bool IsPlatformWindow(WindowHandle window);
// The window system's own number of the window (the X11 window id), for
// other programs that open windows of their own above it; 0 where there is
// none to give.
uint64_t NativeWindowId(WindowHandle window);

// The caption the window manager shows for the window (UTF-8).
void SetWindowCaption(WindowHandle window, const char* caption);

bool MovePlatformWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
// The smallest client size the user can resize the window to (a window made
// with WS_THICKFRAME); the window grows to it when it is smaller now.
void SetWindowMinimumSize(WindowHandle window, int32_t width, int32_t height);
// The window's rectangle on the screen: its client origin and size (the
// frame adds nothing, see GetSystemMetric).
bool GetWindowBox(WindowHandle window, PixelRect& box);
bool GetClientSize(WindowHandle window, int32_t& width, int32_t& height);
// Where the window stands as a window is created: the top left corner of
// its frame (the client origin less the frame the window manager added).
// A window made at this position comes back at the same place.
bool GetWindowPlacement(WindowHandle window, int32_t& x, int32_t& y);

enum class ShowCommand : uint8_t { Hide = 0, Normal = 1, Minimize = 2 };

void ShowPlatformWindow(WindowHandle window, ShowCommand command);
bool IsWindowMinimized(WindowHandle window);
bool IsWindowShown(WindowHandle window);
// Raises the window and asks for the keyboard focus (the window manager may
// refuse).
void BringWindowToFront(WindowHandle window);
// Gives the keyboard focus back to a window without raising it.
void ActivateWindow(WindowHandle window);
// The window that last gained the keyboard focus and has not lost it, as
// the focus messages retrieved so far tell.
WindowHandle GetActiveWindowHandle();

// ---- Painting ----

// Adds the box (or, for null, the whole client area) to the window's
// invalid area; a WM_PAINT message follows once no input is waiting.
void InvalidateWindow(WindowHandle window, const PixelRect* box);
// The invalid area to repaint (empty when none); the window counts as valid
// from here on.
PixelRect BeginPaint(WindowHandle window);
void EndPaint(WindowHandle window);

// The window's pixels as a 32-bit XRGB buffer, DisplayScale() pixels for
// each unit of its client size. It stays valid until the window's size
// changes or the window is destroyed: fetch it again after a size change.
bool GetWindowPixels(WindowHandle window, PixelBuffer& pixels);
// Shows the rectangle (in pixels) of the window's pixels on the screen at once.
bool PresentWindowPixels(WindowHandle window, const PixelRect& box);

// ---- Messages ----

constexpr int32_t WaitForever = -1;

// Takes the next message of any window of the program: input first, then
// paint requests, then due timers, waiting up to timeoutMs for one (0 only
// looks). Key strokes come with their character messages. False when the
// time ran out.
bool GetWindowMessage(WindowMessage& message, int32_t timeoutMs = WaitForever);
// Hands the message to its window's class procedure; 0 for a window that no
// longer exists.
intptr_t DispatchWindowMessage(const WindowMessage& message);
// The same, delivered at once without queuing.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a procedure answers for messages it leaves alone.
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Delivers a data block to a window as WM_COPYDATA (wParam = sender, lParam
// = a CopyDataBlock valid during the call). Only code in this process can
// send one: no other program has a way in.
intptr_t DeliverDataBlock(WindowHandle target, uintptr_t sender, const void* data, uint32_t size);

// ---- Caret ----
// One caret for the program, kept as state for the window layer to draw.

struct CaretState {
    WindowHandle window = nullptr; // null: no caret
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool isVisible = false;
};

// Replaces any caret; the new one starts hidden.
void CreateCaret(WindowHandle window, int32_t width, int32_t height);
void DestroyCaret();
// Show and hide nest: a caret hidden twice needs two shows.
void ShowCaret(WindowHandle window);
void HideCaret(WindowHandle window);
void SetCaretPosition(int32_t x, int32_t y);
CaretState GetCaretState();

// ---- Pointer capture ----
// While a window holds the capture, pointer messages of every window of the
// program, and those from outside while the window system allows it, go to
// it in its own client coordinates; key messages go to it too while it does
// not have the focus. When the program loses the focus altogether the holder
// receives a left press outside itself.

void CapturePointer(WindowHandle window);
void ReleasePointerCapture();
WindowHandle GetPointerCapture();

// ---- Timers ----
// Per window: a timer sends WM_TIMER (wParam = its id) every interval until
// stopped. Deadlines are kept here; the pump waits for the earliest.

// Starting an id that runs restarts it with the new interval.
bool StartWindowTimer(WindowHandle window, uint32_t id, uint32_t intervalMs);
bool StopWindowTimer(WindowHandle window, uint32_t id);
// A fresh id for the window: 2, 3, ... (1 is the tooltip timer).
uint32_t AllocateTimerId(WindowHandle window);
// Test seam: the millisecond clock the timers read (null: the real one).
void SetTimerClock(uint64_t (*clock)());
// The timers' millisecond clock now, for telling how far apart two inputs came.
uint64_t CurrentMilliseconds();

// ---- Pointer position and shapes ----

bool GetPointerPosition(int32_t& x, int32_t& y); // screen coordinates
void SetPointerPosition(int32_t x, int32_t y); // screen coordinates
void WarpPointerInWindow(WindowHandle window, int32_t x, int32_t y); // client coordinates

enum class SystemPointer : uint8_t { Arrow = 0, Wait = 1, IBeam = 2, SizeWE = 3, SizeNS = 4 };

struct PlatformCursor;
using CursorHandle = PlatformCursor*;

constexpr int32_t MonochromeCursorSize = 32;
constexpr int32_t MonochromeMaskBytes = MonochromeCursorSize * MonochromeCursorSize / 8;

// Shared shapes, owned by the window system.
CursorHandle LoadSystemCursor(SystemPointer shape);
// A 32 x 32 shape from two masks of 128 bytes, rows top down, most
// significant bit leftmost: AND 0 XOR 0 black, 0 1 white, 1 0 transparent,
// 1 1 inverted. Null (with a message) when the window system has none.
CursorHandle CreateMonochromeCursor(
    const uint8_t* andMask, const uint8_t* xorMask, int32_t hotX, int32_t hotY);
void DestroyCursor(CursorHandle cursor);
void SetPointerCursor(CursorHandle cursor);

// ---- Metrics, keys, display ----

enum class SystemMetric : uint8_t {
    FrameWidth = 0, // fixed-frame width
    FrameHeight = 1,
    CaptionHeight = 2,
    ScreenWidth = 3,
    ScreenHeight = 4,
};

// Frame and caption are 0: window positions are client origins.
int32_t GetSystemMetric(SystemMetric metric);

// 256 bytes indexed by virtual key, KeyStateDown set for each key that is
// down as of the last message taken.
void GetKeyboardState(uint8_t* state);
void SetKeyboardState(const uint8_t* state);
uint8_t GetKeyState(uint8_t virtualKey);

// The display the window is on (display 0 without a window or a display):
// its box in screen coordinates.
PixelRect GetDisplayBounds(WindowHandle window);

// ---- Message box ----

// A blocking notice with an error icon and OK. Written to the standard error
// stream where no display can show it.
void ShowMessageBox(const char* caption, const char* text);
