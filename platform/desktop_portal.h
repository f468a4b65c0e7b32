#pragma once

#include "platform/file_chooser.h"

#include <cstddef>
#include <string>

// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on
// the session bus), spoken to over libdbus on a connection of its own. The
// desktop shows its chooser; the caller's windows keep working, the pump
// being called every few milliseconds until the portal answers.

// How long the portal has to take a request (accept or refuse it). The
// user's own answer may take any time.
constexpr int PortalReplyTimeoutMs = 5000;

// Asks the portal to open or save `absolutePath` (its folder as the current
// folder, its last component as the proposed name). NotInstalled when there
// is no session bus, no portal on it, the portal refuses the request or does
// not take it in time, so that the next chooser can be tried; Failed when
// the portal took the request and then went away, ended it otherwise than by
// a choice or a cancel, or chose something that is not a local file. For
// both, `why` (when given) receives the reason in words.
ChooserResult RunPortalChooser(const FileChooserRequest& request, const std::string& absolutePath,
    std::string& chosen, ChooserPump pump = nullptr, void* pumpContext = nullptr, std::string* why = nullptr);

// Test seam: the time the portal has to take a request (PortalReplyTimeoutMs
// by default).
void SetPortalReplyTimeout(int milliseconds);

// What a Response signal answers, read from the message's bytes as they
// travel on the bus (the portal's outside input): Chosen with the path of its
// first file: URI, Cancelled, or Failed for any other code, any other value,
// and bytes that are no message at all.
ChooserResult ReadPortalResponse(const char* wire, std::size_t size, std::string& chosen);

// The local path a file: URI names, its escapes decoded; empty for any other
// URI (another scheme, a remote host, a bad escape, a zero byte).
std::string PathOfFileUri(const std::string& uri);
