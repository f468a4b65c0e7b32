#pragma once

// The SDL side of a window, for the platform layer's own code and its tests.

#include "platform/window_messages.h"

#include <SDL.h>

// Null for a handle that is not a window of the program.
SDL_Window* SdlWindowOf(WindowHandle window);
