#pragma once

#include <string>

// What an attached Outlook item is, by its message class.
enum class TnefItemKind { Message, Appointment, Task, Contact, List };

// IPM.Appointment and IPM.Schedule.Meeting.* are appointments, IPM.Task a
// task, IPM.Contact a contact, IPM.DistList a list (each with any subclass
// after a dot, in any case); IPM.Note and every other class a message.
TnefItemKind ItemKindOfClass(const std::string& messageClass);

// Whether `messageClass` is `base` or a form derived from it ("base.more"),
// compared without regard to case.
bool IsClassOrSubclass(const std::string& messageClass, const char* base);

// The kind's word as listings show it: "message", "appointment"...
const char* ItemKindName(TnefItemKind kind);
