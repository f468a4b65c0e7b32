/*
 * Runs one drag of files from an SDL window to another X11 program, from the grab of the pointer
 * to the target's last answer. DragFilesOut builds a drag object, starts it and then runs its own
 * event loop, which feeds raw X events to one handler. Pointer motion picks the target and sends
 * it positions, the button's release turns into a drop or a refusal, and selection requests are
 * answered with a URI list or by copying the file. The target's replies and the button's release
 * arrive in either order, so flags for the open status, the acceptance and the stage carry the
 * state between events. Starting has to succeed before the loop runs, and the temporary window and
 * cursor are released on every way out.
 */
#include "platform/drag_source.h"

#include "platform/desktop_portal.h"
#include "platform/window_system_sdl.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Null means that the real drag runs. DragFilesOut looks at it before it touches the window, so a
// test needs neither a window nor X11.
DragSourceOverride dragOverride = nullptr;

// The protocol version spoken; targets of version 3 and 4 are answered in
// theirs.
constexpr long XdndVersion = 5;
// A window that announces an older version counts as no target, and the search does not go on to
// the windows inside it.
constexpr long OldestXdndVersion = 3;
// The longest sleep of the loop in Run when no event comes, so a passed deadline is noticed within
// about this time.
constexpr int PumpIntervalMs = 20;
// How long a target has to answer a drop (or a position before a drop).
constexpr int AnswerTimeoutMs = 5000;

// Looked up once per drag, so that handling an event compares numbers instead of asking the server
// for names.
struct Atoms {
    explicit Atoms(Display* display)
    {
        // False lets the server create a name it does not know yet, so the atoms are usable even
        // if no other program has named them.
        const auto intern = [display](const char* name) { return XInternAtom(display, name, False); };
        aware = intern("XdndAware");
        proxy = intern("XdndProxy");
        selection = intern("XdndSelection");
        enter = intern("XdndEnter");
        position = intern("XdndPosition");
        status = intern("XdndStatus");
        leave = intern("XdndLeave");
        drop = intern("XdndDrop");
        finished = intern("XdndFinished");
        actionCopy = intern("XdndActionCopy");
        directSave = intern("XdndDirectSave0");
        uriList = intern("text/uri-list");
        textPlain = intern("text/plain");
        targets = intern("TARGETS");
    }
    Atom aware, proxy, selection, enter, position, status, leave, drop, finished, actionCopy, directSave,
        uriList, textPlain, targets;
};

// The ranges are written out, so the answer does not depend on the locale. Bytes from 0x80 up fail
// every test and are escaped; "/" passes, which keeps the path's separators.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

