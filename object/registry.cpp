#include "object/registry.h"

#include "object/object.h"

#include <cstring>

namespace {

// Compared in this order; the first equal name wins. Each class that is part
// of the program gets its maker from its own layer (the controls give theirs
// through RegisterControlClasses); a name without one makes nothing.
constexpr const char* StandardTypeNames[] = {
    "Arrow",
    "Button",
    "ButtonDlg",
    "Calendar",
    "CheckBox",
    "ChessBoard",
    "Clock",
    "DropBox",
    "Field",
    "Form",
    "ListBox",
    "Menu",
    "MenuButton",
    "ScrollBar",
    "Section",
    "Slide",
    "StatusBar",
    "Table",
    "TabbedPage",
    "TabbedPages",
    "TextBlock",
    "Thermometer",
    "TurnPage",
    "MappedDropBox",
    // Added after the first 24, which keep their order.
    "TextView",
};

static_assert(sizeof(StandardTypeNames) / sizeof(StandardTypeNames[0]) == CObjectFactory::TypeCount);

// The position of the name in the standard table, or TypeCount.
uint32_t IndexOfTypeName(const char* typeName)
{
    uint32_t index = 0;
    while (index < CObjectFactory::TypeCount && std::strcmp(StandardTypeNames[index], typeName) != 0)
        ++index;
    return index;
}

} // namespace

CObject* CObjectFactory::Create(const char* typeName)
{
    if (!typeName)
        return nullptr;
    const uint32_t index = IndexOfTypeName(typeName);
    return index < TypeCount && Makers[index] ? Makers[index]() : nullptr;
}

bool CObjectFactory::SetMaker(const char* typeName, ObjectMaker maker)
{
    const uint32_t index = typeName ? IndexOfTypeName(typeName) : TypeCount;
    if (index == TypeCount)
        return false;
    Makers[index] = maker;
    return true;
}

bool CObjectFactory::HasMaker(uint32_t index) const { return index < TypeCount && Makers[index] != nullptr; }

CObject* CClassRegistry::Create(const char* typeName)
{
    return installedFactory ? installedFactory->Create(typeName) : standardFactory.Create(typeName);
}

CClassRegistry::~CClassRegistry() { EventRecorder.WriteRecording(); }

CClassRegistry& ClassRegistry()
{
    static CClassRegistry registry;
    return registry;
}

uint32_t RegisteredTypeCount() { return CObjectFactory::TypeCount; }

const char* RegisteredTypeName(uint32_t index)
{
    return index < CObjectFactory::TypeCount ? StandardTypeNames[index] : nullptr;
}
