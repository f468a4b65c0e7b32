#include "window/screen.h"

#include "graphics/bevel.h"
#include "object/object_list.h"
#include "platform/window_system.h"
#include "window/input.h"
#include "window/message_loop.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int32_t CaretWidth = 2;
constexpr int32_t TooltipMargin = 2; // text inset; the pop-up is 4 pixels larger
constexpr int32_t TooltipBelowPointer = 20;
constexpr uint16_t TooltipDepth = 8;

PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (right <= left || bottom <= top)
        return PixelRect();
    return PixelRect { int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top) };
}

bool IsEmpty(const PixelRect& box) { return box.w <= 0 || box.h <= 0; }

bool PresentPlainWindow(void* window, const PixelRect& box)
{
    return PresentWindowPixels(static_cast<WindowHandle>(window), box);
}

} // namespace

// The window surface's presenter: the caret is drawn over the window's
// pixels (never into the off-screen surface) whenever they are shown.
bool PresentScreenPixels(void* screenPointer, const PixelRect& box)
{
    CScreen* screen = static_cast<CScreen*>(screenPointer);
    if (!screen->HasWindow())
        return false;
    screen->DrawCaret(box);
    return PresentWindowPixels(screen->Handle(), box);
}

// ---- Watch ----

CScreen::Watch::Watch(CScreen* screen)
    : Screen(screen)
    , NextWatch(nullptr)
{
    if (Screen) {
        NextWatch = Screen->Watches;
        Screen->Watches = this;
    }
}

CScreen::Watch::~Watch()
{
    if (!Screen)
        return;
    for (Watch** link = &Screen->Watches; *link; link = &(*link)->NextWatch) {
        if (*link == this) {
            *link = NextWatch;
            break;
        }
    }
}

// ---- Life ----

CScreen::CScreen() = default;

CScreen::~CScreen()
{
    Close();
    for (Watch* watch = Watches; watch; watch = watch->NextWatch)
        watch->Screen = nullptr;
    Watches = nullptr;
}

bool CScreen::AdoptWindow(WindowHandle window)
{
    WindowHandleValue = window;
    BindWindowSurface();
    if (CObjectList* list = ScreenList())
        list->Insert(this, CObjectList::AtEnd);
    return true;
}

bool CScreen::BindWindowSurface()
{
    // The window's pixels move when its size changes: bound again before
    // every use.
    PixelBuffer pixels;
    if (!HasWindow() || !GetWindowPixels(WindowHandleValue, pixels))
        return false;
    WindowSurface.AttachWindow(pixels, uint16_t(std::max<int16_t>(Width, 0)),
        uint16_t(std::max<int16_t>(Height, 0)), Depth, WindowPresenter { PresentScreenPixels, this });
    return true;
}

bool CScreen::SetTitle(const char* title)
{
    if (!Title.Set(title))
        return false;
    if (HasWindow())
        SetWindowCaption(WindowHandleValue, Title.GetText());
    return true;
}

void CScreen::Close()
{
    if (!HasWindow())
        return;
    HideTooltip();
    if (IsModal())
        SetModal(false);
    // Screens that would hand modality back to this one hand it to its
    // predecessor (SetModal(false) already did, unless this one was inside
    // the chain without being the modal screen). A closed screen is out of
    // the chain.
    HandChainOver();
    PreviousModal = nullptr;
    if (GetPointerCapture() == WindowHandleValue)
        ReleasePointerCapture();
    CaretShown = false;
    OffscreenSurface.Release();
    WindowSurface.Release();
    if (CObjectList* list = ScreenList())
        list->Remove(this);
    DestroyPlatformWindow(WindowHandleValue);
    WindowHandleValue = nullptr;
}

void CScreen::Minimize()
{
    if (HasWindow())
        ShowPlatformWindow(WindowHandleValue, ShowCommand::Minimize);
    WindowState = 1;
}

void CScreen::Restore()
{
    WindowState = 0;
    if (HasWindow())
        ShowPlatformWindow(WindowHandleValue, ShowCommand::Normal);
}

// ---- Showing ----

