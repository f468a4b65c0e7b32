/*
 * Asks the desktop portal for a file over a private session-bus connection and keeps the caller's
 * pump running until the answer comes. RunPortalChooser connects, predicts the request's object
 * path from a fresh token, subscribes to Response signals and then sends the call BuildCall made.
 * PortalRequest::Wait has two phases: until the method reply arrives it is bound by
 * replyTimeoutMs, afterwards it waits as long as the user takes, unless the portal or the bus goes
 * away. The answer's first URI becomes a path through PathOfFileUri, and ReadPortalResponse runs
 * the same parser on raw bytes.
 */
#include "platform/desktop_portal.h"

#include "foundation/utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalObject = "/org/freedesktop/portal/desktop";
constexpr const char* FileChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* RequestInterface = "org.freedesktop.portal.Request";
constexpr const char* BusService = "org.freedesktop.DBus";

// The longest one pass of Wait blocks for bus traffic, so an idle wait calls the pump about fifty
// times a second.
constexpr int PumpIntervalMs = 20;
// The Response signal's codes: chosen, cancelled by the user; any other
// code means the request ended some other way.
constexpr uint32_t ResponseChosen = 0;
constexpr uint32_t ResponseCancelled = 1;
// A filter entry's kind: a glob pattern (1 would be a MIME type).
constexpr uint32_t GlobPattern = 0;

// Shared by the whole process. Wait turns it into a deadline when it starts, so a new value has to
// be set before the request it is meant for.
int replyTimeoutMs = PortalReplyTimeoutMs;

// Drops one reference, not the message itself: libdbus keeps its own reference to a queued
// message, so the caller's Message may go while the send is still pending. unique_ptr skips the
// deleter for null, which covers failed allocations and an empty queue.
struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

// A private connection to the session bus, closed when it goes; a failed
// connection leaves Get() null and Failure() saying why.
class BusConnection {
public:
    explicit BusConnection(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other libdbus users in the process, so Wait can
        // pop its messages and Close can shut it without disturbing them.
        Connection = dbus_connection_open_private(address.c_str(), &error);
        if (Connection) {
            // With exit-on-disconnect on, libdbus may end the whole process when the bus goes
            // away; off, the loss is left for Wait to report.
            dbus_connection_set_exit_on_disconnect(Connection, FALSE);
            // Registering gives the connection its unique name, which ExpectedRequestPath needs. A
            // connection that fails here is closed, so callers have just the null test to make.
            if (!dbus_bus_register(Connection, &error))
                Close();
        }
        // The text belongs to the DBusError, so it is copied into Why before dbus_error_free
        // releases it.
        if (!Connection)
            Why = dbus_error_is_set(&error) && error.message ? error.message : "the connection failed";
        dbus_error_free(&error);
    }
    ~BusConnection() { Close(); }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    DBusConnection* Get() const { return Connection; }
    const std::string& Failure() const { return Why; }

private:
    void Close()
    {
        // Makes a second call harmless: after a failed registration the constructor has closed
        // already, and the destructor calls this again.
        if (!Connection)
            return;
        // libdbus wants a private connection closed explicitly before its last reference is
        // dropped, hence this order.
        dbus_connection_close(Connection);
        dbus_connection_unref(Connection);
        Connection = nullptr;
    }

