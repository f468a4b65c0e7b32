#include "platform/window_system.h"

#include "foundation/report_error.h"
#include "platform/display.h"
#include "platform/sdl_input.h"
#include "platform/window_system_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    WindowProcedure procedure = nullptr;
    WindowHandle owner = nullptr;
    WindowRole role = WindowRole::Regular;
    uint32_t style = 0;
    // The area to repaint; isPaintPosted stops a second WM_PAINT for it.
    bool isInvalid = false;
    bool isPaintPosted = false;
    PixelRect invalidBox;
    uint32_t nextTimerId = 2;
    // Where the window surface is not XRGB8888 the framework draws here and
    // presenting converts.
    std::vector<uint32_t> shadow;
};

struct PlatformCursor {
    SDL_Cursor* sdl = nullptr;
    bool isShared = false;
};

namespace {

constexpr uint32_t TooltipTimerId = 1;
constexpr uint32_t ShortestTimerInterval = 10; // as Win32's USER_TIMER_MINIMUM
constexpr int32_t FallbackDisplayWidth = 1024;
constexpr int32_t FallbackDisplayHeight = 768;

struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    WindowIcon icon; // no pixels: none
};

// The window manager shows the icon; SDL keeps a copy of the pixels.
void SetIcon(SDL_Window* window, const WindowIcon& icon)
{
    if (!icon.pixels || icon.width <= 0 || icon.height <= 0)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels), icon.width,
        icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

struct WindowTimer {
    WindowHandle window = nullptr;
    uint32_t id = 0;
    uint32_t interval = 0;
    uint64_t deadline = 0;
    uint64_t sequence = 0; // start order, breaks ties between equal deadlines
};

struct Caret {
    WindowHandle window = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hideCount = 1;
};

uint64_t RealClock() { return SDL_GetTicks64(); }

// ---- X errors ----
// Xlib's own handler of a protocol error prints it and ends the process
// through exit, from wherever the error is noticed (inside the window
// system's shutdown, for one). An error about a window that is already gone
// (a late request for a destroyed window) is nothing to end the program
// for: the program's handler counts it and carries on. It is installed
// before SDL starts, so SDL's own safety net passes errors on to it and
// puts it back when SDL stops.

unsigned long windowSystemErrors = 0;

struct XErrorRecord; // Xlib's XErrorEvent; only its address is passed on
using XErrorHandler = int (*)(void* display, XErrorRecord* error);
using SetXErrorHandler = XErrorHandler (*)(XErrorHandler handler);

int CountXError(void*, XErrorRecord*)
{
    ++windowSystemErrors;
    return 0;
}

// ---- A lost display ----
// Xlib's own handler of a broken connection (the X server ended, the
// session logged out) ends the process through exit, whose clean-up then
// shuts the window system down over the dead connection, where SDL waits
// forever. The program's handler runs the program's own action instead and
// ends the process at once, never touching the window system again.

using XIOErrorHandler = int (*)(void* display);
using SetXIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler handler);

void (*displayLostAction)() = nullptr;

int EndOnLostDisplay(void*)
{
    static bool ending = false;
    // An action that reached the display again ends here, at once.
    if (!ending && displayLostAction) {
        ending = true;
        displayLostAction();
    }
    ::_exit(DisplayLostExitCode);
}

// Xlib is the one SDL loads for its X11 driver (the same library, so the
// same handlers); it stays loaded to the end of the process.
void InstallXErrorHandler()
{
    static bool installed = false;
    if (installed)
        return;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib)
        return;
    auto setHandler = reinterpret_cast<SetXErrorHandler>(SDL_LoadFunction(xlib, "XSetErrorHandler"));
    auto setIOHandler = reinterpret_cast<SetXIOErrorHandler>(SDL_LoadFunction(xlib, "XSetIOErrorHandler"));
    if (!setHandler || !setIOHandler)
        return;
    setHandler(CountXError);
    setIOHandler(EndOnLostDisplay);
    installed = true;
}

bool IsDriver(const char* name)
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::strcmp(driver, name) == 0;
}

bool HasEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    int64_t left = std::max<int64_t>(a.x, b.x);
    int64_t top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    PixelRect result;
    if (right <= left || bottom <= top)
        return result;
    result.x = int32_t(left);
    result.y = int32_t(top);
    result.w = int32_t(right - left);
    result.h = int32_t(bottom - top);
    return result;
}

PixelRect Union(const PixelRect& a, const PixelRect& b)
{
    if (a.w <= 0 || a.h <= 0)
        return b;
    if (b.w <= 0 || b.h <= 0)
        return a;
    int32_t left = std::min(a.x, b.x);
    int32_t top = std::min(a.y, b.y);
    int32_t right = std::max(a.x + a.w, b.x + b.w);
    int32_t bottom = std::max(a.y + a.h, b.y + b.h);
    return PixelRect { left, top, right - left, bottom - top };
}

