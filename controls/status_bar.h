#pragma once

#include "describe/array.h"
#include "foundation/cstring.h"
#include "object/object.h"

#include <cstdint>
#include <string>

// A passive strip of fields, each a sunken box of its own pixel width
// showing one line of text. The application changes a field's text by its
// index; descriptions give the texts ("StatFields") and the widths
// ("StatWidths"). The bar takes no input and is never focused.
class CStatusBar : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "StatusBar"; }

    CStatusBar();
    ~CStatusBar() override;

    // The Face strip, one sunken box per field from the left (4 pixels in,
    // 2 apart), each field's text 4 pixels inside its box, cut to the box's
    // inner width with an ellipsis, then the outline. Always true once there is a
    // surface and a bevel.
    bool Draw() override;
    int Describe(int mode, CDescFile& file) override;
    // Never focused.
    bool Focus(int request) override;
    // The tooltip over a field (TooltipAt); other events as the base object.
    CObject* HandleEvent(CEvent& event) override;

    // Creates empty fields up to the index as needed, then replaces that
    // field's text. False for a negative index (with a message) or when the
    // text list cannot grow or the text cannot be stored.
    bool SetFieldText(int32_t index, const char* text);
    // The field's text; the empty text for a field that does not exist.
    const char* GetFieldText(uint32_t index) const;
    // Why the field's text came about (a system's reason for a failure),
    // shown only in the tooltip; a new text of the field clears it.
    bool SetFieldReason(int32_t index, const char* reason);
    const char* GetFieldReason(uint32_t index) const;
    // The tooltip over the point: the whole text of the field there, when
    // it does not fit its box or carries a reason (then "text: reason");
    // empty otherwise.
    std::string TooltipAt(int32_t x, int32_t y) const;
    uint32_t GetFieldCount() const;
    // The box width of the field (entries before it that had none get 0);
    // false when the widths cannot grow.
    bool SetFieldWidth(uint32_t index, uint16_t width);
    // 0 for a field without a width of its own.
    uint16_t GetFieldWidth(uint32_t index) const;
    // Removes every text and every width.
    void ClearFields();

private:
    // The pixel width of field i's box, or a negative value when the field
    // has no room left.
    int32_t FieldWidth(uint32_t index, int32_t left) const;

    // The field's box (left edge and width from the bar's X), false past
    // the last field that shows.
    bool FieldBox(uint32_t index, int32_t& left, int32_t& width) const;

    CStringList Texts; // one per field
    CStringList Reasons; // one per field, or fewer
    // The fields' box widths by field index. A field without an entry gets
    // the room left up to 4 pixels before the bar's right edge; entries
    // without a field are ignored.
    CUShortArray Widths;
};
