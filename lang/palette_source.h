#pragma once
// How get_rgb reaches the palettes of the data views. The views install a lookup that selects
// a palette by name (a data array of that name, else a built-in palette, else grey) and hands
// back its 256 colours; without one every name gives the grey ramp.

#include <cstdint>

// Fills rgb[k] with the red, green and blue bytes of entry k of the palette called name.
using PaletteLookup = void (*)(const char* name, std::uint8_t rgb[256][3]);

PaletteLookup SetPaletteLookup(PaletteLookup lookup); // answers the previous one
void PaletteByName(const char* name, std::uint8_t rgb[256][3]);
