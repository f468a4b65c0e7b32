#pragma once

// Reading written iCalendar objects back with libical, for the calendar
// tests: an owner of a parsed component and a count of what libical
// objected to in it.

#include <libical/ical.h>

#include <memory>

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The error properties libical put into the component and every part of it.
inline int ParseErrors(icalcomponent* component)
{
    int errors = icalcomponent_count_properties(component, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); inner;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        errors += ParseErrors(inner);
    return errors;
}
