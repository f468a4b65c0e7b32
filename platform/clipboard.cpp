#include "platform/clipboard.h"

#include "foundation/cstring.h"

#include <SDL.h>

namespace {

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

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
    return SDL_SetPrimarySelectionText(text ? text : "") == 0;
}

bool GetPrimarySelectionText(CString& text)
{
    if (!IsVideoRunning() || !SDL_HasPrimarySelectionText())
        return false;
    return TakeSdlText(SDL_GetPrimarySelectionText(), text);
}
