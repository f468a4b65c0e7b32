// A stand-in for the desktop portal's file chooser on a test's private bus.
//
//     portal_service LOG MODE [URI]
//
// It takes the portal's name, prints "ready" on standard output, and for
// each FileChooser call appends what it was asked to LOG: the method, the
// parent window, the title, then every option as "key=value", sorted by key
// (a byte array shown as its text with a zero byte as "\0"). It then does
// what MODE says:
//   choose URI  answers the request, then responds with URI as the choice
//   cancel      answers, then responds "cancelled by the user"
//   end         answers, then responds "ended some other way"
//   silent      never answers
//   refuse      answers with an error
//   vanish      answers, then leaves the bus without responding
// The response comes a little after the answer, so the caller waits for it.

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalObject = "/org/freedesktop/portal/desktop";
constexpr const char* FileChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* RequestInterface = "org.freedesktop.portal.Request";
// Counted from the moment the reply is queued; the response leaves on the first loop pass after it
// has run out.
constexpr int ResponseDelayMs = 150;
// Longest wait for bus traffic in one pass, so a due response is noticed even on a quiet bus.
constexpr int ReadIntervalMs = 20;

// Declared ahead because Items and Value call each other for nested containers.
std::string Value(DBusMessageIter* value);

// Expects an iterator already inside the array and moves it to the end, where the type is no
// longer a byte.
std::string Bytes(DBusMessageIter* array)
{
    std::string text;
    for (; dbus_message_iter_get_arg_type(array) == DBUS_TYPE_BYTE; dbus_message_iter_next(array)) {
        unsigned char byte = 0;
        dbus_message_iter_get_basic(array, &byte);
        // A zero becomes two characters, a backslash and a 0, so a terminator sent by the caller
        // shows in the log: the bytes 'a', 0 give a\0.
        text += byte == 0 ? std::string("\\0") : std::string(1, char(byte));
    }
    return text;
}

// Joins the values left in an entered container with ", ". Strings get no quotes, so an array
// holding the struct ("Text", 0) comes out as [(Text, 0)], and an empty array as [].
std::string Items(DBusMessageIter* container, const char* open, const char* close)
{
    std::string text = open;
    bool first = true;
    for (; dbus_message_iter_get_arg_type(container) != DBUS_TYPE_INVALID;
         dbus_message_iter_next(container)) {
        if (!first)
            text += ", ";
        first = false;
        text += Value(container);
    }
    return text + close;
}

// A value written out: strings and paths as they are, numbers in decimal,
// structs in (), arrays in [].
std::string Value(DBusMessageIter* value)
{
    // Value reads only the current position and never advances the iterator it was given; stepping
    // on is the caller's job.
    DBusMessageIter inner;
    switch (dbus_message_iter_get_arg_type(value)) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH: {
        const char* text = nullptr;
        // The pointer refers to memory owned by the message; returning it as std::string makes the
        // copy that outlives the message.
        dbus_message_iter_get_basic(value, &text);
        return text;
    }
    case DBUS_TYPE_UINT32: {
        dbus_uint32_t number = 0;
        dbus_message_iter_get_basic(value, &number);
        return std::to_string(number);
    }
    case DBUS_TYPE_BOOLEAN: {
        // D-Bus booleans are four bytes wide, so the target must be dbus_bool_t; a C++ bool would
        // be overrun.
        dbus_bool_t yes = FALSE;
        dbus_message_iter_get_basic(value, &yes);
        return yes ? "true" : "false";
    }
    // The wrapper leaves no trace in the text, so an option's variant logs just like the plain
    // value.
    case DBUS_TYPE_VARIANT:
        dbus_message_iter_recurse(value, &inner);
        return Value(&inner);
    case DBUS_TYPE_STRUCT:
        dbus_message_iter_recurse(value, &inner);
        return Items(&inner, "(", ")");
    case DBUS_TYPE_ARRAY:
        dbus_message_iter_recurse(value, &inner);
        // The element type comes from the array itself, not its first item, so an empty byte array
        // gives empty text rather than [].
        if (dbus_message_iter_get_element_type(value) == DBUS_TYPE_BYTE)
            return Bytes(&inner);
        return Items(&inner, "[", "]");
    default:
        return "?";
    }
}

// One FileChooser call in text form. The ordered map is what sorts the options in the log.
struct Call {
    std::string method;
    std::string parent;
    std::string title;
    std::map<std::string, std::string> options;
};

// Reads the arguments by position: parent, title, options. Answers false when one is lacking or
// the third is no array; main then neither logs nor answers the call.
bool ReadCall(DBusMessage* message, Call& call)
{
    call.method = dbus_message_get_member(message);
    DBusMessageIter arguments;
    if (!dbus_message_iter_init(message, &arguments))
        return false;
    call.parent = Value(&arguments);
    if (!dbus_message_iter_next(&arguments))
        return false;
    call.title = Value(&arguments);
    if (!dbus_message_iter_next(&arguments) || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY)
        return false;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&arguments, &entries);
    // Ends at once for an empty dictionary, which leaves the options empty but still counts as a
    // good call.
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        std::string key = Value(&entry);
        // A dictionary entry holds two values, so this steps from the key to its value; a key sent
        // twice keeps the later one.
        dbus_message_iter_next(&entry);
        call.options[key] = Value(&entry);
    }
    return true;
}