// All window-system state of the program, on its one thread.
class WindowSystem final : public SdlInputHost {
public:
    // A program that ends without stopping the window system (exit from
    // anywhere) stops it here, once; one that ends while it is stopping
    // (exit called from inside SDL's shutdown) leaves it alone.
    ~WindowSystem()
    {
        if (state == State::Running)
            Shutdown();
    }

    bool Start();
    // Stops the window system exactly once: a second call, and a call made
    // while the first is still under way, do nothing.
    void Shutdown();
    bool IsRunning() const { return state == State::Running; }

    std::vector<WindowClass> classes;
    std::vector<PlatformWindow*> windows; // in creation order
    std::deque<WindowMessage> pending;
    std::vector<WindowTimer> timers;
    uint64_t timerSequence = 0;
    uint64_t (*clock)() = RealClock;
    bool withoutDisplay = false; // a driver that shows nothing is accepted
    Caret caret;
    WindowHandle capture = nullptr;
    WindowHandle focus = nullptr;
    uint8_t keyState[256] = {};
    PlatformCursor systemCursors[5];
    SdlInputAdapter adapter;

    PlatformWindow* Find(WindowHandle window) const
    {
        if (!window)
            return nullptr;
        for (PlatformWindow* entry : windows) {
            if (entry == window)
                return entry;
        }
        return nullptr;
    }

    const WindowClass* FindClass(const char* name) const
    {
        for (const WindowClass& entry : classes) {
            if (name && entry.name == name)
                return &entry;
        }
        return nullptr;
    }

    uint64_t Now() const { return clock ? clock() : RealClock(); }

    bool TakeReady(WindowMessage& message);
    bool TakePaint(WindowMessage& message);
    bool TakeDueTimer(WindowMessage& message);
    int64_t MillisecondsToNextTimer() const;
    void Destroy(PlatformWindow* window);
    void ReleaseCapture();

    // SdlInputHost
    WindowHandle FindWindow(uint32_t sdlWindowId) override
    {
        if (sdlWindowId == 0)
            return nullptr;
        for (PlatformWindow* entry : windows) {
            if (entry->sdlId == sdlWindowId)
                return entry;
        }
        return nullptr;
    }
    bool GetWindowBox(WindowHandle window, int32_t& x, int32_t& y, int32_t& width, int32_t& height) override
    {
        PlatformWindow* entry = Find(window);
        if (!entry)
            return false;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        SDL_GetWindowPosition(entry->sdl, &sx, &sy);
        SDL_GetWindowSize(entry->sdl, &sw, &sh);
        x = PixelsToUnits(sx);
        y = PixelsToUnits(sy);
        width = PixelsToUnits(sw);
        height = PixelsToUnits(sh);
        return true;
    }
    WindowHandle GetCaptureHolder() override { return capture; }
    WindowHandle GetFocusNow() override
    {
        SDL_Window* focused = SDL_GetKeyboardFocus();
        return focused ? FindWindow(SDL_GetWindowID(focused)) : nullptr;
    }
    void PostRecord(const WindowMessage& record) override { pending.push_back(record); }
    void SetKeyDown(uint8_t virtualKey, bool down) override
    {
        keyState[virtualKey] = down ? KeyStateDown : 0;
        auto either = [this](uint8_t left, uint8_t right) {
            return uint8_t((keyState[left] | keyState[right]) & KeyStateDown);
        };
        keyState[VK_SHIFT] = either(VK_LSHIFT, VK_RSHIFT);
        keyState[VK_CONTROL] = either(VK_LCONTROL, VK_RCONTROL);
        keyState[VK_MENU] = either(VK_LMENU, VK_RMENU);
    }
    void NoteFocus(WindowHandle window, bool gained) override
    {
        if (gained)
            focus = window;
        else if (focus == window)
            focus = nullptr;
    }
    void NoteExposed(WindowHandle window) override { InvalidateWindow(window, nullptr); }
    void PostDroppedFiles(WindowHandle window, const std::string& paths) override
    {
        droppedFiles.emplace_back(paths);
        WindowMessage record;
        record.window = window;
        record.message = WM_DROPFILES;
        pending.push_back(record);
    }

    // The paths of the drop records still pending, in order, and the ones
    // being delivered (their text lives until the next message is taken; the
    // framework copies it when it translates the message).
    std::deque<std::string> droppedFiles;
    std::string deliveredDrop;
    void NotePointer(WindowHandle source, int32_t x, int32_t y) override
    {
        int32_t wx, wy, ww, wh;
        if (GetWindowBox(source, wx, wy, ww, wh)) {
            pointerX = wx + x;
            pointerY = wy + y;
            isPointerKnown = true;
        }
    }

