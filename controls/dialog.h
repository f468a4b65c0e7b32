#pragma once

#include "controls/button.h"
#include "foundation/cstring.h"
#include "object/object_list.h"
#include "window/window.h"

#include <cstdint>

class CDescFile;
class CEvent;

// A top-level window that owns an ordered list of children read from a
// description, opens as the modal screen, offers every event to every child
// and closes itself when its OK or Cancel button reports the release of a
// click (LastAction). Enter that no child takes closes it as its OK button
// would, Escape as its Cancel button would (without one, as its frame's
// close box), and F10 opens the menu of its first menu button. Both buttons are found by their Key ("DlgOK",
// "DlgCancel"); a key that names no button leaves that way of closing unset,
// and the frame's close box remains.
//
// Running a dialog: LoadDescription, OpenModal, then PumpMessage() while the
// dialog HasWindow(); afterwards Result and the children tell what happened.
// A closed dialog keeps its children and may be opened again.
//
// Applications derive from it and look at what HandleEvent returns: the last
// child that took the event, or the OK / Cancel button that closed the
// dialog.
class CDialog : public CWindow {
public:
    CDialog();
    ~CDialog() override;

    // DescribeAll(DescRead): DescDone when the dialog's keywords ended and
    // the current line belongs to the caller, DescEnd at the end of input,
    // DescFailed on an error (children read so far stay).
    int LoadDescription(CDescFile& file);
    // DescRead: lines until one the dialog does not know (returned as
    // DescDone, that line pending), the end or a failure. DescReadValue:
    // value lines until the end or a failure; a line no child takes is
    // skipped. Other modes: one Describe.
    int DescribeAll(int mode, CDescFile& file);

    // Opens the window (not sizable, no minimize or maximize box, unless
    // made resizable) at X, Y
    // with a Width x Height client area, owned by the parent's window when
    // there is a parent; makes it the modal screen, attaches the children,
    // focuses an enabled OK button (else, when no child has the focus, the
    // first child that takes it) and draws. A dialog with a parent and no
    // Cancel button closes on Escape as its OK button would. Does not wait. False when the
    // window cannot be made: nothing else is done.
    bool OpenModal(CScreen* parent);
    // A resizable dialog's window can be resized, maximised and minimised;
    // the dialog then lays its children out on WindowResized events. A
    // dialog read from a description keeps its described size.
    void SetResizable(bool resizable) { Resizable = resizable; }

    // Deletes every child and forgets the OK and Cancel buttons; keys, title
    // and Result stay.
    void ClearObjects();

    // Background, the children in order (up to the first that fails), then
    // the whole client area to the window. False only without a window.
    bool Draw() override;
    // Pointer tracking, every child in order, then the OK / Cancel close or
    // a refresh; see the class comment for the answer.
    CObject* HandleEvent(CEvent& event) override;
    // The first child (searching inside containers) that has the key; the
    // dialog's own Key is not compared.
    CObject* FindByKey(const char* key) override;
    // "DlgTitle", "DlgOK", "DlgCancel", "DlgObjects" and the base keywords.
    // Writing gives the base lines, "DlgTitle" and "DlgObjects" (the keys of
    // the OK and Cancel buttons are not written). The values are the
    // children's.
    int Describe(int mode, CDescFile& file) override;
    // Redraws everything when the dialog itself is marked, else refreshes
    // every child; true when anything drew. False without a window.
    bool Refresh() override;

    CObjectList& GetObjects() { return Objects; }
    const CObjectList& GetObjects() const { return Objects; }
    CButton* GetOkObject() const { return OkObject; }
    CButton* GetCancelObject() const { return CancelObject; }
    // 1 after the OK button closed the dialog, 0 after the Cancel button;
    // closing through the frame leaves it as it was.
    uint8_t GetResult() const { return Result; }
    void SetResult(uint8_t result) { Result = result; }
    const char* GetOkKey() const { return OkKey.GetText(); }
    const char* GetCancelKey() const { return CancelKey.GetText(); }
    bool SetOkKey(const char* key) { return OkKey.Set(key); }
    bool SetCancelKey(const char* key) { return CancelKey.Set(key); }

protected:
    CObjectList Objects;
    CButton* OkObject = nullptr; // not owned: one of the children
    CButton* CancelObject = nullptr; // not owned: one of the children
    uint8_t Result = 0;
    // Opened over a parent window: Escape closes it.
    bool Nested = false;
    bool Resizable = false;
    CString OkKey;
    CString CancelKey;

private:
    // DescRead or DescWrite over the dialog's key table.
    int DescribeLines(int mode, CDescFile& file);
    int WriteValues(CDescFile& file);
    // Finds a button not found yet once its key and the children are known.
    void ResolveButtons();
    CButton* FindButton(const CString& key);
    // Hands the event to each child in order; stops when a child's handling
    // deleted the dialog (gone is then true).
    CObject* DispatchToChildren(CEvent& event, bool& gone);
    // The closing button, or null.
    CObject* CloseByEscape();
    // F10: the first menu button with a menu opens it, as a menu bar's.
    CObject* OpenFirstMenu();
};

// A push button that owns a whole dialog, described inside the button's own
// lines after the keyword "DlgBtnDialog". Releasing the button opens that
// dialog as the modal screen and runs it to its end before the button's
// HandleEvent returns; each activation opens the same dialog again.
//
// The nested block has no end line of its own: the nested dialog takes every
// following line whose keyword it knows (X, Y, Width, ... included), so the
// button's own lines stand before "DlgBtnDialog", and are written so. A
// dialog button has no value.
class CButtonDlg : public CButton {
public:
    static constexpr const char* StaticTypeName() { return "ButtonDlg"; }

    CButtonDlg();
    ~CButtonDlg() override;

    // The button's handling, then the nested run when this event released
    // it.
    CObject* HandleEvent(CEvent& event) override;
    int Describe(int mode, CDescFile& file) override;

    CDialog& GetNestedDialog() { return NestedDialog; }
    // Opens the nested dialog owned by the button's screen and pumps
    // messages until it is closed; nothing when it cannot be opened. False when the button
    // itself was deleted meanwhile (nothing of it may be touched then).
    bool RunNested();

protected:
    CDialog NestedDialog;

private:
    // The lines after "DlgBtnDialog", one nesting level deeper.
    int ReadNestedDialog(CDescFile& file);
};