void CScreen::Flush(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!BindWindowSurface())
        return;
    // The caret stays off while the rectangle is copied, then comes back
    // over the new pixels.
    const bool caretHidden = CaretShown && GetCaretState().window == WindowHandleValue;
    if (caretHidden)
        HideCaret(WindowHandleValue);
    WindowSurface.RealizePalette();
    WindowSurface.Blit(OffscreenSurface, x, y, x, y, w, h, BlitMode::Copy);
    WindowSurface.Present(x, y, w, h);
    if (caretHidden) {
        ShowCaret(WindowHandleValue);
        RepaintCaretBox(CaretBox());
    }
}

void CScreen::FlushAll() { Flush(0, 0, Width, Height); }

void CScreen::SetHidden(bool hidden)
{
    if (HasWindow()) {
        if (hidden) {
            ShowPlatformWindow(WindowHandleValue, ShowCommand::Hide);
            HideTooltip();
        } else {
            ShowPlatformWindow(WindowHandleValue, ShowCommand::Normal);
        }
    }
    Hidden = hidden;
}

// ---- Modality ----

bool CScreen::IsModal() const { return ModalScreen() == this; }

void CScreen::SetModal(bool modal)
{
    if (modal) {
        // A screen without a window could never be closed, so it would hold
        // modal input for good.
        if (!HasWindow() || IsModal())
            return;
        PreviousModal = ModalScreen();
        SetModalScreen(this);
        return;
    }
    HandChainOver();
    if (IsModal())
        SetModalScreen(PreviousModal);
    PreviousModal = nullptr;
}

void CScreen::HandChainOver()
{
    CObjectList* list = ScreenList();
    for (CObject* object = list ? list->GetFirst() : nullptr; object; object = object->GetNext()) {
        CScreen* screen = static_cast<CScreen*>(object);
        if (screen->PreviousModal == this)
            screen->PreviousModal = PreviousModal;
    }
}

// ---- Caret ----

PixelRect CScreen::CaretBox() const
{
    const CaretState caret = GetCaretState();
    if (!HasWindow() || caret.window != WindowHandleValue)
        return PixelRect();
    return PixelRect { caret.x, caret.y, caret.width, caret.height };
}

void CScreen::DrawCaret(const PixelRect& box)
{
    const CaretState caret = GetCaretState();
    if (caret.window != WindowHandleValue || !caret.isVisible)
        return;
    const PixelBuffer& window = WindowSurface.GetPixels();
    const PixelBuffer& offscreen = OffscreenSurface.GetPixels();
    // The box shown is in pixels, the caret in units.
    PixelRect area = Intersect(WindowSurface.ToPixels({ caret.x, caret.y, caret.width, caret.height }), box);
    area = Intersect(area, PixelRect { 0, 0, window.width, window.height });
    if (IsEmpty(area) || !window.pixels)
        return;
    // A solid caret inverts what lies under it. Inverting the off-screen
    // pixels (not the window's) draws the same caret however often it is
    // drawn.
    for (int32_t y = area.y; y < area.y + area.h; ++y) {
        uint32_t* to = window.Row(y);
        const bool hasSource = offscreen.pixels && y < offscreen.height;
        for (int32_t x = area.x; x < area.x + area.w; ++x) {
            const uint32_t under = hasSource && x < offscreen.width ? offscreen.Row(y)[x] : to[x];
            to[x] = (under ^ 0x00FFFFFFu) & 0x00FFFFFFu;
        }
    }
}

void CScreen::RepaintCaretBox(const PixelRect& box)
{
    if (IsEmpty(box) || !BindWindowSurface())
        return;
    WindowSurface.Blit(OffscreenSurface, box.x, box.y, box.x, box.y, box.w, box.h, BlitMode::Copy);
    WindowSurface.Present(box.x, box.y, box.w, box.h);
}

void CScreen::SetCaret(bool on)
{
    if (on == CaretShown || !HasWindow())
        return;
    if (on) {
        CreateCaret(WindowHandleValue, CaretWidth, OffscreenSurface.CurrentFont()->LineHeight());
        ShowCaret(WindowHandleValue);
        RepaintCaretBox(CaretBox());
    } else {
        // The program has one caret; another screen may have taken it.
        const PixelRect box = CaretBox();
        if (GetCaretState().window == WindowHandleValue) {
            HideCaret(WindowHandleValue);
            DestroyCaret();
        }
        RepaintCaretBox(box);
    }
    CaretShown = on;
}