    // The last pointer position seen, in screen coordinates, for window
    // systems that cannot be asked.
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    bool isPointerKnown = false;

private:
    enum class State : uint8_t { Stopped, Running, Stopping };
    State state = State::Stopped;
};

// A shown, not minimised window that may hold the keyboard focus.
bool IsFocusable(const PlatformWindow& window)
{
    const Uint32 flags = SDL_GetWindowFlags(window.sdl);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
}

WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

bool WindowSystem::Start()
{
    if (state == State::Running)
        return true;
    if (state == State::Stopping)
        return false;
    // Every pixel is drawn in software: no GL stack behind the surfaces.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Windows close when the program says so; SDL never quits by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Ctrl+C from a shell ends the process as usual.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pointer messages from outside a window only while it holds the capture.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The click that activates a window reaches it, as on Win32 (X11 would
    // drop a press that comes right after the focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Pop-ups and tooltips need absolute positions: X11 where there is an X
    // server, unless the environment names a driver (the environment wins).
    bool pinnedX11 = false;
    if (HasEnvironment("DISPLAY") && !HasEnvironment("SDL_VIDEODRIVER"))
        pinnedX11 = SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11") == SDL_TRUE;
    // A program that may run without a display goes straight to the driver
    // that shows nothing when there is none (SDL offers that driver only
    // when asked by name).
    const bool noDisplay = !HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY");
    if (withoutDisplay && noDisplay && !HasEnvironment("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (HasEnvironment("DISPLAY"))
        InstallXErrorHandler();
    int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (started != 0 && pinnedX11) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    // So does one whose display cannot be reached.
    if (started != 0 && withoutDisplay && !HasEnvironment("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (started != 0) {
        std::string message = std::string("Could not start the window system: ") + SDL_GetError();
        ReportError(ErrSet, message.c_str());
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; a window
    // there would wait forever for input nobody can give. Only a driver the
    // environment names explicitly (the tests' dummy driver) is accepted.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !HasEnvironment("SDL_VIDEODRIVER") && !withoutDisplay) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        ReportError(ErrSet, "Could not start the window system: no display.");
        return false;
    }
    state = State::Running;
    return true;
}

void WindowSystem::Shutdown()
{
    if (state != State::Running)
        return;
    state = State::Stopping;
    while (!windows.empty())
        Destroy(windows.back());
    for (PlatformCursor& cursor : systemCursors) {
        if (cursor.sdl)
            SDL_FreeCursor(cursor.sdl);
        cursor.sdl = nullptr;
    }
    pending.clear();
    droppedFiles.clear();
    timers.clear();
    classes.clear();
    caret = Caret();
    capture = nullptr;
    focus = nullptr;
    isPointerKnown = false;
    std::memset(keyState, 0, sizeof keyState);
    adapter.Reset();
    // Balances the start; whatever else of SDL the program uses stays up.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    state = State::Stopped;
}

void WindowSystem::Destroy(PlatformWindow* window)
{
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    // Drop records keep their paths in order beside them.
    std::deque<WindowMessage> kept;
    std::deque<std::string> keptDrops;
    for (const WindowMessage& m : pending) {
        const bool isDrop = m.message == WM_DROPFILES && !droppedFiles.empty();
        std::string path;
        if (isDrop) {
            path = std::move(droppedFiles.front());
            droppedFiles.pop_front();
        }
        if (m.window == window)
            continue;
        kept.push_back(m);
        if (isDrop)
            keptDrops.push_back(std::move(path));
    }
    pending.swap(kept);
    droppedFiles.swap(keptDrops);
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                     [window](const WindowTimer& t) { return t.window == window; }),
        timers.end());
    if (caret.window == window)
        caret = Caret();
    if (capture == window)
        ReleaseCapture();
    // Win32 activates the owner of an active window that goes. Without it
    // an X server with no window manager leaves the keyboard focus with no
    // window at all once a pop-up that took it is gone. A stopping window
    // system hands nothing on.
    const bool hadFocus = IsRunning() && (focus == window || SDL_GetKeyboardFocus() == window->sdl);
    if (focus == window)
        focus = nullptr;
    SDL_DestroyWindow(window->sdl);
    if (PlatformWindow* owner = Find(window->owner); hadFocus && owner && IsFocusable(*owner))
        SDL_SetWindowInputFocus(owner->sdl);
    delete window;
}

void WindowSystem::ReleaseCapture()
{
    if (!capture)
        return;
    capture = nullptr;
    SDL_CaptureMouse(SDL_FALSE);
}

// Input first (one SDL event translated at a time, so the keyboard state
// always matches the last key message taken), then paint, then timers.
bool WindowSystem::TakeReady(WindowMessage& message)
{
    for (;;) {
        if (!pending.empty()) {
            message = pending.front();
            pending.pop_front();
            if (message.message == WM_DROPFILES && !droppedFiles.empty()) {
                deliveredDrop = std::move(droppedFiles.front());
                droppedFiles.pop_front();
                message.lParam = reinterpret_cast<intptr_t>(deliveredDrop.data());
                message.wParam = deliveredDrop.size();
            }
            return true;
        }
        SDL_Event event;
        if (!SDL_PollEvent(&event))
            break;
        adapter.Translate(event, *this);
    }
    return TakePaint(message) || TakeDueTimer(message);
}

bool WindowSystem::TakePaint(WindowMessage& message)
{
    for (PlatformWindow* entry : windows) {
        if (entry->isInvalid && !entry->isPaintPosted) {
            entry->isPaintPosted = true;
            message = WindowMessage();
            message.window = entry;
            message.message = WM_PAINT;
            return true;
        }
    }
    return false;
}

bool WindowSystem::TakeDueTimer(WindowMessage& message)
{
    const uint64_t now = Now();
    WindowTimer* due = nullptr;
    for (WindowTimer& timer : timers) {
        if (timer.deadline > now)
            continue;
        if (!due || timer.deadline < due->deadline
            || (timer.deadline == due->deadline && timer.sequence < due->sequence))
            due = &timer;
    }
    if (!due)
        return false;
    // Keep the cadence, but a timer that fell behind fires once, not in a burst.
    uint64_t next = due->deadline + due->interval;
    due->deadline = next > now ? next : now + due->interval;
    message = WindowMessage();
    message.window = due->window;
    message.message = WM_TIMER;
    message.wParam = due->id;
    return true;
}

int64_t WindowSystem::MillisecondsToNextTimer() const
{
    if (timers.empty())
        return -1;
    const uint64_t now = Now();
    uint64_t earliest = timers.front().deadline;
    for (const WindowTimer& timer : timers)
        earliest = std::min(earliest, timer.deadline);
    return earliest > now ? int64_t(earliest - now) : 0;
}

void ShowWithoutActivation(SDL_Window* window)
{
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    SDL_ShowWindow(window);
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
}

bool TakesNoActivation(const PlatformWindow& window)
{
    return window.role == WindowRole::Tooltip || (window.style & WS_POPUP) != 0;
}

} // namespace

