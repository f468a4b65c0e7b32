#pragma once

// Provokes an X protocol error on a window's display: a client message sent
// to a window id that does not exist gives BadWindow. Answers false when the
// window is not on X11 or Xlib cannot be loaded.
#include "platform/window_system.h"
#include "platform/window_system_sdl.h"

#include <SDL_syswm.h>

inline bool ProvokeBadWindowError(WindowHandle window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SdlWindowOf(window), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib)
        return false;
    using SendEvent = int (*)(Display*, Window, int, long, XEvent*);
    using Sync = int (*)(Display*, int);
    auto send = reinterpret_cast<SendEvent>(SDL_LoadFunction(xlib, "XSendEvent"));
    auto sync = reinterpret_cast<Sync>(SDL_LoadFunction(xlib, "XSync"));
    if (!send || !sync)
        return false;
    constexpr Window MissingWindow = 0x7fffff01;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.format = 32;
    send(info.info.x11.display, MissingWindow, 0, 0, &event);
    sync(info.info.x11.display, 0);
    return true;
}
