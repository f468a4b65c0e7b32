#pragma once

#include <string>

// What an attached Outlook item is, by its message class.
enum class TnefItemKind { Message, Appointment, Task, Contact, List };

// IPM.Appointment and IPM.Schedule.Meeting.* are appointments, IPM.Task a
// task, IPM.Contact a contact, IPM.DistList a list (each with any subclass
// after a dot, in any case); IPM.Note and every other class a message.
TnefItemKind ItemKindOfClass(const std::string& messageClass);

// The kind's word as listings show it: "message", "appointment"...
const char* ItemKindName(TnefItemKind kind);
