#pragma once

#include "foundation/cstring.h"
#include "object/object.h"

#include <cstdint>

// A decoration that groups other controls of a dialog: an etched frame over
// its box with a caption set into the top edge. The caption is drawn in the
// surface's current font, vertically centred on the frame's top edge, so it
// reaches half a line above the box. It has no value, never takes the focus
// and reacts to nothing beyond the base object (its Description is still a
// tooltip). The controls it frames are its dialog's children listed after
// it, so that they are drawn over it.
class CSection : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Section"; }

    // The caption starts this far right of the box's left edge.
    static constexpr int16_t CaptionIndent = 5;

    CSection();
    ~CSection() override;

    // The groove, then the caption over a band of the bevel's Face colour;
    // no outline and no focus frame. False without a surface or a bevel.
    bool Draw() override;
    // Place with the own caption and box.
    bool Attach(CScreen* owner) override;
    // "SecTitle" after the base lines; no value.
    int Describe(int mode, CDescFile& file) override;
    // Always refuses.
    bool Focus(int request) override;

    using CObject::Place;
    // Placement and the caption; false when either fails.
    bool Place(CScreen* owner, const char* caption, int16_t x, int16_t y, int16_t width, int16_t height);

    const char* GetSecTitle() const { return SecTitle.GetText(); }
    // Marks the section for drawing when the caption changes; false when
    // it cannot be stored.
    bool SetSecTitle(const char* caption);

private:
    void DrawCaption(CSurface& surface) const;

    CString SecTitle; // no caption when empty
};
