#pragma once

#include "controls/button.h"
#include "controls/section.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "object/object_list.h"

#include <cstddef>
#include <cstdint>

// A step-by-step page turner: numbered pages of controls share one box and
// one is shown at a time, with an "n of m" counter in the top right corner
// and, along the bottom under a groove, the buttons "Previous", "Next"
// ("Finish" on the last page) and "Cancel". Previous is disabled on the
// first page. After handing it an event the owner reads LastAction, as
// with a button.
//
// Tab walks the shown page's controls, then the buttons, then leaves the
// control for its next sibling; Shift+Tab the other way. Turning the page
// while the control has the focus focuses the new page's first control.
//
// Its description reads "NumTurnPages" first, then one "TurnPageObjects"
// object list per page in page order (at most MaxPages pages), and writes
// them so. Its value lines are those of its pages' controls.
class CTurnPage : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "TurnPage"; }

    // What the last HandleEvent did (LastAction).
    enum Action : uint32_t {
        ActionNone = 0,
        ActionCancel = 1, // Cancel released
        ActionNext = 2, // turned to the next page
        ActionPrevious = 3, // Previous released
        ActionFinish = 4, // Next released on the last page
    };

    // More pages than this are refused: a description names the count.
    static constexpr uint32_t MaxPages = 1000;

    CTurnPage();
    ~CTurnPage() override;

    // The face, outline and focus frame, the counter, the buttons and the
    // groove, then the shown page's controls.
    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // The own Key, else each page's controls in page order.
    CObject* FindByKey(const char* key) override;
    // Create over the current box, the outline for the buttons, every page's
    // controls attached, and the first page shown.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    bool Refresh() override;
    bool Focus(int request) override;
    // Over the control, the shown page's controls shape the pointer.
    void TrackPointer(int32_t x, int32_t y) override;

    // A new set of n empty pages keeping the controls of the pages up to n
    // (those of pages above n are deleted), then the current page (or the
    // first) shown again. False, with nothing changed, above MaxPages or
    // when memory runs out.
    bool SetPageCount(uint32_t count);
    // Shows page n (from 1) when there is one: the buttons follow (Previous
    // disabled on the first page, Next reading "Finish" on the last); when
    // the control had the focus, it goes to the page's first control, else
    // to the buttons.
    void ShowPage(uint32_t number);
    // Places the control and its buttons and groove along the bottom, then
    // shows the first page; false when a placement fails.
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height);
    // The outline of the control and its three buttons.
    void SetPartsOutline(uint8_t style);

    // Room for the counter text, "n of m".
    static constexpr std::size_t CounterSize = 32;

    uint32_t GetLastAction() const { return LastAction; }
    // The counter as it is drawn.
    void GetCounterText(char (&text)[CounterSize]) const;
    uint32_t GetPageCount() const { return PageCount; }
    uint32_t GetCurrentPage() const { return CurrentPage; }
    // The controls of page n (from 1), or null when there is no such page.
    CObjectList* GetPage(uint32_t number) const;
    const CButton& GetPrevButton() const { return PrevButton; }
    const CButton& GetNextButton() const { return NextButton; }
    const CButton& GetCancelButton() const { return CancelButton; }
    const CSection& GetDivider() const { return Divider; }

protected:
    CObjectList* PageLists = nullptr; // PageCount lists, owned
    uint32_t PageCount = 0;
    uint32_t CurrentPage = 0;
    CSection Divider;
    CButton PrevButton;
    CButton NextButton;
    CButton CancelButton;
    CObjectList OwnControls; // the three buttons and the groove; not owned
    uint16_t Margin = 10;
    uint16_t ButtonHeight = 23;
    uint32_t LastAction = ActionNone;

private:
    // The shown page's controls, or null when no page is current.
    CObjectList* Current() const { return GetPage(CurrentPage); }
    int ReadNumberOfPages(CDescFile& file);
    int ReadPageObjects(CDescFile& file);
    int ReadButtonLabel(CButton& button, CDescFile& file);
    int WritePages(const char* keyword, CDescFile& file);
    // The shown page's controls, then the buttons: the Tab order.
    CFocusChain PartChain();
    // The buttons, then the shown page's controls.
    CObject* HandleParts(CEvent& event);
    void DrawCounter(CSurface& surface) const;
};