    DBusConnection* Connection = nullptr;
    std::string Why;
};

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the bus socket
// in XDG_RUNTIME_DIR; empty when there is neither (a bus is never launched
// for this).
std::string SessionBusAddress()
{
    // A variable that is set but empty counts as unset, here and for XDG_RUNTIME_DIR below.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    std::string socket = std::string(runtime) + "/bus";
    struct stat status;
    // A missing path or one that is not a socket counts as no bus at all, so the caller reports
    // that instead of a failed connection.
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    // Some characters have a meaning in a bus address; a comma, for one, separates its keys. A
    // folder named "a,b" is therefore written "a%2cb". Null means out of memory, and the result is
    // freed with dbus_free.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// D-Bus strings must be valid UTF-8: a byte that is not is sent as the
// character the framework shows for it.
std::string ValidUtf8(const std::string& text)
{
    std::string valid;
    // The loop moves on by the length Utf8Decode reports, so it relies on that being at least one
    // even for a bad byte.
    for (std::size_t offset = 0; offset < text.size();) {
        Utf8Char character = Utf8Decode(text.data(), text.size(), offset);
        char encoded[4];
        valid.append(encoded, Utf8Encode(character.codePoint, encoded));
        offset += character.length;
    }
    return valid;
}

// libdbus takes the address of the char pointer and copies the text into the message, so the local
// string may end with this function.
void AppendString(DBusMessageIter* into, const std::string& text)
{
    std::string valid = ValidUtf8(text);
    const char* value = valid.c_str();
    dbus_message_iter_append_basic(into, DBUS_TYPE_STRING, &value);
}

// One entry of an a{sv} options list; the value is written into Value
// between construction and Close.
class Option {
public:
    // Opens the dictionary entry, writes the key and opens the variant, leaving Value ready for
    // exactly one value of the given signature. Nothing else may be appended to the options list
    // until Close.
    Option(DBusMessageIter* options, const char* key, const char* signature)
        : Options(options)
    {
        dbus_message_iter_open_container(Options, DBUS_TYPE_DICT_ENTRY, nullptr, &Entry);
        dbus_message_iter_append_basic(&Entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&Entry, DBUS_TYPE_VARIANT, signature, &Value);
    }
    // Containers close in the reverse of their opening order. No destructor does this, so every
    // user of Option has to call it after writing the value.
    void Close()
    {
        dbus_message_iter_close_container(&Entry, &Value);
        dbus_message_iter_close_container(Options, &Entry);
    }

    DBusMessageIter Value;

private:
    DBusMessageIter* Options;
    DBusMessageIter Entry;
};

void AppendStringOption(DBusMessageIter* options, const char* key, const std::string& text)
{
    Option option(options, key, DBUS_TYPE_STRING_AS_STRING);
    AppendString(&option.Value, text);
    option.Close();
}

void AppendTrueOption(DBusMessageIter* options, const char* key)
{
    Option option(options, key, DBUS_TYPE_BOOLEAN_AS_STRING);
    // libdbus reads a boolean as a four-byte dbus_bool_t through this pointer; a C++ bool would be
    // too small.
    dbus_bool_t yes = TRUE;
    dbus_message_iter_append_basic(&option.Value, DBUS_TYPE_BOOLEAN, &yes);
    option.Close();
}

// A folder as the portal takes it: its bytes and a closing zero.
void AppendFolderOption(DBusMessageIter* options, const char* key, const std::string& folder)
{
    // Sent as bytes and not through AppendString: a folder's name need not be valid UTF-8, and
    // replacing a byte would name another folder.
    Option option(options, key, "ay");
    DBusMessageIter bytes;
    dbus_message_iter_open_container(&option.Value, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING, &bytes);
    const char* data = folder.c_str();
    // The size plus one takes in the zero that c_str() guarantees: "/home" goes out as 6 bytes. As
    // with strings, libdbus wants the address of the pointer.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(folder.size() + 1));
    dbus_message_iter_close_container(&option.Value, &bytes);
    option.Close();
}

// A filter, (sa(us)): its name and its glob patterns.
void AppendFilter(DBusMessageIter* into, const FileChooserRequest& request)
{
    DBusMessageIter filter;
    dbus_message_iter_open_container(into, DBUS_TYPE_STRUCT, nullptr, &filter);
    AppendString(&filter, request.filterName.empty() ? std::string("Filter") : request.filterName);
    DBusMessageIter patterns;
    // An array needs its element signature up front, which also keeps it well typed with no
    // patterns in it; a struct takes nullptr, its signature following from what is appended.
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
    for (const std::string& pattern : request.patterns) {
        DBusMessageIter entry;
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &GlobPattern);
        AppendString(&entry, pattern);
        dbus_message_iter_close_container(&patterns, &entry);
    }
    dbus_message_iter_close_container(&filter, &patterns);
    dbus_message_iter_close_container(into, &filter);
}

