#pragma once

#include "foundation/cstring.h"
#include "object/object.h"

#include <cstdint>

// A fixed block of text lines, centred vertically in its box and placed
// left, centred or right line by line. It takes no input and is never
// focused; its text changes through its description, its value line or
// SetText. Lines are neither wrapped nor clipped to the box.
class CTextBlock : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "TextBlock"; }

    enum Justification : int32_t {
        JustifyLeft = 0,
        JustifyCentre = 1,
        JustifyRight = 2, // any other value places lines as JustifyLeft does
    };

    CTextBlock();
    ~CTextBlock() override;

    // Face fill, the outline, then the lines in the block's font. Always
    // true once there is a surface and a bevel.
    bool Draw() override;
    int Describe(int mode, CDescFile& file) override;
    // Never focused.
    bool Focus(int request) override;

    // Replaces every line by the text split at line feeds (empty pieces
    // kept, a final line feed starting no further line). False, with the
    // block left empty, when the text cannot be copied.
    bool SetText(const char* text);
    // Mark the block for redrawing only when the value changes.
    void SetJustify(int32_t justify);
    void SetSpacing(uint16_t spacing);

    int32_t GetJustify() const { return Justify; }
    uint16_t GetSpacing() const { return Spacing; }
    uint32_t GetLineCount() const { return Lines.GetCount(); }
    // The empty text for a line that does not exist.
    const char* GetLine(uint32_t index) const { return Lines.GetAt(index); }

private:
    // Top of the first line for lines of the given advance.
    int32_t FirstLineTop(int32_t advance) const;
    int32_t LineLeft(int32_t lineWidth) const;

    CStringList Lines;
    uint16_t Spacing; // pixels added to the font height for each line's advance
    int32_t Justify;
};
