/*
 * Queries uname for the system name and shuts down windows before SDL.
 */
#include "platform/system.h"

#include "platform/window_system.h"

#include <SDL.h>
#include <sys/utsname.h>

bool GetSystemName(std::string& name)
{
    struct utsname system;
    if (::uname(&system) != 0)
        return false;
    name = system.sysname;
    return true;
}

void ShutdownPlatform()
{
    ShutdownWindowSystem();
    // Zero means no SDL subsystem is running.
    if (SDL_WasInit(0) != 0)
        SDL_Quit();
}