SDL_Window* SdlWindowOf(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    return entry ? entry->sdl : nullptr;
}

// ---- Window classes ----

bool RegisterWindowClass(const char* className, WindowProcedure procedure, const WindowIcon* icon)
{
    WindowSystem& system = System();
    if (!className || !*className || !procedure) {
        ReportError(ErrSet, "A window class needs a name and a window procedure.");
        return false;
    }
    if (!system.Start())
        return false;
    const WindowIcon shown = icon ? *icon : WindowIcon();
    for (WindowClass& entry : system.classes) {
        if (entry.name == className) {
            entry.procedure = procedure;
            entry.icon = shown;
            return true;
        }
    }
    system.classes.push_back(WindowClass { className, procedure, shown });
    return true;
}

bool IsWindowSystemRunning() { return System().IsRunning(); }

void AllowRunWithoutDisplay() { System().withoutDisplay = true; }

unsigned long CountWindowSystemErrors() { return windowSystemErrors; }

void SetDisplayLostAction(void (*action)()) { displayLostAction = action; }

void ShutdownWindowSystem() { System().Shutdown(); }

// ---- Windows ----

WindowHandle CreatePlatformWindow(const WindowCreation& creation)
{
    WindowSystem& system = System();
    const WindowClass* windowClass = system.IsRunning() ? system.FindClass(creation.className) : nullptr;
    if (!windowClass) {
        ReportError(ErrSet, "Could not create a window: its window class is not registered.");
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (creation.role == WindowRole::Tooltip)
        flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR
            | SDL_WINDOW_ALWAYS_ON_TOP;
    else if (creation.style & WS_POPUP)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR
            | SDL_WINDOW_ALWAYS_ON_TOP;
    else if (creation.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    const int width = UnitsToPixels(std::max(1, creation.width));
    const int height = UnitsToPixels(std::max(1, creation.height));
    // SDL captions are UTF-8, as the framework's text is.
    SDL_Window* sdl = SDL_CreateWindow(creation.caption ? creation.caption : "", UnitsToPixels(creation.x),
        UnitsToPixels(creation.y), width, height, flags);
    if (!sdl) {
        std::string message = std::string("Could not create a window: ") + SDL_GetError();
        ReportError(ErrSet, message.c_str());
        return nullptr;
    }
    auto* window = new (std::nothrow) PlatformWindow;
    if (!window) {
        SDL_DestroyWindow(sdl);
        ReportError(ErrSet, "Insufficient memory to create a window.");
        return nullptr;
    }
    window->sdl = sdl;
    window->sdlId = SDL_GetWindowID(sdl);
    if (creation.role == WindowRole::Regular && !(creation.style & WS_POPUP))
        SetIcon(sdl, windowClass->icon);
    window->procedure = windowClass->procedure;
    window->owner = system.Find(creation.owner);
    window->role = creation.role;
    window->style = creation.style;
    // An owned window stays above its owner where the window system can say so.
    if (SDL_Window* owner = SdlWindowOf(creation.owner))
        SDL_SetWindowModalFor(sdl, owner);
    system.windows.push_back(window);
    return window;
}

void DestroyPlatformWindow(WindowHandle window)
{
    WindowSystem& system = System();
    if (PlatformWindow* entry = system.Find(window))
        system.Destroy(entry);
}

bool IsPlatformWindow(WindowHandle window) { return System().Find(window) != nullptr; }

uint64_t NativeWindowId(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(entry->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return uint64_t(info.info.x11.window);
}

void SetWindowCaption(WindowHandle window, const char* caption)
{
    if (PlatformWindow* entry = System().Find(window))
        SDL_SetWindowTitle(entry->sdl, caption ? caption : "");
}

bool MovePlatformWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return false;
    SDL_SetWindowPosition(entry->sdl, UnitsToPixels(x), UnitsToPixels(y));
    SDL_SetWindowSize(entry->sdl, UnitsToPixels(std::max(1, width)), UnitsToPixels(std::max(1, height)));
    return true;
}

void SetWindowMinimumSize(WindowHandle window, int32_t width, int32_t height)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return;
    const int minimumWidth = UnitsToPixels(std::max(1, width));
    const int minimumHeight = UnitsToPixels(std::max(1, height));
    SDL_SetWindowMinimumSize(entry->sdl, minimumWidth, minimumHeight);
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(entry->sdl, &shownWidth, &shownHeight);
    if (shownWidth < minimumWidth || shownHeight < minimumHeight)
        SDL_SetWindowSize(
            entry->sdl, std::max(shownWidth, minimumWidth), std::max(shownHeight, minimumHeight));
}

bool GetWindowBox(WindowHandle window, PixelRect& box)
{
    return System().GetWindowBox(window, box.x, box.y, box.w, box.h);
}

bool GetClientSize(WindowHandle window, int32_t& width, int32_t& height)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(entry->sdl, &w, &h);
    width = PixelsToUnits(w);
    height = PixelsToUnits(h);
    return true;
}

