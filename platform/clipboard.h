#pragma once

class CString;

// The desktop clipboard's text, in UTF-8. Both calls need the window system
// to be running (a window class registered): without it nothing is copied
// and nothing is read.

// Puts the text on the clipboard; false when the clipboard refused it.
bool SetClipboardText(const char* text);
// The clipboard's text; false, with `text` left as it was, when the
// clipboard holds no text, cannot be read or the copy cannot be stored.
bool GetClipboardText(CString& text);

// The X primary selection: the text last selected, pasted by a middle
// click. The same rules as the clipboard's; where the window system has no
// primary selection nothing is offered and nothing is read.
bool SetPrimarySelectionText(const char* text);
bool GetPrimarySelectionText(CString& text);
