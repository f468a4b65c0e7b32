#include "controls/control_classes.h"

#include "controls/button.h"
#include "controls/calendar.h"
#include "controls/chess_board.h"
#include "controls/clock.h"
#include "controls/dialog.h"
#include "controls/drop_box.h"
#include "controls/field.h"
#include "controls/form.h"
#include "controls/list_box.h"
#include "controls/menu.h"
#include "controls/scroll_bar.h"
#include "controls/section.h"
#include "controls/slide.h"
#include "controls/status_bar.h"
#include "controls/tabbed_pages.h"
#include "controls/table.h"
#include "controls/text_block.h"
#include "controls/text_view.h"
#include "controls/thermometer.h"
#include "controls/turn_page.h"

#include <new>

// Each registrable class has
//     static constexpr const char* StaticTypeName() { return "Button"; }
// and stores that text in TypeName in its constructor. To make the standard
// factory build a new control, include its header here and add its
// Registered<CClass>() line; the registry keeps the order of the names.

namespace {

struct ControlClass {
    const char* typeName;
    ObjectMaker make;
};

template <class T> CObject* MakeObject() { return new (std::nothrow) T(); }

template <class T> constexpr ControlClass Registered() { return { T::StaticTypeName(), &MakeObject<T> }; }

constexpr ControlClass ControlClasses[] = {
    Registered<CArrow>(),
    Registered<CButton>(),
    Registered<CButtonDlg>(),
    Registered<CCalendar>(),
    Registered<CCheckBox>(),
    Registered<CChessBoard>(),
    Registered<CClock>(),
    Registered<CDropBox>(),
    Registered<CField>(),
    Registered<CForm>(),
    Registered<CListBox>(),
    Registered<CMappedDropBox>(),
    Registered<CMenu>(),
    Registered<CMenuButton>(),
    Registered<CScrollBar>(),
    Registered<CSection>(),
    Registered<CSlide>(),
    Registered<CStatusBar>(),
    Registered<CTabbedPage>(),
    Registered<CTabbedPages>(),
    Registered<CTable>(),
    Registered<CTextBlock>(),
    Registered<CTextView>(),
    Registered<CThermometer>(),
    Registered<CTurnPage>(),
};

} // namespace

bool RegisterControlClasses(CObjectFactory& factory)
{
    bool allKnown = true;
    for (const ControlClass& control : ControlClasses)
        allKnown = factory.SetMaker(control.typeName, control.make) && allKnown;
    return allKnown;
}