bool GetWindowPlacement(WindowHandle window, int32_t& x, int32_t& y)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return false;
    int sx = 0, sy = 0;
    SDL_GetWindowPosition(entry->sdl, &sx, &sy);
    // A window manager places a new window's frame at the position asked
    // for; the frame's size is known once it has framed the window.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(entry->sdl, &top, &left, &bottom, &right) != 0)
        top = left = 0;
    x = PixelsToUnits(sx - left);
    y = PixelsToUnits(sy - top);
    return true;
}

void ShowPlatformWindow(WindowHandle window, ShowCommand command)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return;
    switch (command) {
    case ShowCommand::Hide:
        SDL_HideWindow(entry->sdl);
        break;
    case ShowCommand::Normal:
        if (TakesNoActivation(*entry))
            ShowWithoutActivation(entry->sdl);
        else
            SDL_ShowWindow(entry->sdl);
        SDL_RestoreWindow(entry->sdl);
        break;
    case ShowCommand::Minimize:
        // Showing an iconified window would restore it first.
        if (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_MINIMIZED)
            break;
        SDL_ShowWindow(entry->sdl);
        SDL_MinimizeWindow(entry->sdl);
        break;
    }
}

bool IsWindowMinimized(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    return entry && (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

bool IsWindowShown(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    return entry && (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_SHOWN) != 0;
}

void BringWindowToFront(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return;
    SDL_RaiseWindow(entry->sdl);
    // The activation request alone may be turned down by a window manager
    // that guards against focus stealing; a shown window of the program
    // that takes activation asks for the keyboard focus as well.
    if (!TakesNoActivation(*entry) && (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_SHOWN) != 0
        && (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_MINIMIZED) == 0)
        SDL_SetWindowInputFocus(entry->sdl);
}

void ActivateWindow(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    // Only some window systems let a program move the focus (X11 does).
    if (entry)
        SDL_SetWindowInputFocus(entry->sdl);
}

WindowHandle GetActiveWindowHandle() { return System().focus; }

// ---- Painting ----

void InvalidateWindow(WindowHandle window, const PixelRect* box)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(entry->sdl, &w, &h);
    const PixelRect client { 0, 0, PixelsToUnits(w), PixelsToUnits(h) };
    const PixelRect added = box ? Intersect(*box, client) : client;
    if (added.w <= 0 || added.h <= 0)
        return;
    entry->invalidBox = entry->isInvalid ? Union(entry->invalidBox, added) : added;
    entry->isInvalid = true;
    entry->isPaintPosted = false;
}

PixelRect BeginPaint(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry || !entry->isInvalid)
        return PixelRect();
    PixelRect box = entry->invalidBox;
    entry->isInvalid = false;
    entry->isPaintPosted = false;
    entry->invalidBox = PixelRect();
    return box;
}

