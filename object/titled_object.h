#pragma once

#include "foundation/cstring.h"
#include "graphics/grob.h"
#include "object/object.h"

#include <cstdint>

// An object that shows a face: a display list built once and replayed at
// every Draw. The face is usually the Title text (centred, embossed for a
// disabled look, or from the top-left corner in a colour), cut to the
// characters that fit into Width - 2 pixels; it can also be any ready-made
// list (a glyph). The face depends on size, font and surface, so Attach
// builds it again. A titled object never takes the focus; subclasses that
// should restore the base Focus.
//
// Not registered in the class registry: only its subclasses are created by
// type name, and its TypeName stays "Unknown".
class CTitledObject : public CObject {
public:
    CTitledObject() = default;
    ~CTitledObject() override = default;

    // The face, at (X, Y) or scaled into (X + 4, Y + 4, Width - 9,
    // Height - 9); then the outline and focus frame.
    bool Draw() override;
    // Places the object, then rebuilds the face in the normal look.
    bool Attach(CScreen* owner) override;
    // "Title" after the base keywords.
    int Describe(int mode, CDescFile& file) override;
    // Always false.
    bool Focus(int request) override;

    // The four title faces. Each stores the text in Title when it differs
    // (false, and nothing else changes, when that fails) and then rebuilds
    // the face; the result is that of building the display list.
    //   SetTitle: centred, colour 0.
    //   SetTitleDisabled: centred in the bevel's Highlight colour, with a
    //     Shadow copy one pixel up and to the left over it.
    //   SetTitleAt: from the top-left corner in the colour.
    //   SetTitleLeft: SetTitleAt in the bevel's Dark colour.
    bool SetTitle(const char* text);
    bool SetTitleDisabled(const char* text);
    bool SetTitleAt(const char* text, uint16_t colorNumber);
    bool SetTitleLeft(const char* text);
    // The face becomes the display list of these command bytes (at most
    // `size` are read), measured on the object's surface. False with an
    // empty face when the list is refused.
    bool SetFaceList(const uint8_t* commands, uint32_t size);
    void SetScaled(bool scaled) { Scaled = scaled; }

    const char* GetTitle() const { return Title.GetText(); }
    bool IsScaled() const { return Scaled; }
    const Grob& GetFaceList() const { return FaceList; }

protected:
    enum class TitleLook : uint8_t { Centred, Embossed, Corner };

    Grob FaceList;
    bool Scaled = false;
    CString Title;

private:
    bool StoreTitle(const char* text);
    bool BuildTitleFace(TitleLook look, uint16_t colorNumber);
};
