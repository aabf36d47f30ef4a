#pragma once
// Numbers typed into fields, and fitting a window into its parent.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <string_view>

class QWidget;

// The widget's text (its "text" property, else its window title; at most 127 characters)
// read as a decimal number: leading blanks, an optional sign, digits; what follows is ignored.
// A text that does not start with a number gives 0. GetWindowInt saturates at the int range,
// GetWindowUShort clamps to 0..65535.
int GetWindowInt(const QWidget* window);
std::uint16_t GetWindowUShort(const QWidget* window);

// Moves and shrinks the window into its parent's client area: width and height at most the
// area's, left and top within 0 .. area size - new size. A window that is maximised or
// minimised, has no parent, or whose parent has an empty area is left as it is.
void FitWindowToParent(QWidget* window);

namespace qv {

// The parsing and the arithmetic of the functions above.
int ParseLeadingInt(std::string_view text);
std::uint16_t ParseLeadingUShort(std::string_view text);
QRect FitRectToClient(const QRect& rect, const QSize& client);

} // namespace qv
