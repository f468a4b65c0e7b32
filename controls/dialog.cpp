#include "controls/dialog.h"

#include "controls/menu.h"
#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "window/event.h"
#include "window/message_loop.h"

namespace {

constexpr uint16_t DialogDepth = 8;

bool AnyHasFocus(const CObjectList& objects)
{
    for (CObject* child = objects.GetFirst(); child; child = child->GetNext()) {
        if (child->GetHasFocus())
            return true;
    }
    return false;
}

} // namespace

// ---- Life ----

CDialog::CDialog() = default;

CDialog::~CDialog() { ClearObjects(); }

void CDialog::ClearObjects()
{
    Objects.DeleteAll();
    OkObject = nullptr;
    CancelObject = nullptr;
}

// ---- Description ----

int CDialog::LoadDescription(CDescFile& file) { return DescribeAll(DescRead, file); }

int CDialog::DescribeAll(int mode, CDescFile& file)
{
    if (mode != DescRead && mode != DescReadValue)
        return Describe(mode, file);
    int code = DescNextLine;
    for (;;) {
        if (code == DescNextLine && !file.NextLine())
            return DescEnd;
        const uint32_t before = file.GetPosition();
        code = Describe(mode, file);
        if (code == DescFailed || code == DescEnd)
            return code;
        if (mode == DescRead) {
            // A keyword the dialog does not know ends its block; the line is
            // the caller's.
            if (code == DescNotMine)
                return DescDone;
            continue;
        }
        // Values: a line no child takes is skipped. So is a line a child
        // left current without reading anything further, or the same line
        // would be offered forever.
        if (code == DescNotMine || (code == DescDone && file.GetPosition() == before))
            code = DescNextLine;
    }
}

int CDialog::Describe(int mode, CDescFile& file)
{
    switch (mode) {
    case DescRead: {
        const int code = DescribeLines(DescRead, file);
        // Whichever branch took the line: "DlgOK" and "DlgCancel" may stand
        // before or after the children.
        ResolveButtons();
        return code;
    }
    case DescWrite:
        return DescribeLines(DescWrite, file);
    case DescWriteValue:
        return WriteValues(file);
    case DescReadValue:
        return Objects.ReadValue(file);
    default:
        return DescDone;
    }
}

namespace {

// The key of the OK or Cancel button, written only when the dialog names one.
template <CString CDialog::*Key> int WriteButtonKey(CDialog& dialog, CDescFile& file, const char* keyword)
{
    const CString& key = dialog.*Key;
    return key.GetLength() > 0 ? file.WriteString(keyword, key) : DescDone;
}

} // namespace

// The keys of the OK and Cancel buttons are written when set, so a written
// dialog answers Enter and Escape as the one it was read from; the children
// go last, as a nested block.
int CDialog::DescribeLines(int mode, CDescFile& file)
{
    static constexpr CDescKey<CDialog> Keys[] = {
        DescField<&CDialog::Title, CDialog>("DlgTitle"),
        { "DlgOK", &DescFieldReader<&CDialog::OkKey>, &WriteButtonKey<&CDialog::OkKey> },
        { "DlgCancel", &DescFieldReader<&CDialog::CancelKey>, &WriteButtonKey<&CDialog::CancelKey> },
        DescObjectList<&CDialog::Objects, CDialog>("DlgObjects"),
    };
    const auto base = [&](int baseMode) { return CWindow::Describe(baseMode, file); };
    return DescribeKeys(Keys, *this, mode, file, base);
}

int CDialog::WriteValues(CDescFile& file)
{
    for (CObject* child = Objects.GetFirst(); child; child = child->GetNext()) {
        const int code = child->Describe(DescWriteValue, file);
        // A line that could not be written is a failure of the whole
        // document, not a finished one.
        if (code == DescFailed)
            return DescFailed;
        if (code == DescEnd)
            break;
    }
    return DescDone;
}

void CDialog::ResolveButtons()
{
    if (Objects.IsEmpty())
        return;
    if (!OkObject && OkKey.GetLength() > 0)
        OkObject = FindButton(OkKey);
    if (!CancelObject && CancelKey.GetLength() > 0)
        CancelObject = FindButton(CancelKey);
}

// The dialog asks its OK and Cancel objects what their last event did, which
// only buttons can say: a key naming another kind of object finds nothing.
CButton* CDialog::FindButton(const CString& key) { return ObjectAs<CButton>(FindByKey(key.GetText())); }

CObject* CDialog::FindByKey(const char* key) { return Objects.FindByKey(key); }

// ---- Opening and drawing ----

bool CDialog::OpenModal(CScreen* parent)
{
    // Movable and closable; resizable, minimizable and maximizable only
    // when asked for.
    SetSizable(Resizable);
    SetMinimizeBox(Resizable);
    SetMaximizeBox(Resizable);
    if (!OpenWindow(parent, X, Y, Width, Height, DialogDepth))
        return false;
    Nested = parent != nullptr;
    SetModal(true);
    for (CObject* child = Objects.GetFirst(); child; child = child->GetNext())
        child->Attach(this);
    if (OkObject && OkObject->IsEnabled()) {
        // A dialog opened again may still show the focus where it was left.
        Objects.UnfocusAll();
        OkObject->Focus(FocusTake);
    } else if (!AnyHasFocus(Objects)) {
        // The keyboard works from the start: Tab, Space and Enter need a
        // focused control.
        Objects.FocusFirst();
    }
    Draw();
    return true;
}

