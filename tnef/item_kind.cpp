/*
 * Finds the kind of an item by comparing its message class with a table of base classes, and gives
 * each kind its word for listings; a class that matches no row is an ordinary message.
 */
#include "tnef/item_kind.h"

#include <strings.h>

namespace {

struct ClassKind {
    const char* messageClass;
    TnefItemKind kind;
};

constexpr ClassKind ClassKinds[] = {
    { "IPM.Appointment", TnefItemKind::Appointment },
    { "IPM.Schedule.Meeting", TnefItemKind::Appointment },
    { "IPM.Task", TnefItemKind::Task },
    { "IPM.Contact", TnefItemKind::Contact },
    { "IPM.DistList", TnefItemKind::List },
};

} // namespace

bool IsClassOrSubclass(const std::string& messageClass, const char* base)
{
    const std::size_t length = std::char_traits<char>::length(base);
    if (messageClass.size() < length || ::strncasecmp(messageClass.c_str(), base, length) != 0)
        return false;
    // The prefix has to end at a dot or at the end of the class: "ipm.task.Own" is a task,
    // "IPM.Tasks" is not. The index is in range, since the class is longer than the base here.
    return messageClass.size() == length || messageClass[length] == '.';
}

TnefItemKind ItemKindOfClass(const std::string& messageClass)
{
    for (const ClassKind& each : ClassKinds) {
        if (IsClassOrSubclass(messageClass, each.messageClass))
            return each.kind;
    }
    return TnefItemKind::Message;
}

const char* ItemKindName(TnefItemKind kind)
{
    switch (kind) {
    case TnefItemKind::Appointment:
        return "appointment";
    case TnefItemKind::Task:
        return "task";
    case TnefItemKind::Contact:
        return "contact";
    case TnefItemKind::List:
        return "list";
    case TnefItemKind::Message:
        break;
    }
    return "message";
}
