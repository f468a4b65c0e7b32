// Reads arbitrary text as an object list through the class registry, then
// hands the children a click, editing keys, a drag and a Tab, draws each of
// them as read and again attached, and writes the list back. A box type whose
// children follow "BoxObjects" lets the input nest lists as deep as it likes;
// the nesting cap must stop it. The sanitizers judge the rest; the checks
// hold the reader to its result codes and the list to its links.
#include "object/object_list.h"
#include "controls/control_classes.h"
#include "describe/desc_file.h"
#include "graphics/surface.h"
#include "object/object.h"
#include "object/registry.h"
#include "window/event.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

class CFuzzBox : public CObject {
public:
    CFuzzBox() { TypeName = "Box"; }

    int Describe(int mode, CDescFile& file) override
    {
        if (mode == DescRead && file.KeywordIs("BoxObjects"))
            return Children.ReadFrom(file);
        if (mode == DescWrite) {
            if (CObject::Describe(mode, file) == DescFailed || !Children.WriteTo("BoxObjects", file))
                return DescFailed;
            return DescDone;
        }
        return CObject::Describe(mode, file);
    }
    CObject* HandleEvent(CEvent& event) override
    {
        CObject* taker = Children.DispatchEvent(event);
        CObject* own = CObject::HandleEvent(event);
        return own ? own : taker;
    }
    CObject* FindByKey(const char* key) override
    {
        CObject* self = CObject::FindByKey(key);
        return self ? self : Children.FindByKey(key);
    }

    CObjectList Children;
};

// The registry's own classes first, then the fuzzing ones.
class CFuzzFactory : public CObjectFactory {
public:
    CObject* Create(const char* typeName) override
    {
        if (CObject* object = ClassRegistry().StandardFactory().Create(typeName))
            return object;
        if (std::strcmp(typeName, "Box") == 0)
            return new CFuzzBox;
        if (std::strcmp(typeName, "Plain") == 0)
            return new CObject;
        return nullptr;
    }
};

void CheckLinks(const CObjectList& list)
{
    const CObject* previous = nullptr;
    for (const CObject* child = list.GetFirst(); child; child = child->GetNext()) {
        Check(child->GetPrev() == previous);
        previous = child;
    }
    Check(list.GetLast() == previous);
}

// A description bypasses the setters' limits, so every child is drawn with
// the values it read, then attached (which brings them within the limits)
// and drawn again, into a small surface of its own.
void DrawChildren(const CObjectList& list)
{
    static CSurface surface;
    static const bool made = surface.CreateOffscreen(64, 64, 8);
    if (!made)
        return;
    for (CObject* child = list.GetFirst(); child; child = child->GetNext()) {
        child->SetSurface(&surface);
        child->Draw();
        child->Attach(nullptr);
        child->Draw();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFactory factory;
    static const bool controlsRegistered = RegisterControlClasses();
    (void)controlsRegistered;
    ClassRegistry().InstallFactory(&factory);

    const std::string text(reinterpret_cast<const char*>(data), size);
    CDescFile file;
    file.OpenText(text.c_str(), true);
    CObjectList list;
    if (file.NextLine()) {
        const int result = list.ReadFrom(file);
        Check(result == DescFailed || result == DescEnd || result == DescDone);
        Check(file.GetNesting() == 0);
    }
    CheckLinks(list);

    CEvent click;
    click.Device = DeviceMouse;
    click.Type = PointerDown;
    click.Button = ButtonLeft;
    click.X = 5;
    click.Y = 5;
    list.DispatchEvent(click);
    // Keys a focused text field edits with: a typed byte of a two-byte
    // character, word left, Shift+End, Backspace, Delete; then a drag out to
    // the right and the release.
    const uint8_t keys[][2] = { { 0xC3, 0 }, { 0xA9, 0 }, { KeyArrowLeft, ModifierControl },
        { KeyEnd, ModifierShift }, { KeyBackspace, 0 }, { KeyDelete, 0 }, { 'x', 0 } };
    for (const auto& key : keys) {
        CEvent press;
        press.Device = DeviceKeyboard;
        press.Type = KeyPressed;
        press.Key = key[0];
        press.Modifier = key[1];
        list.DispatchEvent(press);
    }
    CEvent drag;
    drag.Device = DeviceMouse;
    drag.Type = PointerMove;
    drag.X = 500;
    drag.Y = 5;
    list.DispatchEvent(drag);
    click.Type = PointerUp;
    list.DispatchEvent(click);
    CEvent tab;
    tab.Device = DeviceKeyboard;
    tab.Type = KeyReleased;
    tab.Key = KeyTab;
    list.DispatchEvent(tab);
    list.FindByKey("Table");
    DrawChildren(list);

    CDescFile out;
    if (out.OpenFile("/dev/null", false)) {
        list.WriteTo("Objects", out);
        out.Close();
    }
    CheckLinks(list);
    return 0;
}