bool CDialog::Draw()
{
    if (!HasWindow())
        return false;
    NeedsRedraw = false;
    CWindow::Draw();
    Objects.DrawAll();
    FlushAll();
    return true;
}

bool CDialog::Refresh()
{
    if (!HasWindow())
        return false;
    if (NeedsRedraw) {
        Draw();
        return true;
    }
    return Objects.RefreshAll();
}

// ---- Events ----

CObject* CDialog::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceMouse && event.Type == PointerMove)
        Objects.TrackPointer(this, event.X, event.Y);

    bool gone = false;
    CObject* taker = DispatchToChildren(event, gone);
    if (gone)
        return nullptr;

    if (OkObject && OkObject->GetLastAction() == CButton::ActionReleased) {
        Close();
        Result = 1;
        return OkObject;
    }
    if (CancelObject && CancelObject->GetLastAction() == CButton::ActionReleased) {
        Close();
        Result = 0;
        return CancelObject;
    }
    if (!event.Claimed && event.IsKeyDown(KeyEscape))
        return CloseByEscape();
    // Enter that no child took (a focused button takes it itself) is the
    // OK button's.
    if (!event.Claimed && !taker && event.IsKeyDown(KeyEnter) && OkObject && OkObject->IsEnabled()) {
        Close();
        Result = 1;
        return OkObject;
    }
    if (!event.Claimed && !taker && event.IsKeyDown(KeyF10) && !event.IsCharacter()
        && !(event.Modifier & (ModifierAnyShift | ModifierAnyControl)))
        return OpenFirstMenu();
    if (Refresh())
        FlushAll();
    return taker;
}

CObject* CDialog::CloseByEscape()
{
    // Escape leaves a dialog the way its Cancel button does; a nested one
    // without Cancel as its OK button does, a top-level one as its frame's
    // close box does.
    CButton* closer = CancelObject ? CancelObject : (Nested ? OkObject : nullptr);
    if (!closer && Nested)
        return nullptr;
    Close();
    if (closer)
        Result = closer == CancelObject ? 0 : 1;
    return closer;
}

CObject* CDialog::OpenFirstMenu()
{
    for (CObject* child = Objects.GetFirst(); child; child = child->GetNext()) {
        auto* menuButton = ObjectAs<CMenuButton>(child);
        if (menuButton && menuButton->GetSubMenu() && menuButton->IsEnabled()) {
            Objects.UnfocusAll();
            menuButton->Focus(FocusTake);
            return menuButton->OpenByKey();
        }
    }
    return nullptr;
}

CObject* CDialog::DispatchToChildren(CEvent& event, bool& gone)
{
    // A child's handling may run a nested dialog whose code deletes this
    // one; nothing of it may be touched then.
    const Watch watch(this);
    // A press moves the focus only to a child that takes it.
    CFocusChain press;
    if (event.IsMouseDown(ButtonLeft)) {
        press.AddList(Objects);
        press.NotePress(event);
    }
    CObject* taker = nullptr;
    for (CObject* child = Objects.GetFirst(); child; child = child->GetNext()) {
        CObject* answer = child->HandleEvent(event);
        if (watch.IsGone()) {
            gone = true;
            return nullptr;
        }
        if (answer)
            taker = answer;
    }
    press.SettlePress();
    return taker;
}

// ---- The dialog button ----

CButtonDlg::CButtonDlg() { TypeName = StaticTypeName(); }

CButtonDlg::~CButtonDlg() = default;

CObject* CButtonDlg::HandleEvent(CEvent& event)
{
    CObject* taker = CButton::HandleEvent(event);
    if (taker && LastAction == ActionReleased) {
        if (!RunNested())
            return nullptr; // the button went while its dialog ran
        // Events the outer dialog handled during the run went through this
        // button too; what the owner reads now is what this event did.
        LastAction = ActionReleased;
    }
    return taker;
}

bool CButtonDlg::RunNested()
{
    // Owned by the window the button is on: it stays above that window.
    if (!NestedDialog.OpenModal(GetScreen()))
        return true;
    const CScreen::Watch watch(&NestedDialog);
    while (!watch.IsGone() && NestedDialog.HasWindow())
        PumpMessage();
    return !watch.IsGone();
}

int CButtonDlg::ReadNestedDialog(CDescFile& file)
{
    // Each nested dialog is one level deeper; a description nested beyond
    // the cap fails instead of exhausting the stack.
    const CDescNesting level(file);
    if (!level.IsAllowed())
        return DescFailed;
    return NestedDialog.DescribeAll(DescRead, file);
}

int CButtonDlg::Describe(int mode, CDescFile& file)
{
    // The button's own lines, then the dialog it opens as a nested block.
    static constexpr CDescKey<CButtonDlg> Keys[] = {
        { "DlgBtnDialog",
            [](CButtonDlg& button, CDescFile& reader) { return button.ReadNestedDialog(reader); },
            [](CButtonDlg& button, CDescFile& writer, const char* keyword) {
                return writer.WriteNested(
                    keyword, [&] { return button.NestedDialog.Describe(DescWrite, writer); });
            } },
    };
    const auto base = [&](int baseMode) { return CButton::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue:
        return DescNotMine; // a dialog button has no value
    default:
        return DescDone;
    }
}
