#pragma once
// Keeps the child windows of the multiple-document area whole inside it: a window placed
// by the area beside the others, or restored from an icon where it lay partly outside, is
// moved (and, when larger than the area, cut to it) once it shows.

#include <QObject>

class QMdiArea;
class QMdiSubWindow;

namespace qv {

// Moves the window the least to lie whole inside its area (nothing for an icon, a maximised
// window or one outside an area).
void PlaceInsideArea(QMdiSubWindow* window);

class WindowPlacer : public QObject {
public:
    // Watches every child window that the area gets from now on.
    explicit WindowPlacer(QMdiArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLater(QMdiSubWindow* window);
};

} // namespace qv