void EndPaint(WindowHandle) { }

bool GetWindowPixels(WindowHandle window, PixelBuffer& pixels)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return false;
    // SDL makes a new surface after a size change; asking again is cheap.
    SDL_Surface* surface = SDL_GetWindowSurface(entry->sdl);
    if (!surface) {
        std::string message = std::string("Could not reach a window's pixels: ") + SDL_GetError();
        ReportError(ErrSet, message.c_str());
        return false;
    }
    pixels.width = surface->w;
    pixels.height = surface->h;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface)) {
        entry->shadow.clear();
        pixels.pixels = static_cast<uint32_t*>(surface->pixels);
        pixels.stride = std::size_t(surface->pitch) / sizeof(uint32_t);
        return true;
    }
    const std::size_t count = std::size_t(surface->w) * std::size_t(surface->h);
    if (entry->shadow.size() != count)
        entry->shadow.assign(count, 0);
    pixels.pixels = entry->shadow.data();
    pixels.stride = std::size_t(surface->w);
    return true;
}

bool PresentWindowPixels(WindowHandle window, const PixelRect& box)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(entry->sdl);
    if (!surface)
        return false;
    const PixelRect shown = Intersect(box, PixelRect { 0, 0, surface->w, surface->h });
    if (shown.w <= 0 || shown.h <= 0)
        return true;
    const std::size_t count = std::size_t(surface->w) * std::size_t(surface->h);
    if (!entry->shadow.empty() && entry->shadow.size() == count) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return false;
        const uint32_t* from
            = entry->shadow.data() + std::size_t(shown.y) * std::size_t(surface->w) + shown.x;
        auto* to = static_cast<uint8_t*>(surface->pixels) + std::size_t(shown.y) * std::size_t(surface->pitch)
            + std::size_t(shown.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(shown.w, shown.h, SDL_PIXELFORMAT_RGB888, from, surface->w * 4,
            surface->format->format, to, surface->pitch);
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
    }
    const SDL_Rect rect { shown.x, shown.y, shown.w, shown.h };
    return SDL_UpdateWindowSurfaceRects(entry->sdl, &rect, 1) == 0;
}

// ---- Messages ----

bool GetWindowMessage(WindowMessage& message, int32_t timeoutMs)
{
    WindowSystem& system = System();
    if (!system.IsRunning())
        return false;
    const uint64_t start = SDL_GetTicks64();
    for (;;) {
        if (system.TakeReady(message))
            return true;
        int64_t wait = -1;
        if (timeoutMs >= 0) {
            const uint64_t spent = SDL_GetTicks64() - start;
            if (spent >= uint64_t(timeoutMs))
                return false;
            wait = int64_t(timeoutMs) - int64_t(spent);
        }
        const int64_t toTimer = system.MillisecondsToNextTimer();
        if (toTimer >= 0 && (wait < 0 || toTimer < wait))
            wait = std::max<int64_t>(toTimer, 1);
        SDL_Event event;
        const bool got = wait < 0
            ? SDL_WaitEvent(&event) != 0
            : SDL_WaitEventTimeout(&event, int(std::min<int64_t>(wait, INT32_MAX))) != 0;
        if (got)
            system.adapter.Translate(event, system);
    }
}

intptr_t DispatchWindowMessage(const WindowMessage& message)
{
    return SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry || !entry->procedure)
        return 0;
    // The window may be destroyed inside: nothing of it is touched afterwards.
    WindowProcedure procedure = entry->procedure;
    return procedure(window, message, wParam, lParam);
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t)
{
    // A paint left alone still validates, so the request is not made again.
    if (message == WM_PAINT) {
        BeginPaint(window);
        EndPaint(window);
    }
    return 0;
}

intptr_t DeliverDataBlock(WindowHandle target, uintptr_t sender, const void* data, uint32_t size)
{
    CopyDataBlock block;
    block.size = data ? size : 0;
    block.data = data;
    return SendWindowMessage(target, WM_COPYDATA, sender, reinterpret_cast<intptr_t>(&block));
}

// ---- Caret ----

void CreateCaret(WindowHandle window, int32_t width, int32_t height)
{
    WindowSystem& system = System();
    if (!system.Find(window))
        return;
    system.caret = Caret();
    system.caret.window = window;
    system.caret.width = width;
    system.caret.height = height;
}