void CScreen::MoveCaret(int32_t x, int32_t y)
{
    SetCaret(true);
    if (!CaretShown)
        return;
    if (GetCaretState().window != WindowHandleValue) {
        // Another screen took the caret since: make it this one's again.
        CreateCaret(WindowHandleValue, CaretWidth, OffscreenSurface.CurrentFont()->LineHeight());
        ShowCaret(WindowHandleValue);
    }
    HideCaret(WindowHandleValue);
    RepaintCaretBox(CaretBox());
    SetCaretPosition(x, y);
    ShowCaret(WindowHandleValue);
    RepaintCaretBox(CaretBox());
}

// ---- Pointer ----

void CScreen::CapturePointer(bool capture)
{
    if (!HasWindow())
        return;
    if (capture)
        ::CapturePointer(WindowHandleValue);
    else if (GetPointerCapture() == WindowHandleValue)
        ReleasePointerCapture();
}

void CScreen::MovePointer(int32_t x, int32_t y)
{
    // Client coordinates reach the window system as they are: the same point
    // as X + FrameWidth() + x, Y + CaptionHeight() + y, without depending on
    // X and Y being up to date.
    if (HasWindow())
        WarpPointerInWindow(WindowHandleValue, x, y);
}

// ---- Timers ----

bool CScreen::StartTimer(uint32_t ms, uint32_t id)
{
    return HasWindow() && StartWindowTimer(WindowHandleValue, id, ms);
}

void CScreen::StopTimer(uint32_t id)
{
    if (HasWindow())
        StopWindowTimer(WindowHandleValue, id);
}

uint32_t CScreen::AllocateTimerId()
{
    const uint32_t id = NextTimerId++;
    // After a wrap, never 0 or the tooltip's id.
    if (NextTimerId <= TooltipTimerId)
        NextTimerId = TooltipTimerId + 1;
    return id;
}

// ---- Tooltip ----

bool CScreen::ShowTooltip(const char* text)
{
    // Tips belong to the active window only; a screen without a window is
    // never the active one.
    if (!HasWindow() || GetActiveWindowHandle() != WindowHandleValue)
        return false;
    if (TooltipHandle)
        return true;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    PixelRect box;
    const bool known = GetPointerPosition(pointerX, pointerY) && GetWindowBox(WindowHandleValue, box);
    // The window's rectangle with its right and bottom edges.
    if (known && pointerX >= box.x && pointerX <= box.x + box.w && pointerY >= box.y
        && pointerY <= box.y + box.h)
        return OpenTooltip(text ? text : "", pointerX, pointerY);
    // The pointer is elsewhere: no tip, and the objects learn that it left.
    StopTimer(TooltipTimerId);
    CEvent left;
    left.SetPlain(DeviceMouse, PointerLeave);
    return EventQueue.Push(Title.GetText(), left);
}

bool CScreen::OpenTooltip(const char* text, int32_t pointerX, int32_t pointerY)
{
    CFont* font = WindowSurface.CurrentFont();
    WindowCreation creation;
    creation.className = "orvaneWindow";
    creation.caption = "";
    creation.style = WS_POPUP;
    creation.role = WindowRole::Tooltip;
    creation.owner = WindowHandleValue;
    creation.x = pointerX;
    creation.y = pointerY + TooltipBelowPointer;
    creation.width = int32_t(font->StringWidth(text)) + 2 * TooltipMargin;
    creation.height = int32_t(font->LineHeight()) + 2 * TooltipMargin;
    WindowHandle tip = CreatePlatformWindow(creation);
    if (!tip)
        return false;
    TooltipHandle = tip;
    ShowPlatformWindow(tip, ShowCommand::Normal);

    PixelBuffer pixels;
    if (GetWindowPixels(tip, pixels)) {
        CSurface surface;
        surface.AttachWindow(pixels, uint16_t(creation.width), uint16_t(creation.height), TooltipDepth,
            WindowPresenter { PresentPlainWindow, tip });
        surface.SetColor(CurrentBevel->Highlight());
        surface.FillRect(0, 0, creation.width, creation.height);
        CurrentBevel->DrawRaised(surface, 0, 0, creation.width, creation.height);
        surface.SetFont(font);
        surface.SetColor(CurrentBevel->Dark());
        surface.DrawString(TooltipMargin, TooltipMargin, text);
        surface.SetFont(nullptr);
        surface.Present(0, 0, creation.width, creation.height);
    }
    // The tip never keeps the activation.
    ActivateWindow(WindowHandleValue);
    return true;
}

