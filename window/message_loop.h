#pragma once

#include "platform/window_messages.h"
#include "platform/window_system.h"

#include <cstdint>

class CObjectList;
class CScreen;

// The message loop of the program's screens: the window classes registered
// with the one window procedure they share, that procedure with its
// modality rules, and the pumps that feed it.
//
// The ScreenList holds every screen that has a window, in the order they
// were opened, linked through their sibling links. It is made on first use
// and, at program end, only lets go of the screens left in it: they belong
// to whoever made them (a dialog held by value inside a button, say).
// Null once the program has ended it.
CObjectList* ScreenList();
// The first screen in the ScreenList whose window this is.
CScreen* FindScreen(WindowHandle window);
uint32_t CountScreens();

// The screen that holds modal input, or null. Screens become modal through
// CScreen::SetModal; clicks on the program's other windows then turn into
// one DeviceWindow / Type 4 event for the modal screen.
CScreen* ModalScreen();
// For CScreen's modality chain only.
void SetModalScreen(CScreen* screen);

// Registers the window classes "orvaneWindow", "orvaneWindow2" and
// "orvaneWindow3" with the screen window procedure and the program's icon
// (none: the window manager's), starting the window system. The program
// entry calls it once before opening any window.
bool RegisterWindowClasses(const WindowIcon* icon = nullptr);

// The procedure of every window of the program: finds the window's screen,
// diverts clicks and focus to the modal screen, has the screen translate
// and handle the message, and answers close requests with 0.
intptr_t ScreenWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Waits for the next message of any window of the program (at most
// timeoutMs; by default as long as it takes) and dispatches it to its
// window's procedure. True when a message was dispatched. A modal run is:
// open the screen, then PumpMessage() while the screen HasWindow(). While a
// replay runs (window/replay.h), the replay answers instead.
bool PumpMessage(int32_t timeoutMs = -1);

// Says whether a waiting message is dispatched (true) or dropped (false).
using MessageFilter = bool (*)(uint32_t message);
// Takes the messages already waiting, at most `most` of them, without
// waiting for more: those the filter passes are dispatched like
// PumpMessage's, the others dropped. A loop that must keep the windows
// painted while it waits for something else calls it. The number taken.
uint32_t PumpWaitingMessages(MessageFilter filter, uint32_t most);