void DestroyCaret() { System().caret = Caret(); }

void ShowCaret(WindowHandle window)
{
    Caret& caret = System().caret;
    if (caret.window && caret.window == window && caret.hideCount > 0)
        --caret.hideCount;
}

void HideCaret(WindowHandle window)
{
    Caret& caret = System().caret;
    if (caret.window && caret.window == window)
        ++caret.hideCount;
}

void SetCaretPosition(int32_t x, int32_t y)
{
    Caret& caret = System().caret;
    if (!caret.window)
        return;
    caret.x = x;
    caret.y = y;
    // Input methods place their candidate window by it.
    SDL_Rect area { UnitsToPixels(x), UnitsToPixels(y), UnitsToPixels(caret.width),
        UnitsToPixels(caret.height) };
    SDL_SetTextInputRect(&area);
}

CaretState GetCaretState()
{
    const Caret& caret = System().caret;
    CaretState state;
    state.window = caret.window;
    state.x = caret.x;
    state.y = caret.y;
    state.width = caret.width;
    state.height = caret.height;
    state.isVisible = caret.window && caret.hideCount == 0;
    return state;
}

// ---- Pointer capture ----

void CapturePointer(WindowHandle window)
{
    WindowSystem& system = System();
    if (!system.Find(window))
        return;
    system.capture = window;
    // SDL captures only for the focused window; the records are routed to
    // the holder in any case.
    SDL_CaptureMouse(SDL_TRUE);
}

void ReleasePointerCapture() { System().ReleaseCapture(); }

WindowHandle GetPointerCapture() { return System().capture; }

// ---- Timers ----

bool StartWindowTimer(WindowHandle window, uint32_t id, uint32_t intervalMs)
{
    WindowSystem& system = System();
    if (!system.Find(window))
        return false;
    const uint32_t interval = std::max(intervalMs, ShortestTimerInterval);
    const uint64_t deadline = system.Now() + interval;
    for (WindowTimer& timer : system.timers) {
        if (timer.window == window && timer.id == id) {
            timer.interval = interval;
            timer.deadline = deadline;
            timer.sequence = ++system.timerSequence;
            return true;
        }
    }
    system.timers.push_back(WindowTimer { window, id, interval, deadline, ++system.timerSequence });
    return true;
}

bool StopWindowTimer(WindowHandle window, uint32_t id)
{
    WindowSystem& system = System();
    auto found = std::find_if(system.timers.begin(), system.timers.end(),
        [window, id](const WindowTimer& t) { return t.window == window && t.id == id; });
    if (found == system.timers.end())
        return false;
    system.timers.erase(found);
    return true;
}

uint32_t AllocateTimerId(WindowHandle window)
{
    PlatformWindow* entry = System().Find(window);
    if (!entry)
        return 0;
    uint32_t id = entry->nextTimerId++;
    // After a wrap, never hand out 0 or the tooltip's id.
    if (entry->nextTimerId <= TooltipTimerId)
        entry->nextTimerId = TooltipTimerId + 1;
    return id;
}

void SetTimerClock(uint64_t (*clock)()) { System().clock = clock ? clock : RealClock; }

uint64_t CurrentMilliseconds() { return System().clock(); }

// ---- Pointer position and shapes ----

bool GetPointerPosition(int32_t& x, int32_t& y)
{
    WindowSystem& system = System();
    if (!system.IsRunning())
        return false;
    int px = 0, py = 0;
    if (IsDriver("x11") || IsDriver("windows") || IsDriver("cocoa")) {
        SDL_GetGlobalMouseState(&px, &py);
        x = PixelsToUnits(px);
        y = PixelsToUnits(py);
        return true;
    }
    // Elsewhere (Wayland, the headless driver) only the window under the
    // pointer knows where it is, else the last pointer event or warp.
    SDL_Window* under = SDL_GetMouseFocus();
    WindowHandle window = under ? system.FindWindow(SDL_GetWindowID(under)) : nullptr;
    int32_t wx, wy, ww, wh;
    if (window && system.GetWindowBox(window, wx, wy, ww, wh)) {
        SDL_GetMouseState(&px, &py);
        x = wx + PixelsToUnits(px);
        y = wy + PixelsToUnits(py);
        return true;
    }
    if (!system.isPointerKnown)
        return false;
    x = system.pointerX;
    y = system.pointerY;
    return true;
}

void SetPointerPosition(int32_t x, int32_t y)
{
    WindowSystem& system = System();
    if (!system.IsRunning())
        return;
    if (SDL_WarpMouseGlobal(UnitsToPixels(x), UnitsToPixels(y)) == 0)
        return;
    // No global warp here: warp inside the window that holds the point.
    for (PlatformWindow* entry : system.windows) {
        int32_t wx, wy, ww, wh;
        if (system.GetWindowBox(entry, wx, wy, ww, wh) && x >= wx && y >= wy && x < wx + ww && y < wy + wh) {
            WarpPointerInWindow(entry, x - wx, y - wy);
            return;
        }
    }
}