void CScreen::HideTooltip()
{
    if (!TooltipHandle)
        return;
    DestroyPlatformWindow(TooltipHandle);
    TooltipHandle = nullptr;
}

void CScreen::RestartTooltipTimer()
{
    HideTooltip();
    StopTimer(TooltipTimerId);
    StartTimer(TooltipDelayMs, TooltipTimerId);
}

void CScreen::UpkeepTooltipTimer(const CEvent& event)
{
    if (event.Device == DeviceMouse && event.Type == PointerMove) {
        // Some window systems report moves that go nowhere: not activity.
        if (event.X == TooltipX && event.Y == TooltipY)
            return;
        RestartTooltipTimer();
        TooltipX = event.X;
        TooltipY = event.Y;
        return;
    }
    // The pointer-left event is made by the tooltip itself after it stopped
    // the timer: not activity, or the timer would never stay stopped.
    if (event.Device == DeviceMouse && event.Type == PointerLeave)
        return;
    if (event.Device == DeviceMouse || event.Device == DeviceKeyboard)
        RestartTooltipTimer();
}

// ---- Messages ----

void CScreen::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const int result = TranslateInput(EventQueue, Title.GetText(), message, wParam, lParam);
    if (message == WM_KILLFOCUS)
        SetCaret(false);
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED)
        NoteSized(int32_t(uint32_t(lParam) & 0xFFFF), int32_t((uint32_t(lParam) >> 16) & 0xFFFF));
    switch (result) {
    case InputQueued:
        DrainQueue();
        break;
    case InputPaint:
        PaintWindow();
        break;
    case InputMoved:
        NoteMoved();
        break;
    case InputClose:
        Close();
        break;
    case InputRestored:
        // The window manager restored the window: the state is recorded,
        // the window is not asked to show itself again (asking would undo
        // a later minimize, and the two would chase each other).
        WindowState = 0;
        break;
    case InputPalette:
        // A true-colour display has no palette to realize.
        WindowSurface.RealizePalette();
        Draw();
        break;
    case InputMinimize:
        Minimize();
        break;
    case InputMinimized:
        WindowState = 1;
        HideTooltip();
        break;
    default: // InputFailed: the message's events are lost
        break;
    }
}

void CScreen::DrainQueue()
{
    Watch watch(this);
    CEvent event;
    while (HasWindow() && EventQueue.Pop(event)) {
        HandleEvent(event);
        if (watch.IsGone())
            return;
        // A handler closed the window: what is left was meant for it.
        if (!HasWindow()) {
            EventQueue.Clear();
            return;
        }
        UpkeepTooltipTimer(event);
    }
}

void CScreen::PaintWindow()
{
    const PixelRect box = BeginPaint(WindowHandleValue);
    if (!IsEmpty(box))
        Flush(box.x, box.y, box.w, box.h);
    EndPaint(WindowHandleValue);
}

void CScreen::NoteSized(int32_t width, int32_t height)
{
    if (!HasWindow() || width <= 0 || height <= 0 || (width == Width && height == Height))
        return;
    // Drawn at the new size from here on; should the pixels be refused, the
    // screen keeps the size it had.
    if (!OffscreenSurface.CreateOffscreen(uint16_t(width), uint16_t(height), Depth)) {
        OffscreenSurface.CreateOffscreen(
            uint16_t(std::max<int16_t>(Width, 1)), uint16_t(std::max<int16_t>(Height, 1)), Depth);
        return;
    }
    Width = int16_t(width);
    Height = int16_t(height);
    BindWindowSurface();
    CEvent event;
    event.Device = DeviceWindow;
    event.Type = WindowResized;
    event.X = int16_t(width);
    event.Y = int16_t(height);
    event.Modifier = EventQueue.Modifiers();
    Watch watch(this);
    if (EventQueue.Push(Title.GetText(), event))
        DrainQueue();
    if (watch.IsGone() || !HasWindow())
        return;
    Draw();
    FlushAll();
}

