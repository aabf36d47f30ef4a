#pragma once
// Marks a widget paint in progress. Status texts written meanwhile are drawn after the paint:
// drawing another widget of the same window from inside a paint breaks the window's painter.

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

} // namespace qv