void WarpPointerInWindow(WindowHandle window, int32_t x, int32_t y)
{
    WindowSystem& system = System();
    PlatformWindow* entry = system.Find(window);
    if (!entry)
        return;
    SDL_WarpMouseInWindow(entry->sdl, UnitsToPixels(x), UnitsToPixels(y));
    system.NotePointer(entry, x, y);
}

CursorHandle LoadSystemCursor(SystemPointer shape)
{
    WindowSystem& system = System();
    const auto index = std::size_t(shape);
    if (!system.IsRunning() || index >= std::size(system.systemCursors))
        return nullptr;
    static const SDL_SystemCursor SdlShapes[] = { SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS };
    PlatformCursor& cursor = system.systemCursors[index];
    if (!cursor.sdl) {
        cursor.sdl = SDL_CreateSystemCursor(SdlShapes[index]);
        cursor.isShared = true;
        if (!cursor.sdl) {
            ReportError(ErrSet, "The window system has no such pointer shape.");
            return nullptr;
        }
    }
    return &cursor;
}

CursorHandle CreateMonochromeCursor(
    const uint8_t* andMask, const uint8_t* xorMask, int32_t hotX, int32_t hotY)
{
    if (!System().IsRunning() || !andMask || !xorMask) {
        ReportError(ErrSet, "Could not create a pointer shape.");
        return nullptr;
    }
    uint8_t data[MonochromeMaskBytes];
    uint8_t mask[MonochromeMaskBytes];
    ConvertCursorMasks(andMask, xorMask, data, mask, MonochromeMaskBytes);
    SDL_Cursor* sdl = SDL_CreateCursor(data, mask, MonochromeCursorSize, MonochromeCursorSize, hotX, hotY);
    if (!sdl) {
        ReportError(ErrSet, "Could not create a pointer shape.");
        return nullptr;
    }
    auto* cursor = new (std::nothrow) PlatformCursor;
    if (!cursor) {
        SDL_FreeCursor(sdl);
        ReportError(ErrSet, "Insufficient memory to create a pointer shape.");
        return nullptr;
    }
    cursor->sdl = sdl;
    return cursor;
}

void DestroyCursor(CursorHandle cursor)
{
    if (!cursor || cursor->isShared)
        return;
    if (System().IsRunning())
        SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

void SetPointerCursor(CursorHandle cursor)
{
    if (cursor && cursor->sdl && System().IsRunning())
        SDL_SetCursor(cursor->sdl);
}

// ---- Metrics, keys, display ----

int32_t GetSystemMetric(SystemMetric metric)
{
    switch (metric) {
    case SystemMetric::FrameWidth:
    case SystemMetric::FrameHeight:
    case SystemMetric::CaptionHeight:
        return 0;
    case SystemMetric::ScreenWidth:
        return GetDisplayBounds(nullptr).w;
    case SystemMetric::ScreenHeight:
        return GetDisplayBounds(nullptr).h;
    }
    return 0;
}

void GetKeyboardState(uint8_t* state)
{
    if (state)
        std::memcpy(state, System().keyState, sizeof System().keyState);
}

void SetKeyboardState(const uint8_t* state)
{
    if (state)
        std::memcpy(System().keyState, state, sizeof System().keyState);
}

uint8_t GetKeyState(uint8_t virtualKey) { return System().keyState[virtualKey]; }

PixelRect GetDisplayBounds(WindowHandle window)
{
    PixelRect bounds { 0, 0, FallbackDisplayWidth, FallbackDisplayHeight };
    if (!System().IsRunning())
        return bounds;
    int display = 0;
    if (SDL_Window* sdl = SdlWindowOf(window))
        display = std::max(0, SDL_GetWindowDisplayIndex(sdl));
    SDL_Rect rect;
    if (SDL_GetDisplayBounds(display, &rect) == 0 && rect.w > 0 && rect.h > 0)
        bounds = PixelRect { PixelsToUnits(rect.x), PixelsToUnits(rect.y), PixelsToUnits(rect.w),
            PixelsToUnits(rect.h) };
    return bounds;
}

// ---- Message box ----

void ShowMessageBox(const char* caption, const char* text)
{
    const char* shownCaption = caption ? caption : "";
    const char* shownText = text ? text : "";
    // The headless drivers show nothing, and SDL would fall back to an X11
    // box of its own: a run without a display writes the notice instead.
    const bool headless = IsDriver("dummy") || IsDriver("offscreen")
        || (!SDL_WasInit(SDL_INIT_VIDEO) && !HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY"));
    if (!headless && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, shownCaption, shownText, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
}
