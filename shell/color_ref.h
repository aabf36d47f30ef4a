#pragma once
// Colour words on Qt. Looks, display records and preferences keep a colour as one 32-bit word
// 0x00BBGGRR (red in the low byte); the widgets paint with QColor.

#include <QColor>

#include <cstdint>

namespace qv {

// A 0x00BBGGRR colour word as a Qt colour (the high byte is ignored).
inline QColor ColorOf(std::uint32_t colorRef)
{
    return QColor(int(colorRef & 0xff), int((colorRef >> 8) & 0xff), int((colorRef >> 16) & 0xff));
}

// A Qt colour as a 0x00BBGGRR colour word.
inline std::uint32_t ColorRefOf(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

} // namespace qv
