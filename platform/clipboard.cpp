/*
 * Passes clipboard text to and from SDL, refusing both ways while SDL's video subsystem is not
 * running.
 */
#include "platform/clipboard.h"

#include "foundation/cstring.h"

#include <SDL.h>

namespace {

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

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
    char* held = SDL_GetClipboardText(); // SDL's copy, freed here
    if (!held)
        return false;
    CString copy;
    // SDL reports a failed read as an empty string, so that counts as no text.
    const bool stored = *held != '\0' && copy.Set(held);
    SDL_free(held);
    if (!stored)
        return false;
    text.Swap(copy);
    return true;
}
