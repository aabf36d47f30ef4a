#pragma once
// Marks a widget paint in progress. Status texts written meanwhile are drawn after the paint:
// drawing another widget of the same window from inside a paint breaks the window's painter.

#include <QWidget>

namespace qv {

class PaintScope {
public:
    PaintScope() { ++depth(); }
    ~PaintScope() { --depth(); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    static bool Active() { return depth() > 0; }

private:
    static int& depth()
    {
        static int d = 0;
        return d;
    }
};

// Draws a widget at once (a status line during long work), or, while another widget paints,
// as soon as that paint is done.
inline void RepaintNow(QWidget* widget)
{
    if (PaintScope::Active())
        widget->update();
    else
        widget->repaint();
}

} // namespace qv
