#include "object/registry.h"

#include "controls/button.h"
#include "controls/dialog.h"
#include "controls/field.h"
#include "controls/scroll_bar.h"
#include "controls/slide.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "controls/text_block.h"
#include "object/object.h"
#include "window/recorder.h"

#include <cstring>
#include <new>

// Each registrable class has
//     static constexpr const char* StaticTypeName() { return "Button"; }
// and stores that text in TypeName in its constructor. To make the standard
// factory build a class, include its header here and replace its
// NotBuiltYet line by Registered<CClass>().

namespace {

struct FactoryEntry {
    const char* typeName;
    CObject* (*create)();
};

template <class T>
CObject* CreateObject()
{
    return new (std::nothrow) T();
}

template <class T>
constexpr FactoryEntry Registered()
{
    return {T::StaticTypeName(), &CreateObject<T>};
}

constexpr FactoryEntry NotBuiltYet(const char* typeName)
{
    return {typeName, nullptr};
}

// Compared in this order; the first equal name wins.
constexpr FactoryEntry FactoryTable[] = {
    NotBuiltYet("Arrow"), // CArrow
    Registered<CButton>(),
    Registered<CButtonDlg>(),
    NotBuiltYet("Calendar"), // CCalendar
    NotBuiltYet("CheckBox"), // CCheckBox
    NotBuiltYet("ChessBoard"), // CChessBoard
    NotBuiltYet("Clock"), // CClock
    NotBuiltYet("DropBox"), // CDropBox
    Registered<CField>(),
    NotBuiltYet("Form"), // CForm
    NotBuiltYet("ListBox"), // CListBox
    NotBuiltYet("Menu"), // CMenu
    NotBuiltYet("MenuButton"), // CMenuButton
    Registered<CScrollBar>(),
    NotBuiltYet("Section"), // CSection
    Registered<CSlide>(),
    Registered<CStatusBar>(),
    Registered<CTable>(),
    NotBuiltYet("TabbedPage"), // CTabbedPage
    NotBuiltYet("TabbedPages"), // CTabbedPages
    Registered<CTextBlock>(),
    NotBuiltYet("Thermometer"), // CThermometer
    NotBuiltYet("TurnPage"), // CTurnPage
    NotBuiltYet("MappedDropBox"), // CMappedDropBox
};

constexpr uint32_t FactoryTableSize = sizeof(FactoryTable) / sizeof(FactoryTable[0]);

} // namespace

CObject* CObjectFactory::Create(const char* typeName)
{
    if (!typeName)
        return nullptr;
    for (const FactoryEntry& entry : FactoryTable) {
        if (std::strcmp(entry.typeName, typeName) == 0)
            return entry.create ? entry.create() : nullptr;
    }
    return nullptr;
}

CObject* CClassRegistry::Create(const char* typeName)
{
    return installedFactory ? installedFactory->Create(typeName) : standardFactory.Create(typeName);
}

CEventRecorder& CClassRegistry::Recorder()
{
    return GetEventRecorder();
}

CClassRegistry& ClassRegistry()
{
    static CClassRegistry registry;
    return registry;
}

uint32_t RegisteredTypeCount()
{
    return FactoryTableSize;
}

const char* RegisteredTypeName(uint32_t index)
{
    return index < FactoryTableSize ? FactoryTable[index].typeName : nullptr;
}

bool IsTypeBuilt(uint32_t index)
{
    return index < FactoryTableSize && FactoryTable[index].create != nullptr;
}
