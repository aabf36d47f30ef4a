/*
 * Turns a palette menu description into Qt actions, and a palette into a colour table with one
 * entry for each 8-bit pixel value.
 */
#include "views/base/palette_menu.h"

#include "views/model/palette.h"

#include <QMenu>

namespace qv::views {

void AppendPaletteMenu(QMenu* menu, int base)
{
    if (!menu)
        return;
    QMenu* popup = nullptr;
    for (const PaletteMenuItem& item : CPal::PaletteMenu(base)) {
        QMenu* target = menu;
        if (!item.popup.empty()) {
            // Created once, at the first item that names a popup; later named items join it.
            if (!popup)
                popup = menu->addMenu(QString::fromStdString(item.popup));
            target = popup;
        }
        QAction* action = target->addAction(QString::fromStdString(item.text));
        action->setData(item.id);
    }
}

QList<QRgb> ColorTable(const CPal& palette)
{
    QList<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = palette.Rgb(k);
    return colours;
}

} // namespace qv::views
