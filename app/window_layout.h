#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CObject;

// Where the controls of a resizable window go when its size changes. Each
// anchored control, found by its Key, follows the window's right edge and
// its bottom edge in one of three ways: it stays where it was described,
// moves with the edge (keeping its distance to it) or grows with it
// (keeping its distance to both edges). Controls without an anchor stay.
// Sizes are description units.
class WindowLayout {
public:
    enum Follow : uint8_t { Stays, Moves, Grows };
    struct Anchor {
        const char* key;
        Follow across; // with the right edge
        Follow down; // with the bottom edge
    };
    struct Box {
        int16_t x = 0;
        int16_t y = 0;
        int16_t width = 0;
        int16_t height = 0;
    };

    // Notes the window's described size and the described boxes of the
    // anchored controls found in it (the window's children as loaded).
    void Note(CObject& window, const Anchor* anchors, std::size_t count);
    bool IsNoted() const { return !Entries.empty(); }
    // The box the control of the anchor takes in a window of that size.
    Box BoxFor(const char* key, int32_t width, int32_t height) const;
    // Moves and sizes every noted control for a window of that size.
    void Apply(CObject& window, int32_t width, int32_t height) const;
    // How much wider and higher than described a window of that size is.
    int32_t WidthGain(int32_t width) const { return width - DescribedWidth; }
    int32_t HeightGain(int32_t height) const { return height - DescribedHeight; }

private:
    struct Entry {
        const char* key;
        Follow across;
        Follow down;
        Box described;
    };

    static void Follows(Follow follow, int32_t gain, int16_t& start, int16_t& length);

    std::vector<Entry> Entries;
    int32_t DescribedWidth = 0;
    int32_t DescribedHeight = 0;
};
