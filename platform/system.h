#pragma once

#include <string>

// The name of the running system as the kernel reports it ("Linux", for
// example); false when the system cannot be asked.
bool GetSystemName(std::string& name);

// Ends the window system (destroying what is left of it) and lets go of
// everything the platform's libraries still hold for the process, such as
// the session-bus connection SDL opens on X11. The program's last call
// before it returns from main; a later call does nothing.
void ShutdownPlatform();
