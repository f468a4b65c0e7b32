// Linked into every test program. SDL on X11 connects to the session bus
// for input methods, and libdbus keeps one block until the process ends
// (freed only by dbus_shutdown): not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