// One property of a window as bytes (format 8) or 32-bit items; empty when
// the window has none (or is gone).
std::vector<unsigned long> LongProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // At most 16 items are read, from the start of the property. A property of another type than
    // the one asked for yields no items.
    if (XGetWindowProperty(
            display, window, property, 0, 16, False, type, &actualType, &format, &count, &rest, &data)
            == Success
        && data && format == 32) {
        // Xlib hands over format 32 items as an array of long, 8 bytes each on a 64-bit system.
        // Reading them as 32-bit integers would split each item in two.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// Takes the bytes whatever the property's type is, but only in format 8; otherwise the text is
// empty.
std::string TextProperty(Display* display, Window window, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in 32-bit units, so this asks for up to 4 * PATH_MAX bytes. A path
    // with every byte escaped needs 3 * PATH_MAX, which leaves room for the scheme and host.
    constexpr long MostLongs = PATH_MAX; // a URI of a path, escaped
    if (XGetWindowProperty(display, window, property, 0, MostLongs, False, AnyPropertyType, &actualType,
            &format, &count, &rest, &data)
            == Success
        && data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

// The local path of a URI a target gave: file: on this host (by name too).
std::string LocalPathOf(const std::string& uri)
{
    if (std::string path = PathOfFileUri(uri); !path.empty())
        return path;
    // The buffer is zeroed and its last byte is kept from gethostname, so a name cut to fit still
    // ends in a null.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    const std::string prefix = std::string("file://") + host + "/";
    if (uri.compare(0, prefix.size(), prefix) != 0)
        return {};
    return PathOfFileUri("file:///" + uri.substr(prefix.size()));
}

// Copies the file to `target`, replacing what is there; false on any error.
bool CopyFile(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // copy does not write through it. An existing file is emptied here, before the first read.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read of 0 is the end of the file and counts as success; a negative result is an
            // error.
            copied = got == 0;
            break;
        }
        // A write may take only part of the buffer: of 65536 bytes read, a write of 40000 leaves
        // 25536 for the next turn.
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = ::write(out, buffer + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            copied = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    ::close(in);
    // Some file systems report a failed write only on close, so its result counts too.
    if (out >= 0 && ::close(out) != 0)
        copied = false;
    return copied;
}

// One drag, from the press that started it to the target's last answer.
class XdndDrag {
public:
    XdndDrag(Display* display, Window own, const std::vector<std::string>& paths)
        : Dpy(display)
        , Own(own)
        , Names(display)
        , Paths(paths)
    {
    }
    // Also cleans up after a Start that failed, when Run and its own call of End are not reached.
    ~XdndDrag() { End(); }
    XdndDrag(const XdndDrag&) = delete;
    XdndDrag& operator=(const XdndDrag&) = delete;

    bool Start(std::string& why);
    DragOutcome Run(std::string& why);

private:
    void End();
    void Take(const XEvent& event);
    void Track(int rootX, int rootY, Time time);
    void Release(Time time);
    Window AwareWindowAt(int rootX, int rootY, long& version) const;
    void SendToTarget(Atom type, long l1, long l2, long l3, long l4);
    void SendPosition();
    void LeaveTarget();
    void AnswerSelection(const XSelectionRequestEvent& request);
    // "S", "F" or "E" for a direct save the target asked for.
    const char* SaveDirectly();

    // Borrowed from SDL's window; the drag does not close it.
    Display* Dpy;
    Window Own; // the program's window the drag started in
    Atoms Names;
    std::vector<std::string> Paths;
    Window Source = None; // owns the selection, takes the target's answers
    Cursor Shape = None;

    // None while the pointer is over no window that takes drops. Replies are matched against this
    // window, even when the messages go to its proxy.
    Window Target = None;
    Window TargetProxy = None; // where the target's messages go
    long TargetVersion = 0;
    // Set when a position is sent, cleared by the target's status or by leaving the target.
    bool AwaitingStatus = false;
    // The pointer moved while a status was open. Only the latest coordinates are kept, so several
    // moves become one further position.
    bool PositionPending = false;
    // The answer in the target's latest status. Leaving a target clears it, so the next one starts
    // as not accepting.
    bool Accepted = false;
    int RootX = 0;
    int RootY = 0;
    // The time of the latest input event that carried one; CurrentTime does not overwrite it.
    Time LastTime = CurrentTime;

    // Dragging lasts until the drop is sent, so it can outlive the button's release while a status
    // is open. Dropped waits for the target's finish, and Ended stops the loop in Run.
    enum class Stage { Dragging, Dropped, Ended } State = Stage::Dragging;
    bool ButtonUp = false;
    bool Escaped = false;
    // Refused from the start, so Release only has to give the reason when it ends the drag without
    // a drop.
    DragOutcome Outcome = DragOutcome::Refused;
    std::string Why;
};

// Makes the helper window, takes the selection and announces the first target. After a false
// return the destructor releases what was made.
bool XdndDrag::Start(std::string& why)
{
    const Window root = DefaultRootWindow(Dpy);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    Source = XCreateWindow(Dpy, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
        CWOverrideRedirect, &attributes);
    // The pointer stays with the window's own capture, so that the window
    // system sees the button's release as usual; the drag only shows its
    // shape on it.
    Shape = XCreateFontCursor(Dpy, XC_hand2);
    constexpr unsigned PointerEvents
        = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
    XChangeActivePointerGrab(Dpy, PointerEvents, Shape, CurrentTime);
    XSetSelectionOwner(Dpy, Names.selection, Source, CurrentTime);
    // Taking a selection gives no result of its own, so the owner is read back. Without the
    // selection no target could fetch the files.
    if (XGetSelectionOwner(Dpy, Names.selection) != Source) {
        why = "the drag's selection cannot be taken";
        return false;
    }
    // A lone file may be saved by the target itself, under this name.
    if (Paths.size() == 1) {
        // "/home/a/b.txt" gives "b.txt". SaveDirectly later reads the same property back as the
        // URI of the place the target chose.
        const std::string name = Paths[0].substr(Paths[0].rfind('/') + 1);
        XChangeProperty(Dpy, Source, Names.directSave, Names.textPlain, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
    }
    Window rootReturn, childReturn;
    int winX, winY;
    unsigned mask;
    // Looks up the window under the pointer at once, so a target is told of the drag without
    // waiting for a motion event.
    if (XQueryPointer(Dpy, root, &rootReturn, &childReturn, &RootX, &RootY, &winX, &winY, &mask))
        Track(RootX, RootY, CurrentTime);
    XFlush(Dpy);
    return true;
}

// Run calls this and the destructor calls it again; clearing both handles keeps the second call
// from freeing them twice. Destroying the window also gives up the selection it owns.
void XdndDrag::End()
{
    XChangeActivePointerGrab(
        Dpy, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask, None, CurrentTime);
    if (Source != None)
        XDestroyWindow(Dpy, Source);
    if (Shape != None)
        XFreeCursor(Dpy, Shape);
    Source = None;
    Shape = None;
    XFlush(Dpy);
}

// Walks down from the root, one child at a time, to the first window that carries the aware
// property. It ends with None at the innermost window if none on the way does.
Window XdndDrag::AwareWindowAt(int rootX, int rootY, long& version) const
{
    const Window root = DefaultRootWindow(Dpy);
    Window window = root;
    for (;;) {
        Window child = None;
        int x, y;
        if (!XTranslateCoordinates(Dpy, root, window, rootX, rootY, &x, &y, &child) || child == None)
            return None;
        window = child;
        // The program's own window is no target: it takes drops of its own.
        if (window == Own)
            return None;
        const std::vector<unsigned long> aware = LongProperty(Dpy, window, Names.aware, XA_ATOM);
        if (!aware.empty()) {
            version = long(aware[0]);
            return version >= OldestXdndVersion ? window : None;
        }
    }
}

void XdndDrag::SendToTarget(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = Dpy;
    // The message names the real target even when it is delivered to a proxy, so the proxy can
    // tell which window is meant.
    event.xclient.window = Target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // Tells the target where to send its replies and whose selection is offered.
    event.xclient.data.l[0] = long(Source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(Dpy, TargetProxy, False, NoEventMask, &event);
    XFlush(Dpy);
}

void XdndDrag::SendPosition()
{
    // The position packs into one item, x in the upper 16 bits and y in the lower: (300, 200)
    // becomes 0x012C00C8. The mask keeps the sign bits of a negative y out of x.
    SendToTarget(
        Names.position, 0, (long(RootX) << 16) | (RootY & 0xFFFF), long(LastTime), long(Names.actionCopy));
    AwaitingStatus = true;
    PositionPending = false;
}

void XdndDrag::LeaveTarget()
{
    // The leave has to go out before the target is forgotten, because SendToTarget reads both
    // window fields.
    if (Target != None)
        SendToTarget(Names.leave, 0, 0, 0, 0);
    Target = TargetProxy = None;
    AwaitingStatus = PositionPending = Accepted = false;
}

void XdndDrag::Track(int rootX, int rootY, Time time)
{
    RootX = rootX;
    RootY = rootY;
    if (time != CurrentTime)
        LastTime = time;
    long version = 0;
    const Window under = AwareWindowAt(rootX, rootY, version);
    if (under != Target) {
        LeaveTarget();
        if (under == None)
            return;
        Target = under;
        const std::vector<unsigned long> proxy = LongProperty(Dpy, under, Names.proxy, XA_WINDOW);
        TargetProxy = proxy.empty() ? under : Window(proxy[0]);
        // The lower of the two versions is spoken: a target of version 4 gets 4, one of version 6
        // gets 5.
        TargetVersion = std::min(version, XdndVersion);
        const long types[3]
            = { long(Names.uriList), Paths.size() == 1 ? long(Names.directSave) : long(None), long(None) };
        // The version sits in the top byte, 0x05000000 for version 5. The lowest bit stays 0,
        // which says that the three types sent here are the whole list.
        SendToTarget(Names.enter, TargetVersion << 24, types[0], types[1], types[2]);
    }
    // One position at a time: the next waits for the target's status.
    if (AwaitingStatus)
        PositionPending = true;
    else
        SendPosition();
}

// Called on the button's release, and again from Take when the status arrives after it. The second
// call makes the decision the first put off.
void XdndDrag::Release(Time time)
{
    ButtonUp = true;
    if (time != CurrentTime)
        LastTime = time;
    if (Target == None || Escaped) {
        State = Stage::Ended;
        if (!Escaped)
            Why = "nothing under the pointer takes files";
        return;
    }
    if (AwaitingStatus)
        return; // decided when the status comes
    if (!Accepted) {
        LeaveTarget();
        Why = "the window under the pointer does not take these files";
        State = Stage::Ended;
        return;
    }
    // The target stays set after this, because its finish is matched against it.
    SendToTarget(Names.drop, 0, long(LastTime), 0, 0);
    State = Stage::Dropped;
}

// Reads the URI the target left on the helper window and copies the file there before replying, so
// the loop handles no other event during the copy.
const char* XdndDrag::SaveDirectly()
{
    const std::string uri = TextProperty(Dpy, Source, Names.directSave);
    const std::string path = LocalPathOf(uri);
    if (path.empty() || Paths.size() != 1)
        return "E"; // not a place here: the target takes the URI list instead
    return CopyFile(Paths[0], path) ? "S" : "F";
}

void XdndDrag::AnswerSelection(const XSelectionRequestEvent& request)
{
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = Dpy;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the request was refused; it stays so for any target not
    // handled below.
    reply.xselection.property = None;
    // Older clients may leave the property empty; the convention is then to use the target's atom
    // as the property.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == Names.selection && request.owner == Source) {
        if (request.target == Names.targets) {
            std::vector<Atom> offered = { Names.targets, Names.uriList };
            if (Paths.size() == 1)
                offered.push_back(Names.directSave);
            XChangeProperty(Dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
            reply.xselection.property = property;
        } else if (request.target == Names.uriList) {
            const std::string list = FileUriList(Paths);
            XChangeProperty(Dpy, request.requestor, property, Names.uriList, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
            reply.xselection.property = property;
        } else if (request.target == Names.directSave && Paths.size() == 1) {
            const char* answer = SaveDirectly();
            XChangeProperty(Dpy, request.requestor, property, XA_STRING, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(answer), 1);
            reply.xselection.property = property;
        }
    }
    // Sent after the property is written, since the requestor reads it as soon as this notice
    // arrives.
    XSendEvent(Dpy, request.requestor, False, NoEventMask, &reply);
    XFlush(Dpy);
}

void XdndDrag::Take(const XEvent& event)
{
    switch (event.type) {
    case MotionNotify:
        if (State == Stage::Dragging && !Escaped)
            Track(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
        break;
    case ButtonRelease:
        if (event.xbutton.button == Button1 && State == Stage::Dragging) {
            RootX = event.xbutton.x_root;
            RootY = event.xbutton.y_root;
            Release(event.xbutton.time);
        }
        break;
    case KeyPress:
        // Index 0 is the key without modifiers, so Escape is recognised with Shift held as well.
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape && State == Stage::Dragging) {
            LeaveTarget();
            Escaped = true;
            Why = "the drag was cancelled";
            Outcome = DragOutcome::Cancelled;
        }
        break;
    case SelectionRequest:
        // Answered in every stage, because a target may fetch the data while the pointer is still
        // moving or only after the drop.
        AnswerSelection(event.xselectionrequest);
        break;
    case ClientMessage: {
        const XClientMessageEvent& message = event.xclient;
        // A late reply from a window the pointer has already left is dropped here, so it cannot
        // pass for the current target's answer.
        if (Target == None || Window(message.data.l[0]) != Target)
            break;
        if (message.message_type == Names.status) {
            AwaitingStatus = false;
            Accepted = (message.data.l[1] & 1) != 0;
            if (ButtonUp && State == Stage::Dragging)
                Release(LastTime);
            else if (PositionPending)
                SendPosition();
        } else if (message.message_type == Names.finished && State == Stage::Dropped) {
            // Before version 5 a finish says nothing of the result.
            const bool taken = TargetVersion < 5 || (message.data.l[1] & 1) != 0;
            Outcome = taken ? DragOutcome::Dropped : DragOutcome::Refused;
            if (!taken)
                Why = "the target did not take the files";
            State = Stage::Ended;
        }
        break;
    }
    default:
        break;
    }
}

DragOutcome XdndDrag::Run(std::string& why)
{
    // SDL hands every X event over as a window-system event while asked to;
    // the others it made of them wait for the end of the drag.
    const Uint8 before = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Key, text and motion events are left out, so the program does not see the drag's own
    // movements or its Escape afterwards.
    std::vector<SDL_Event> kept;
    // The largest time point stands for "no deadline set".
    auto answerDeadline = std::chrono::steady_clock::time_point::max();
    while (State != Stage::Ended) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, PumpIntervalMs)) {
            if (event.type == SDL_SYSWMEVENT && event.syswm.msg->subsystem == SDL_SYSWM_X11)
                Take(event.syswm.msg->msg.x11.event);
            else if (event.type != SDL_MOUSEMOTION && event.type != SDL_KEYDOWN && event.type != SDL_KEYUP
                && event.type != SDL_TEXTINPUT && event.type != SDL_SYSWMEVENT)
                kept.push_back(event);
        }
        // A target that leaves a drop (or the last position) unanswered
        // does not hold the program.
        const bool waiting = State == Stage::Dropped || (ButtonUp && AwaitingStatus);
        // The deadline is set once when waiting begins and runs on through the drop: a status that
        // takes 2 seconds leaves 3 for the finish. With the button still held, an open status is
        // not timed.
        if (!waiting)
            answerDeadline = std::chrono::steady_clock::time_point::max();
        else if (answerDeadline == std::chrono::steady_clock::time_point::max())
            answerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
        else if (std::chrono::steady_clock::now() >= answerDeadline) {
            // A target that has been sent the drop gets no leave after it.
            if (State == Stage::Dragging)
                LeaveTarget();
            Why = "the window under the pointer did not answer";
            Outcome = DragOutcome::Refused;
            State = Stage::Ended;
        }
        // After Escape the drag ends with the button's release.
        if (Escaped && ButtonUp)
            State = Stage::Ended;
    }
    SDL_EventState(SDL_SYSWMEVENT, before);
    // The grab's cursor and the helper window are gone before the kept events go back to the
    // queue, in the order they came.
    End();
    for (SDL_Event& event : kept)
        SDL_PushEvent(&event);
    why = Outcome == DragOutcome::Dropped ? std::string() : Why;
    return Outcome;
}

} // namespace

std::string FileUriList(const std::vector<std::string>& paths)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths) {
        list += "file://";
        // Unsigned, so a byte from 0x80 up gives a table index from 8 to 15 and not a negative
        // one.
        for (unsigned char c : path) {
            if (IsUnreserved(c)) {
                list += char(c);
            } else {
                // A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
                list += '%';
                list += Hex[c >> 4];
                list += Hex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

DragOutcome DragFilesOut(WindowHandle window, const std::vector<std::string>& paths, std::string* why)
{
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    reason.clear();
    if (dragOverride)
        return dragOverride(paths);
    SDL_Window* sdl = SdlWindowOf(window);
    SDL_SysWMinfo info;
    // SDL checks this version to know the structure's layout, so it has to be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!sdl || paths.empty() || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        reason = "files can be dragged out only on X11";
        return DragOutcome::Unavailable;
    }
    XdndDrag drag(info.info.x11.display, info.info.x11.window, paths);
    if (!drag.Start(reason))
        return DragOutcome::Unavailable;
    return drag.Run(reason);
}

void SetDragSourceOverride(DragSourceOverride drag) { dragOverride = drag; }
