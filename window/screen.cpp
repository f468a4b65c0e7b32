#include "window/screen.h"

#include "platform/window_system.h"

#include <cstddef>

CScreen::CScreen() = default;

CScreen::~CScreen()
{
    Close();
}

void CScreen::Close()
{
    if (!HasWindow())
        return;
    HideTooltip();
    OffscreenSurface.Release();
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

bool CScreen::ShowTooltip(const char* text)
{
    // Tips belong to the active window only; a screen without a window is
    // never the active one.
    if (!HasWindow() || GetActiveWindowHandle() != WindowHandleValue || !text)
        return false;
    if (TooltipHandle)
        return true;
    // FIXME: the tip's pop-up is made by the window layer, which owns the
    // window surface whose font measures the text and the pointer-left event
    // queued when the pointer is outside the window.
    return false;
}

void CScreen::HideTooltip()
{
    if (!TooltipHandle)
        return;
    DestroyPlatformWindow(TooltipHandle);
    TooltipHandle = nullptr;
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
