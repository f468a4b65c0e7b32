#pragma once

#include "object/object.h"

#include <cstdint>

// A progress gauge: a sunken box filled in the bevel's Shadow colour that
// holds a bright green bar, Value out of Total long, growing to the right
// (Orient 0) or upwards (any other Orient). It takes no input and never
// takes the focus.
//
// A description is read straight into the fields, so it may give a Total of
// 0 or a Value above Total; drawing takes a Total of 0 as 1 and a Value
// above Total as full, and works out the bar in 64 bits. Attach brings the
// fields within the setters' limits.
class CThermometer : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Thermometer"; }

    enum Orientation : uint32_t {
        Horizontal = 0,
        Vertical = 1, // any value but 0
    };
    static constexpr uint8_t SunkenOutline = 2;

    CThermometer();
    ~CThermometer() override;

    // The outline, the inner box in Shadow and the bar in green. False
    // without a surface or a bevel.
    bool Draw() override;
    // Place over the own box with the own Value and Total, keeping Outline
    // and Orient.
    bool Attach(CScreen* owner) override;
    // "ThermTotal", "ThermValue" and "ThermOrient" after the base lines; no
    // value.
    int Describe(int mode, CDescFile& file) override;
    // Always refuses.
    bool Focus(int request) override;

    // Placement, then SetTotal, SetValue and the sunken outline.
    bool Place(
        CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t value, uint32_t total);

    // Each marks the thermometer for drawing when the field changes.
    // SetValue keeps at most Total and answers what it kept; SetTotal takes
    // 0 as 1 and leaves Value alone.
    uint32_t SetValue(uint32_t value);
    void SetTotal(uint32_t total);
    void SetOrient(uint32_t orient);

    uint32_t GetValue() const { return Value; }
    uint32_t GetTotal() const { return Total; }
    uint32_t GetOrient() const { return Orient; }
    bool IsVertical() const { return Orient != Horizontal; }

private:
    uint32_t Value;
    uint32_t Total; // never 0 through SetTotal; a description may give 0
    uint32_t Orient;
};