void CScreen::NoteMoved()
{
    // The placement, not the client origin: opening again at X, Y must put
    // the window where it is now, not one frame further down and right.
    int32_t x = 0;
    int32_t y = 0;
    if (IsWindowMinimized(WindowHandleValue) || !GetWindowPlacement(WindowHandleValue, x, y))
        return;
    X = int16_t(x);
    Y = int16_t(y);
}

// ---- Pointer shapes ----

namespace {

// The framework's pointing hand, 32 x 32, the index finger pointing left with
// its tip at the hot spot (4, 10). 'X' black, 'o' white, anything else clear.
constexpr int32_t HandHotX = 4;
constexpr int32_t HandHotY = 10;
const char* const HandImage[] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    ".....XXXXXXXXXX",
    ".....XooooooooooXXXXXX",
    "....XooooooooooooooooooX",
    ".....XoooooooooooooooooX",
    "......XXXXXXXXXoooooooooX",
    "..............XooooooooooX",
    ".............XooooooooooooX",
    "..............XoooooooooooX",
    "...............XooooooooooX",
    "...............XooooooooooX",
    "................XoooooooooX",
    "................XoooooooooX",
    ".................XooooooooX",
    ".................XXXXXXXXXX",
};

CursorHandle ProgramCursor = nullptr;

CursorHandle MakeProgramCursor()
{
    uint8_t andMask[MonochromeMaskBytes];
    uint8_t xorMask[MonochromeMaskBytes];
    for (int32_t i = 0; i < MonochromeMaskBytes; ++i) {
        andMask[i] = 0xFF; // clear everywhere but the drawn pixels
        xorMask[i] = 0x00;
    }
    const std::size_t rows = sizeof(HandImage) / sizeof(HandImage[0]);
    for (std::size_t y = 0; y < rows && y < std::size_t(MonochromeCursorSize); ++y) {
        const char* row = HandImage[y];
        for (int32_t x = 0; x < MonochromeCursorSize && row[x] != '\0'; ++x) {
            if (row[x] != 'X' && row[x] != 'o')
                continue;
            const std::size_t byte = y * (MonochromeCursorSize / 8) + std::size_t(x / 8);
            const uint8_t bit = uint8_t(0x80u >> (x % 8));
            andMask[byte] = uint8_t(andMask[byte] & ~bit);
            if (row[x] == 'o')
                xorMask[byte] = uint8_t(xorMask[byte] | bit);
        }
    }
    return CreateMonochromeCursor(andMask, xorMask, HandHotX, HandHotY);
}

} // namespace

void SetCursorShape(uint32_t shape)
{
    // Without a running window system there is no pointer to shape.
    if (!IsWindowSystemRunning())
        return;
    CursorHandle cursor = nullptr;
    switch (shape) {
    case CursorArrow:
        cursor = LoadSystemCursor(SystemPointer::Arrow);
        break;
    case CursorWait:
        cursor = LoadSystemCursor(SystemPointer::Wait);
        break;
    case CursorText:
        cursor = LoadSystemCursor(SystemPointer::IBeam);
        break;
    case CursorHand:
        if (!ProgramCursor)
            ProgramCursor = MakeProgramCursor();
        cursor = ProgramCursor;
        break;
    case CursorSizeWE:
        cursor = LoadSystemCursor(SystemPointer::SizeWE);
        break;
    case CursorSizeNS:
        cursor = LoadSystemCursor(SystemPointer::SizeNS);
        break;
    default:
        return;
    }
    if (cursor)
        SetPointerCursor(cursor);
}

void ReleaseProgramCursor()
{
    DestroyCursor(ProgramCursor);
    ProgramCursor = nullptr;
}

int32_t FrameWidth() { return GetSystemMetric(SystemMetric::FrameWidth); }

int32_t CaptionHeight()
{
    return GetSystemMetric(SystemMetric::CaptionHeight) + GetSystemMetric(SystemMetric::FrameHeight);
}
