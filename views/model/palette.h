#pragma once
// CPal: one 256-entry colour table for the 8-bit images, built from one of the built-in
// tables or from a 256 x 3 (or 3 x 256) array of the global data space; palette files become
// such arrays. Palettes are chosen by name: an array of that name wins over a built-in name.

#include "core/kept_ref.h"
#include "views/imaging/bitmap_info.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class COstData;

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0; // kNoCollapse once built
};

// One entry of the palette menu: its command id and text; entries inside the "black body"
// popup carry that popup's name.
struct PaletteMenuItem {
    int id = 0;
    std::string text;
    std::string popup; // "" or "black body"
};

// An 8-bit header followed by 256 colours (blue, green, red, reserved).
struct BitmapInfo8 {
    BitmapInfoHeader header;
    std::uint8_t colors[256][4];
};

class CPal {
public:
    static constexpr int kEntryCount = 256;
    static constexpr int kBuiltinCount = 11;
    static constexpr std::uint8_t kNoCollapse = 0x04;
    // ORDER: the built-in indices (10 is the empty name).
    static const char* const kNames[kBuiltinCount];

    CPal(); // grey entries, built-in index 0, no array
    CPal(const CPal&) = delete;
    CPal& operator=(const CPal&) = delete;

    // The array of that name when it exists (FromArray), else the built-in name (no match:
    // grey).
    void SelectByName(const char* name);
    // Fills the entries from a built-in table; other indices leave them as they are.
    void BuildBuiltin(int index);
    // Only for a valid entry of the global data space of 256 x 3 (planar) or 3 x 256
    // (interleaved), other sizes 1; elements read as 32-bit integers, low byte used.
    void FromArray(COstData* array);
    // The array's name while that array is still in the global data space, else the built-in
    // name of the built-in index.
    std::string GetName() const;
    const std::array<PaletteEntry, kEntryCount>& Entries() const { return m_entries; }
    // The colour of entry k as 0xAARRGGBB with alpha 255 (the colour table of an image).
    std::uint32_t Rgb(int k) const;
    std::unique_ptr<CPal> Clone() const;
    int BuiltinIndex() const { return m_builtin; }

    int m_channelMask = 7; // 1 red, 2 green, 4 blue

    // The file's colours as a new n1 array 256 x 3 of the global data space (name made
    // unique); null when it cannot be opened ("can not open file" warning), is shorter than a
    // full palette, or the array cannot be made.
    static COstData* LoadPaletteFile(const char* path, const char* name);
    // The palette menu's entries for a base id: the built-ins, "load from file..." (base + 11)
    // and every array of the global data space of 256 x 3 or 3 x 256 (base + 12 on).
    static std::vector<PaletteMenuItem> PaletteMenu(int base);
    // The palette name a menu choice (id minus base) stands for. "load from file..." asks
    // askFile for a path (empty: cancelled) and loads it under the file's base name.
    static std::string PaletteFromMenu(
        int index, const std::string& text, const std::function<std::string()>& askFile);

private:
    void setEntry(int k, int r, int g, int b);

    std::array<PaletteEntry, kEntryCount> m_entries {};
    int m_builtin = 0;
    qv::DataRef m_data; // the array the entries came from, while it is there
};

// The header and colour table of an 8-bit bitmap of the palette's colours; null for unusable
// sizes (width <= 0, height 0, image size past 32 bits).
std::unique_ptr<BitmapInfo8> NewBitmapInfo8(const CPal& palette, std::int32_t width, std::int32_t height);

// Row k (0..255) of the built-in tables, for tests: table 0 awave, 1 aaasmo, 2 black body,
// 3 spectrum, 4 thallium, 5 jet.
std::array<std::uint8_t, 3> PaletteTableRow(int table, int k);
