#include "platform/clipboard.h"

#include "foundation/cstring.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// X11 and Wayland hold the primary selection in the desktop. Under the
// other video drivers SDL keeps a copy of its own that it never frees, so
// there the process keeps the text itself.
bool DesktopHoldsPrimarySelection()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

std::string& ProcessPrimarySelection()
{
    static std::string text;
    return text;
}

// SDL's copy of a text, freed here; false when it is empty or cannot be
// stored.
bool TakeSdlText(char* held, CString& text)
{
    if (!held)
        return false;
    CString copy;
    const bool stored = *held != '\0' && copy.Set(held);
    SDL_free(held);
    if (!stored)
        return false;
    text.Swap(copy);
    return true;
}

} // namespace

bool SetClipboardText(const char* text)
{
    if (!IsVideoRunning())
        return false;
    return SDL_SetClipboardText(text ? text : "") == 0;
}

bool GetClipboardText(CString& text)
{
    if (!IsVideoRunning() || !SDL_HasClipboardText())
        return false;
    return TakeSdlText(SDL_GetClipboardText(), text);
}

bool SetPrimarySelectionText(const char* text)
{
    if (!IsVideoRunning())
        return false;
    if (!DesktopHoldsPrimarySelection()) {
        ProcessPrimarySelection() = text ? text : "";
        return true;
    }
    return SDL_SetPrimarySelectionText(text ? text : "") == 0;
}

bool GetPrimarySelectionText(CString& text)
{
    if (!IsVideoRunning())
        return false;
    if (!DesktopHoldsPrimarySelection()) {
        const std::string& held = ProcessPrimarySelection();
        return !held.empty() && text.Set(held.c_str());
    }
    if (!SDL_HasPrimarySelectionText())
        return false;
    return TakeSdlText(SDL_GetPrimarySelectionText(), text);
}