// The type list as the only filter offered, and chosen.
void AppendFilterOptions(DBusMessageIter* options, const FileChooserRequest& request)
{
    Option filters(options, "filters", "a(sa(us))");
    DBusMessageIter list;
    dbus_message_iter_open_container(&filters.Value, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    AppendFilter(&list, request);
    dbus_message_iter_close_container(&filters.Value, &list);
    filters.Close();

    // Written by the same AppendFilter as the list above, so the current filter equals the offered
    // one field for field.
    Option current(options, "current_filter", "(sa(us))");
    AppendFilter(&current.Value, request);
    current.Close();
}

// The portal's notation for an X11 parent window is the id in hexadecimal: 60817415 gives
// "x11:3a00007". Zero gives an empty string, which means no parent. The longest result, 4 + 16
// digits and the closing zero, takes 21 of the 32 bytes.
std::string ParentWindowText(uint64_t window)
{
    if (window == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%llx", static_cast<unsigned long long>(window));
    return text;
}

// Splits the path at its last slash into a starting folder and a proposed name, then appends the
// arguments in the order the method expects: parent window, title, options. Returns null when the
// message cannot be allocated, which the caller tests before sending.
Message BuildCall(
    const FileChooserRequest& request, const std::string& absolutePath, const std::string& token)
{
    // A folder is chosen through OpenFile with the "directory" option, even when request.save is
    // set.
    Message call(dbus_message_new_method_call(PortalService, PortalObject, FileChooserInterface,
        request.save && !request.folder ? "SaveFile" : "OpenFile"));
    if (!call)
        return call;
    // "/home/docs/a.txt" splits into "/home/docs" and "a.txt". For "/a.txt" the slash is at 0 and
    // the part before it is empty, so the folder is set to "/" below.
    std::size_t slash = absolutePath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : absolutePath.substr(0, slash);
    std::string name = slash == std::string::npos ? absolutePath : absolutePath.substr(slash + 1);
    if (slash == 0)
        folder = "/";
    // A folder chooser starts in the proposed folder itself.
    if (request.folder) {
        folder = absolutePath;
        name.clear();
    }

    DBusMessageIter arguments;
    dbus_message_iter_init_append(call.get(), &arguments);
    AppendString(&arguments, ParentWindowText(request.parentWindow));
    AppendString(&arguments, request.title);
    DBusMessageIter options;
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    // The portal ends the request's object path with this token, which is what lets
    // ExpectedRequestPath name the path before any reply.
    AppendStringOption(&options, "handle_token", token);
    AppendTrueOption(&options, "modal");
    if (request.folder)
        AppendTrueOption(&options, "directory");
    else if (!request.patterns.empty())
        AppendFilterOptions(&options, request);
    // A path ending in a slash leaves no name, and then none is proposed.
    if (request.save && !request.folder && !name.empty())
        AppendStringOption(&options, "current_name", name);
    // Empty only when the path has no slash or a folder request has an empty path; the portal then
    // picks the starting folder.
    if (!folder.empty())
        AppendFolderOption(&options, "current_folder", folder);
    dbus_message_iter_close_container(&arguments, &options);
    return call;
}

// The request's object path the portal makes from our name on the bus and
// the token: /org/freedesktop/portal/desktop/request/SENDER/TOKEN.
std::string ExpectedRequestPath(DBusConnection* connection, const std::string& token)
{
    // A unique name such as ":1.42" becomes "1_42": the colon is dropped and dots turn into
    // underscores, since neither may stand in an object path.
    const char* unique = dbus_bus_get_unique_name(connection);
    std::string sender = unique && unique[0] == ':' ? unique + 1 : (unique ? unique : "");
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    return std::string(PortalObject) + "/request/" + sender + "/" + token;
}

// The process id sets programs apart and the counter sets requests of one process apart. Only
// letters, digits and underscores are used, because the token becomes part of an object path. The
// counter is a plain static, so calls must not overlap between threads.
std::string NewToken()
{
    static unsigned counter = 0;
    return "tobrin_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Given an error to fill, dbus_bus_add_match waits for the bus's reply, so the rule is in force
// once this returns true.
bool AddMatch(DBusConnection* connection, const std::string& rule)
{
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(connection, rule.c_str(), &error);
    bool added = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    return added;
}

// Asks the portal to drop a request nobody waits for any more.
void CloseRequest(DBusConnection* connection, const std::string& path)
{
    Message close(dbus_message_new_method_call(PortalService, path.c_str(), RequestInterface, "Close"));
    if (!close)
        return;
    // Nobody will read an answer to Close, so the portal is told not to send one.
    dbus_message_set_no_reply(close.get(), TRUE);
    dbus_connection_send(connection, close.get(), nullptr);
    // The connection is usually closed soon after this, and a message still in the outgoing queue
    // would be lost with it.
    dbus_connection_flush(connection);
}

// Gives 0 to 15 for a hexadecimal digit in either case, and -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first text of the "uris" entry of a Response's results, or empty.
std::string FirstUri(DBusMessageIter* results)
{
    // Types are checked before every step into the message, because libdbus expects the caller to
    // read a value as what it is, and the results come from outside.
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
        return {};
    DBusMessageIter entries;
    dbus_message_iter_recurse(results, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // The order of the tests matters: dbus_message_iter_next moves the iterator from the key
        // to its value, and the type test after it looks at that value.
        if (std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry)
            || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        DBusMessageIter value;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY)
            return {};
        DBusMessageIter uris;
        dbus_message_iter_recurse(&value, &uris);
        // An empty list has no element type, so it ends here too and gives an empty text, which
        // ReadResponse turns into Failed.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING)
            return {};
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // The pointer leads into the message; returning it as std::string makes a copy that
        // outlives the message.
        return uri;
    }
    return {};
}

// What a Response signal says: the code, and the chosen file's path.
ChooserResult ReadResponse(DBusMessage* signal, std::string& chosen)
{
    DBusMessageIter arguments;
    if (!dbus_message_iter_init(signal, &arguments)
        || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32)
        return ChooserResult::Failed;
    uint32_t code = 0;
    dbus_message_iter_get_basic(&arguments, &code);
    if (code == ResponseCancelled)
        return ChooserResult::Cancelled;
    // For a chosen file this also steps from the code to the results that FirstUri reads.
    if (code != ResponseChosen || !dbus_message_iter_next(&arguments))
        return ChooserResult::Failed;
    std::string path = PathOfFileUri(FirstUri(&arguments));
    if (path.empty())
        return ChooserResult::Failed;
    // Written on success alone, so after Cancelled or Failed the caller's string is as it was.
    chosen = path;
    return ChooserResult::Chosen;
}

// One request to the portal, from the call to its answer.
class PortalRequest {
public:
    // The connection is borrowed and has to outlive this object.
    PortalRequest(DBusConnection* connection, std::string path)
        : Connection(connection)
        , ExpectedPath(std::move(path))
    {
    }

    // Sends the call; false when it cannot be sent.
    bool Send(DBusMessage* call) { return dbus_connection_send(Connection, call, &Serial) != 0; }

    // Why the request ended without a choice or a cancel.
    const std::string& Failure() const { return Why; }

    // Each pass empties the queue, checks for a lost bus and a missed deadline, runs the pump and
    // then sleeps on the socket. Expects Send to have succeeded, since replies are matched by the
    // serial it stored.
    ChooserResult Wait(std::string& chosen, ChooserPump pump, void* pumpContext)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
        for (;;) {
            // Popped messages are gone from the queue; those Take has no use for are dropped here.
            while (Message message { dbus_connection_pop_message(Connection) }) {
                if (Take(message.get(), chosen))
                    return Result;
            }
            // Tested after the queue is empty, so an answer that came in just before the
            // connection broke still counts.
            if (!dbus_connection_get_is_connected(Connection)) {
                Why = "the session bus went away";
                return Accepted ? ChooserResult::Failed : ChooserResult::NotInstalled;
            }
            // The deadline covers only the portal's acceptance. Once Accepted is set, a user may
            // leave the dialog open for an hour.
            if (!Accepted && std::chrono::steady_clock::now() >= deadline) {
                // The call may still be taken later and show a dialog nobody waits for. No handle
                // has arrived yet, so the predicted path is the one to close.
                CloseRequest(Connection, ExpectedPath);
                Why = "the desktop portal did not answer within " + std::to_string(replyTimeoutMs) + " ms";
                return ChooserResult::NotInstalled;
            }
            if (pump)
                pump(pumpContext);
            // Returns early when there is traffic, and also writes out whatever Send left queued.
            dbus_connection_read_write(Connection, PumpIntervalMs);
        }
    }

private:
    // True when the message ends the request (Result then says how).
    bool Take(DBusMessage* message, std::string& chosen)
    {
        switch (dbus_message_get_type(message)) {
        case DBUS_MESSAGE_TYPE_METHOD_RETURN:
            // A matching reply normally does not end the wait: TakeReply notes the acceptance and
            // returns false, and the user's choice follows as a signal.
            return dbus_message_get_reply_serial(message) == Serial && TakeReply(message);
        case DBUS_MESSAGE_TYPE_ERROR:
            if (dbus_message_get_reply_serial(message) != Serial)
                return false;
            // The portal refused: it has no file chooser, or not this call.
            Why = std::string("the desktop portal refused the request (")
                + (dbus_message_get_error_name(message) ? dbus_message_get_error_name(message) : "an error")
                + ")";
            Result = ChooserResult::NotInstalled;
            return true;
        case DBUS_MESSAGE_TYPE_SIGNAL:
            // Signals are judged by the portal's bus name, which is known only from the reply, so
            // any that come before it are passed over.
            return Accepted && TakeSignal(message, chosen);
        default:
            return false;
        }
    }

    bool TakeReply(DBusMessage* message)
    {
        const char* handle = nullptr;
        // The bus stamps messages with the sender's unique name, not the well-known one the call
        // was sent to. Signals carry the same form, so TakeSignal can compare them directly.
        const char* sender = dbus_message_get_sender(message);
        if (!sender
            || !dbus_message_get_args(message, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
            Why = "the desktop portal's reply is not understood";
            Result = ChooserResult::Failed;
            return true;
        }
        Accepted = true;
        // Copied, as the pointer leads into a message that is released after Take.
        HandlePath = handle;
        PortalName = sender;
        // A portal that goes away will never answer: watched from here on,
        // and one gone already ends the wait at once.
        AddMatch(Connection,
            "type='signal',sender='" + std::string(BusService) + "',interface='" + BusService
                + "',member='NameOwnerChanged',arg0='" + PortalName + "'");
        // Asked after the match is in place: a portal that leaves in between is caught by this
        // question or by the signal. In the other order it could leave unnoticed and the wait
        // would have no end.
        if (dbus_bus_name_has_owner(Connection, PortalName.c_str(), nullptr))
            return false;
        Why = "the desktop portal went away";
        Result = ChooserResult::Failed;
        return true;
    }

    // Only the portal that took the request answers it.
    bool TakeSignal(DBusMessage* message, std::string& chosen)
    {
        const char* sender = dbus_message_get_sender(message);
        if (dbus_message_is_signal(message, BusService, "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* oldOwner = nullptr;
            const char* newOwner = nullptr;
            // An empty new owner means the name has left the bus. Changes to other names, and
            // signals not sent by the bus itself, are ignored.
            if (!sender || std::strcmp(sender, BusService) != 0
                || !dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                    &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID)
                || PortalName != name || newOwner[0] != '\0')
                return false;
            Why = "the desktop portal went away";
            Result = ChooserResult::Failed;
            return true;
        }
        const char* path = dbus_message_get_path(message);
        // The subscription covers Response signals of any request, so sender and path pick out
        // ours. Either path will do, as the handle the portal returned may differ from the
        // predicted one.
        if (!dbus_message_is_signal(message, RequestInterface, "Response") || !sender || PortalName != sender
            || !path || (ExpectedPath != path && HandlePath != path))
            return false;
        Result = ReadResponse(message, chosen);
        // Why stays empty for Chosen and Cancelled, which need no explanation.
        if (Result == ChooserResult::Failed)
            Why = "the desktop portal ended the request without a file";
        return true;
    }

    DBusConnection* Connection;
    std::string ExpectedPath;
    std::string HandlePath;
    std::string PortalName;
    // Filled in by Send; 0 until then, a serial D-Bus does not use for real messages.
    dbus_uint32_t Serial = 0;
    bool Accepted = false;
    // Has a meaning only once Take has returned true.
    ChooserResult Result = ChooserResult::Failed;
    std::string Why;
};

} // namespace

std::string PathOfFileUri(const std::string& uri)
{
    constexpr std::size_t SchemeLength = 7; // "file://"
    if (uri.size() < SchemeLength || strncasecmp(uri.c_str(), "file://", SchemeLength) != 0)
        return {};
    std::size_t pathStart = uri.find('/', SchemeLength);
    if (pathStart == std::string::npos)
        return {};
    std::string host = uri.substr(SchemeLength, pathStart - SchemeLength);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
        return {};
    std::string path;
    for (std::size_t i = pathStart; i < uri.size(); ++i) {
        char c = uri[i];
        // A bare "#" would start a fragment; one that belongs to a file name arrives as "%23".
        if (c == '#' || c == '\0')
            return {};
        if (c != '%') {
            path += c;
            continue;
        }
        // Both digits must lie inside the text, so a "%2" at the end is refused. The second digit
        // is looked at only if the first is valid.
        int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
        // "%00" is refused because a zero byte would cut the path short wherever it is used as a C
        // string.
        if (low < 0 || (high == 0 && low == 0))
            return {};
        // Escapes are decoded byte by byte: "%C3%A9" gives 195 (12 * 16 + 3) and 169, together one
        // UTF-8 character.
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

ChooserResult ReadPortalResponse(const char* wire, std::size_t size, std::string& chosen)
{
    // The size limit comes first, so that the casts to int cannot overflow. The length the header
    // announces must then equal the size exactly, which refuses both cut-off messages and trailing
    // bytes.
    if (size > std::size_t(DBUS_MAXIMUM_MESSAGE_LENGTH)
        || dbus_message_demarshal_bytes_needed(wire, int(size)) != int(size))
        return ChooserResult::Failed;
    Message message(dbus_message_demarshal(wire, int(size), nullptr));
    if (!message)
        return ChooserResult::Failed;
    return ReadResponse(message.get(), chosen);
}

ChooserResult RunPortalChooser(const FileChooserRequest& request, const std::string& absolutePath,
    std::string& chosen, ChooserPump pump, void* pumpContext, std::string* why)
{
    std::string ignored;
    // Lets the code below write a reason without testing for null each time.
    std::string& failure = why ? *why : ignored;
    std::string address = SessionBusAddress();
    if (address.empty()) {
        failure = "the desktop portal needs a session bus, and there is none";
        return ChooserResult::NotInstalled;
    }
    // Declared before the PortalRequest that borrows its connection, so it is destroyed after it;
    // each return from here on also closes the connection.
    BusConnection bus(address);
    if (!bus.Get()) {
        failure = "the session bus cannot be reached: " + bus.Failure();
        return ChooserResult::NotInstalled;
    }

    const std::string token = NewToken();
    PortalRequest portal(bus.Get(), ExpectedRequestPath(bus.Get(), token));
    // Subscribed before the call, so that no answer can come first.
    Message call = BuildCall(request, absolutePath, token);
    if (!AddMatch(
            bus.Get(), "type='signal',interface='" + std::string(RequestInterface) + "',member='Response'")
        || !call || !portal.Send(call.get())) {
        failure = "the desktop portal cannot be asked over the session bus";
        return ChooserResult::NotInstalled;
    }
    const ChooserResult result = portal.Wait(chosen, pump, pumpContext);
    // Also replaces the caller's text after a choice or a cancel, with an empty string.
    failure = portal.Failure();
    return result;
}

void SetPortalReplyTimeout(int milliseconds)
{
    // Zero or a negative number brings back the default of 5000 ms.
    replyTimeoutMs = milliseconds > 0 ? milliseconds : PortalReplyTimeoutMs;
}