void Log(const std::string& path, const Call& call)
{
    // Opened for each call and closed on return, so the lines are written out before main sends
    // any answer, and earlier calls stay in place.
    std::ofstream log(path, std::ios::app);
    log << "method " << call.method << "\nparent_window " << call.parent << "\ntitle " << call.title << "\n";
    for (const auto& [key, value] : call.options)
        log << key << "=" << value << "\n";
}

// The request's path as the portal makes it from the caller's name and token.
std::string RequestPath(const char* sender, const std::string& token)
{
    // Sender ":1.42" with token "t1" gives ".../request/1_42/t1": the colon is dropped and the dot
    // replaced, as neither may stand in an object path.
    std::string name = sender[0] == ':' ? sender + 1 : sender;
    for (char& c : name) {
        if (c == '.')
            c = '_';
    }
    return std::string(PortalObject) + "/request/" + name + "/" + token;
}

// Emits the Response signal with a code and a dictionary of results; an empty uri leaves that
// dictionary empty.
void SendResponse(DBusConnection* bus, const std::string& path, const std::string& destination,
    dbus_uint32_t code, const std::string& uri)
{
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), RequestInterface, "Response");
    // Addresses the signal to the one caller instead of broadcasting it.
    dbus_message_set_destination(signal, destination.c_str());
    DBusMessageIter arguments;
    dbus_message_iter_init_append(signal, &arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &code);
    DBusMessageIter results;
    // Opened even when there is nothing to put in, because the signal's signature needs the
    // dictionary after the code.
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (!uri.empty()) {
        DBusMessageIter entry, variant, uris;
        const char* key = "uris";
        const char* value = uri.c_str();
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &value);
        // Containers must be closed innermost first, each against the parent it was opened on.
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&arguments, &results);
    // Sending only queues the message and takes its own reference, hence the flush and the release
    // of ours.
    dbus_connection_send(bus, signal, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(signal);
}

// Holds a single response, not a queue: a further answered call overwrites the one still waiting.
struct Pending {
    bool due = false;
    std::chrono::steady_clock::time_point when;
    std::string path;
    std::string destination;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string logPath = argv[1];
    const std::string mode = argv[2];
    const std::string uri = argc > 3 ? argv[3] : "";

    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this program alone, which is what permits closing it at the
    // end.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        std::fprintf(stderr, "portal_service: %s\n", error.message);
        return 1;
    }
    // libdbus ends the process on disconnect for connections made this way; switched off, the loop
    // ends and main returns 0.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Without queueing, a name already owned is reported at once instead of leaving this process
    // in line for it.
    if (dbus_bus_request_name(bus, PortalService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
        != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "portal_service: the portal's name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output is usually block buffered on a pipe, so a waiting parent would not see the
    // line without this. It comes after the name is held, so calls can be made from then on.
    std::fflush(stdout);

    Pending pending;
    // Only moves bytes and does not dispatch, so messages are popped by hand below. It turns false
    // once the connection is lost.
    while (dbus_connection_read_write(bus, ReadIntervalMs)) {
        if (pending.due && std::chrono::steady_clock::now() >= pending.when) {
            pending.due = false;
            // The reply went out earlier, so the caller is left with an accepted request whose
            // service drops off the bus.
            if (mode == "vanish")
                break;
            // Any mode that gets this far other than choose and cancel responds with 2, "end"
            // among them.
            dbus_uint32_t code = mode == "choose" ? 0 : mode == "cancel" ? 1 : 2;
            SendResponse(bus, pending.path, pending.destination, code, mode == "choose" ? uri : "");
        }
        // Empties the queue before the next wait; each popped message is ours to release, whether
        // or not it was a call of interest.
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            Call call;
            // The interface may be null, which strcmp must not get. The method name is not
            // checked: any member whose arguments ReadCall accepts is served.
            if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL
                && std::strcmp(dbus_message_get_interface(message) ? dbus_message_get_interface(message) : "",
                       FileChooserInterface)
                    == 0
                && ReadCall(message, call)) {
                // Logged before the mode is looked at, so refused and unanswered calls are
                // recorded too.
                Log(logPath, call);
                if (mode == "refuse") {
                    DBusMessage* refusal
                        = dbus_message_new_error(message, DBUS_ERROR_NOT_SUPPORTED, "no file chooser here");
                    dbus_connection_send(bus, refusal, nullptr);
                    dbus_message_unref(refusal);
                } else if (mode != "silent") {
                    pending.path
                        = RequestPath(dbus_message_get_sender(message), call.options["handle_token"]);
                    // Copied as text, since the message is released long before the response is
                    // sent.
                    pending.destination = dbus_message_get_sender(message);
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    const char* path = pending.path.c_str();
                    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_message_unref(reply);
                    pending.due = true;
                    pending.when
                        = std::chrono::steady_clock::now() + std::chrono::milliseconds(ResponseDelayMs);
                }
                // Pushes the reply or refusal out now instead of on a later pass.
                dbus_connection_flush(bus);
            }
            dbus_message_unref(message);
        }
    }
    // libdbus requires a private connection to be closed before its last reference goes.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}
