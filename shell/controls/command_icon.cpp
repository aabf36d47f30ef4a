#include "shell/controls/command_icon.h"

#include <QAction>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include <unordered_map>

namespace qv::controls {

namespace {

// The glyphs, grouped by the toolbars that show them first.
constexpr CommandGlyph kGlyphs[] = {
    // The main frame: files, editing, the windows it opens.
    { 57601, "O", 0xE0B040, "open" },
    { 25069, "S", 0x4070D0, "save" },
    { 25059, "P", 0x808080, "print" },
    { 57635, "X", 0xC05050, "cut" },
    { 57634, "C", 0x50A050, "copy" },
    { 57637, "V", 0x50A0A0, "paste" },
    { 25076, "U", 0xA070C0, "undo" },
    { 25164, "D", 0x9080E0, "data desktop" },
    { 25161, "1d", 0x60B0E0, "view 1d" },
    { 25162, "2d", 0x60C090, "view 2d" },
    { 25167, "xy", 0x70A0C0, "view xy" },
    { 25166, "\xe2\x97\x91", 0xD060A0, "view rgb" }, // half-filled circle
    { 25165, "\xce\xbc", 0xE07040, "wave inversion" },
    // The views' tools and mouse modes.
    { 25080, "Z", 0x5080B0, "zoom" },
    { 25079, "W", 0x909030, "window" },
    { 25436, "\xe2\x86\x94", 0xC08030, "define x" }, // left-right arrow
    { 25437, "\xe2\x86\x95", 0xC08030, "define y" }, // up-down arrow
    { 25429, "\xe2\x96\xad", 0xC08030, "define rectangle" }, // rectangle
    { 25414, "\xe2\x97\xaf", 0xC08030, "define ellipse" }, // circle
    { 25413, "\xe2\x9c\x8e", 0xC08030, "draw roi" }, // pencil
    { 25060, "/", 0x6090C0, "define profile" },
    { 25000, "\xe2\x88\xa0", 0x6090C0, "angle" }, // angle
    { 25052, "\xe2\x9c\xa5", 0x8070B0, "pan" }, // four-way cross
    { 25017, "\xe2\x86\x96", 0x707070, "pointer" }, // north-west arrow
    { 25526, "\xe2\x86\x94", 0xB05090, "x roi" },
    { 25438, "\xe2\x8a\x95", 0x5080B0, "zoom range" }, // circled plus
    { 25153, "\xe2\x8a\xa5", 0x50A070, "lock axis" }, // up tack
    { 25522, "L", 0xB07050, "locks window and level" },
    { 25524, "\xe2\x98\xb0", 0xB07050, "use the whole stack" }, // trigram
    // Scrolling through a stack.
    { 25321, "\xc2\xab", 0x4090A0, "backward" },
    { 25324, "\xe2\x80\xb9", 0x4090A0, "prior" },
    { 25325, "\xe2\x96\xa0", 0xC04040, "stop" },
    { 25322, "\xe2\x80\xba", 0x4090A0, "next" },
    { 25323, "\xc2\xbb", 0x4090A0, "forward" },
    // The data desktop and the data directory.
    { 25179, "\xe2\x9c\x95", 0xD04040, "free data" }, // multiplication x
    { 25180, "\xe2\x86\xba", 0xA070C0, "free undo buffers" }, // anticlockwise arrow
    { 25186, "1d", 0x3080D0, "display as 1d plot" },
    { 25187, "2d", 0x30A060, "display as 2d image" },
    { 25178, "\xe2\x9c\x8e", 0x4070D0, "edit data" },
    { 25174, "\xe2\x9c\x9a", 0x40A040, "allocate data" }, // heavy plus
    { 25182, "\xe2\x89\xa1", 0x607080, "list no detail" }, // identical to
    { 25177, "\xe2\x96\xa4", 0x607080, "list details" }, // square with lines
    { 25135, "*", 0xB09030, "list all display types" },
    { 25145, "1", 0xB09030, "list 1 display type" },
    { 25144, "~", 0xB09030, "toggle 1 display type" },
    // The channels.
    { 25040, "I", 0x3070C0, "i channel" },
    { 25061, "Q", 0x30A0A0, "q channel" },
    { 25047, "M", 0xC07030, "magnitude" },
    { 25053, "\xcf\x86", 0x9050C0, "phase" }, // phi
    { 25044, "IQ", 0x3090B0, "i and q channels" },
    { 25051, "M\xcf\x86", 0xB06070, "magnitude and phase" },
    // The edit grid's orientations: the axes along its columns and rows.
    { 25356, "xy", 0x806040, "columns x, rows y" },
    { 25357, "xz", 0x806040, "columns x, rows z" },
    { 25355, "xt", 0x806040, "columns x, rows t" },
    { 25359, "yz", 0x806040, "columns y, rows z" },
    { 25358, "yt", 0x806040, "columns y, rows t" },
    { 25376, "zt", 0x806040, "columns z, rows t" },
    // Constants of the desktop.
    { 25057, "\xcf\x80", 0x808030, "declare pi" },
    { 25019, "e", 0x808030, "declare e" },
    // A view's closing strip.
    { 25516, "\xe2\x9c\x94", 0x30A030, "save data and close" }, // check mark
    { 25515, "\xe2\x9c\x96", 0xC03030, "delete data and close" }, // heavy x
    // The edit grid's direction on enter.
    { 25199, "\xe2\x86\x93", 0x5070C0, "on enter; move down" },
    { 25200, "\xe2\x86\x92", 0x5070C0, "on enter; move right" },
    // The script form.
    { 25450, "\xe2\x8c\xab", 0xC04040, "delete from disk" }, // erase to the left
    { 25449, "\xe2\x9c\x8e", 0xA06030, "edit script" },
    { 25447, "N", 0x40A040, "new script" },
    { 25065, "\xe2\x86\xbb", 0x3090A0, "refresh from disk" }, // clockwise arrow
    // The print composer's kind filter.
    { 25215, "xy", 0xB07030, "list xy plots" },
    { 25214, "rgb", 0xA04080, "list rgb images" },
};

// Commands that mean what another command means and so show its picture.
constexpr struct {
    int id;
    int picture;
} kShared[] = {
    { 25448, 25177 }, // the script list's details
    { 25451, 25182 }, // the script list without details
    { 25271, 25040 }, // a view's channels
    { 25286, 25061 },
    { 25276, 25047 },
    { 25282, 25053 },
    { 25275, 25044 }, // the edit grid's two-number cells
    { 25280, 25051 },
    { 25038, 25179 }, // the print composer's free
    { 25212, 25186 }, // the print composer's 1-D and 2-D filters
    { 25213, 25187 },
};

const CommandGlyph* glyphOf(int id)
{
    id = CommandPicture(id);
    for (const CommandGlyph& g : kGlyphs)
        if (g.id == id)
            return &g;
    return nullptr;
}

QPixmap drawGlyph(const QString& glyph, QColor colour, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal pen = side >= 24 ? 2.0 : 1.0;
    const QRectF frame(pen / 2, pen / 2, side - pen, side - pen);
    p.setPen(QPen(colour.darker(160), pen));
    p.setBrush(colour.lighter(170));
    p.drawRoundedRect(frame, side / 6.0, side / 6.0);
    QFont f = p.font();
    f.setBold(true);
    const int chars = int(glyph.toUcs4().size());
    f.setPixelSize(chars > 1 ? side * 9 / 16 : side * 3 / 4);
    p.setFont(f);
    p.setPen(colour.darker(220));
    p.drawText(frame, Qt::AlignCenter, glyph);
    return pm;
}

} // namespace

int CommandPicture(int commandId)
{
    for (const auto& s : kShared)
        if (s.id == commandId)
            return s.picture;
    return commandId;
}

bool HasCommandIcon(int commandId)
{
    return glyphOf(commandId) != nullptr;
}

const char* CommandTip(int commandId)
{
    const CommandGlyph* g = glyphOf(commandId);
    return g ? g->tip : "";
}

std::vector<int> CommandIconIds()
{
    std::vector<int> ids;
    for (const CommandGlyph& g : kGlyphs)
        ids.push_back(g.id);
    for (const auto& s : kShared)
        ids.push_back(s.id);
    return ids;
}

QIcon CommandIcon(int commandId)
{
    static std::unordered_map<int, QIcon> cache;
    const int key = CommandPicture(commandId);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    const CommandGlyph* g = glyphOf(key);
    const QString glyph = QString::fromUtf8(g ? g->glyph : "?");
    const QColor colour = QColor::fromRgb(g ? g->rgb : 0xA0A0A0);
    QIcon icon;
    for (int side : { 16, 24, 32 })
        icon.addPixmap(drawGlyph(glyph, colour, side));
    cache.emplace(key, icon);
    return icon;
}

void ApplyCommandIcons(QToolBar* toolbar)
{
    if (!toolbar)
        return;
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* a : toolbar->actions()) {
        bool ok = false;
        const int id = a->data().toInt(&ok);
        if (ok && id && !a->isSeparator())
            a->setIcon(CommandIcon(id));
    }
}

} // namespace qv::controls
