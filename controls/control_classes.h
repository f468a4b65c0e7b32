#pragma once

#include "object/registry.h"

// Gives the factory (by default the class registry's standard one) a maker
// for every control class that is part of the program, so that descriptions
// can name them on their "CObject" lines. A program calls it once at start,
// before it reads a description; calling it again changes nothing. False
// when a control's type name is not one of the factory's standard names.
bool RegisterControlClasses(CObjectFactory& factory = ClassRegistry().StandardFactory());
