/*
 * Keeps small plots and pictures in an off-screen image, so that a paint event only copies pixels
 * to the widget. An owner creates the buffer, paints into it through GetMemDC and then asks for it
 * to be shown, stretched or not; creating or filling a buffer requests no repaint by itself. The
 * axis methods draw with the painter they are handed, taking tick positions from WalkAxis and
 * label texts from the number formatters. A right click builds a menu whose chosen id goes through
 * RunCommand, which copies the image here but passes a refresh up to the enclosing form. Font
 * records become Qt fonts for the axes and can be edited in a dialog.
 */
#include "shell/controls/plot_controls.h"

#include "core/host.h"
#include "core/number_text.h"
#include "shell/color_ref.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/mfi_window.h"
#include "shell/modal.h"
#include "views/model/display_options.h"
#include "views/tool_hooks.h"

#include <QClipboard>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qv::controls {

QFont FontFromRecord(const FontRecord& record)
{
    QFont font;
    // The length is bounded by the array, so a face name that fills it without a terminator is
    // still read within its limits.
    if (record.faceName[0])
        font.setFamily(QString::fromLatin1(record.faceName, qsizetype(qstrnlen(record.faceName, sizeof record.faceName))));
    // The sign of the height is dropped: -16 and 16 both give 16 pixels. A height or weight of 0
    // leaves Qt's default.
    if (record.height != 0)
        font.setPixelSize(std::abs(record.height));
    if (record.weight > 0)
        font.setWeight(record.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(record.italic != 0);
    return font;
}

bool ChooseFontRecord(QWidget* parent, FontRecord& f)
{
    f.underline = 0;
    f.strikeOut = 0;
    // The dialog starts from the record, so the two flags have to be cleared before this line to
    // be off in the dialog too.
    QFontDialog dialog(FontFromRecord(f), parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (qv::execModal(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    std::snprintf(f.faceName, sizeof f.faceName, "%s", chosen.family().toStdString().c_str());
    // A Qt font has either a pixel or a point size, the other being -1. Points are turned into
    // pixels at 96 per inch and stored negative: 12 points give 12 * 96 / 72 = 16, stored as -16.
    if (chosen.pixelSize() > 0)
        f.height = -chosen.pixelSize();
    else if (chosen.pointSizeF() > 0)
        f.height = -int(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
    f.weight = chosen.weight();
    f.italic = chosen.italic() ? 1 : 0;
    return true;
}

} // namespace qv::controls

namespace {

// These ids are both the data of the menu items and the cases of RunCommand, so the two must stay
// in step.
enum PlotCommand { kAxis = 25406, kBackground = 25407, kCopy = 25408, kRefresh = 25410 };

// A 24-bit back buffer, or a null image when the size is refused or cannot be had.
QImage newBuffer(int width, int height)
{
    // Widened before abs, because the lowest int has no positive counterpart in int; its size then
    // exceeds the int limit and is refused.
    const std::int64_t h = std::abs(std::int64_t(height));
    if (width <= 0 || h == 0 || h > std::numeric_limits<int>::max())
        return {};
    // Rows padded to 4 bytes, as the clipboard's bitmaps have them.
    const std::int64_t row = (std::int64_t(width) * 3 + 3) / 4 * 4;
    // Dividing instead of multiplying keeps the test itself from overflowing. A width of 5 needs
    // 15 bytes, padded to a row of 16, so row times h must fit in an int.
    if (row > std::numeric_limits<int>::max() / h)
        return {};
    // The pixels are not initialised here, so each caller fills the image before use. A failed
    // allocation leaves the image null, which callers test.
    QImage image(width, int(h), QImage::Format_RGB888);
    return image;
}

void setStatus(const char* text)
{
    qv::host().statusText(text);
}

void showImage(QWidget* w, const QImage& image, const QSize& stretch)
{
    QPainter p(w);
    p.fillRect(w->rect(), w->palette().color(QPalette::Window));
    if (image.isNull())
        return;
    // A default QSize has sides of -1 and is not valid, which selects the unstretched drawing.
    if (stretch.isValid())
        p.drawImage(QRect(QPoint(1, 1), stretch), image);
    else
        p.drawImage(QPoint(1, 1), image);
}

int copyImage(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard)
        return 0;
    clipboard->setImage(image);
    return 1;
}

// One axis label, as the walk's texts are made.
QString defaultText(float v)
{
    std::string t;
    FormatFloat(t, "default", v);
    return QString::fromStdString(t);
}

QString axisText(float v, float magnitude, float step, const char* format)
{
    std::string t;
    FormatAxisValue(t, v, magnitude, step, format);
    return QString::fromStdString(t);
}

} // namespace

// The colours and axis font are copies of the shared defaults, so later changes to those do not
// show here by themselves; UpdateColors fetches the colours again, but not the font.
CStaticPlot::CStaticPlot(QWidget* parent)
    : QWidget(parent)
{
    const CNew1d& defaults = CNew1d::Instance();
    m_background = defaults.backcolor;
    m_axisColor = defaults.axiscolor;
    m_lineColor = defaults.linecolor;
    m_axisFont = defaults.axisfont;
}

CStaticPlot::~CStaticPlot() = default;

// The kind decides the menu and whether UpdateColors acts. A second call replaces the look, so
// pointers obtained earlier from Look() become invalid.
void CStaticPlot::InitPlot(int kind, const std::string& title)
{
    m_kind = kind;
    m_title = title.substr(0, 127);
    m_look = std::make_unique<CLook>(kind);
}

int CStaticPlot::CreateBitmap(int width, int height)
{
    // Built in a local first, so that a refused size leaves the old image and its recorded width
    // and height untouched.
    QImage image = newBuffer(width, height);
    if (image.isNull())
        return 0;
    m_width = width;
    m_height = std::abs(height);
    m_image = std::move(image);
    m_image.fill(qv::ColorOf(m_background));
    return 1;
}

void CStaticPlot::FillBackground(const QRect& rect)
{
    if (m_image.isNull())
        return;
    QPainter p(&m_image);
    p.fillRect(rect, qv::ColorOf(m_background));
}

// Only the display is scaled: the image keeps its own size, and CopyBitmap copies it unstretched.
void CStaticPlot::StretchBitmap(int width, int height)
{
    m_stretch = QSize(width, height);
    update();
}

void CStaticPlot::ShowBitmap()
{
    m_stretch = QSize();
    update();
}

int CStaticPlot::CopyBitmap()
{
    return copyImage(m_image);
}

// Changes the stored colours only; pixels already in the image keep the old ones until the owner
// paints again.
void CStaticPlot::UpdateColors()
{
    if (m_kind != 0x10000)
        return;
    const CNew1d& defaults = CNew1d::Instance();
    m_background = defaults.backcolor;
    m_axisColor = defaults.axiscolor;
    m_lineColor = defaults.linecolor;
}

// The order here is the order of the menu. A kind other than these two gets an empty list.
std::vector<int> CStaticPlot::MenuIds() const
{
    if (m_kind == 0x10000)
        return { kAxis, kBackground, kCopy, kRefresh };
    if (m_kind == 0x20000)
        return { kBackground, kCopy, kRefresh };
    return {};
}

void CStaticPlot::RunCommand(int id)
{
    switch (id) {
    case kAxis:
        qv::views::toolLink().OpenAxisTool(this);
        break;
    case kBackground: {
        CMainFrame* frame = CMainFrame::Instance();
        std::uint32_t color = m_background;
        // The dialog starts from the current background, and color is taken over only when a
        // choice is confirmed. The look, which exists only after InitPlot, is kept equal to
        // m_background.
        if (frame && frame->ChooseColor(color, this, false)) {
            if (m_look)
                m_look->screen.background = color;
            m_background = color;
        }
        // Runs whether or not a colour was chosen.
        RunCommand(kRefresh);
        break;
    }
    case kCopy:
        setStatus(CopyBitmap() ? "copy complete" : "copy failed");
        break;
    case kRefresh:
        // The plot does not redraw its own content: the nearest CMfiForm above it receives the
        // command, and without such an ancestor nothing happens.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* form = dynamic_cast<CMfiForm*>(w)) {
                form->handle(25520);
                break;
            }
        break;
    default:
        break;
    }
}

void CStaticPlot::paintEvent(QPaintEvent*)
{
    showImage(this, m_image, m_stretch);
}

void CStaticPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // ORDER: the menu's texts, as MenuIds gives the ids.
    QMenu menu;
    for (int id : MenuIds()) {
        // The last branch catches each id not named before it, so a new id in MenuIds needs its
        // own text here.
        const char* text = id == kAxis ? "axis..." : id == kBackground ? "background..." : id == kCopy ? "copy bitmap" : "refresh";
        menu.addAction(QString::fromLatin1(text))->setData(id);
    }
    // A menu closed without a choice gives id 0, which RunCommand ignores.
    RunCommand(qv::controls::ActionId(qv::controls::RunPopup(menu, event->globalPosition().toPoint())));
    event->accept();
}

// Ticks rise 4 pixels from the line and labels start 4 pixels below it. Each label is centred in a
// box 400 wide: a tick at 300 gets the box from 100 to 500. The painter keeps the pen and font set
// here.
void CStaticPlot::DrawXAxis(QPainter& p, int x0, int x1, int y, float min, float max, float step)
{
    p.setPen(qv::ColorOf(m_axisColor));
    p.setFont(qv::controls::FontFromRecord(m_axisFont));
    const int h = p.fontMetrics().height();
    p.drawLine(x0, y, x1, y);
    for (const auto& t : qv::controls::WalkAxis(x0, x1, min, max, step)) {
        p.drawLine(t.pos, y, t.pos, y - 4);
        p.drawText(QRect(t.pos - 200, y + 4, 400, h), Qt::AlignHCenter | Qt::AlignTop, defaultText(t.value));
    }
}

void CStaticPlot::DrawYAxis(QPainter& p, int x, int y0, int y1, float min, float max, float step)
{
    p.setPen(qv::ColorOf(m_axisColor));
    p.setFont(qv::controls::FontFromRecord(m_axisFont));
    const int h = p.fontMetrics().height();
    p.drawLine(x, y0, x, y1);
    for (const auto& t : qv::controls::WalkAxis(y0, y1, min, max, step)) {
        p.drawLine(x, t.pos, x + 4, t.pos);
        // The box ends 4 pixels left of the axis, and the right alignment puts the text against
        // that edge. Half the font height centres it on the tick.
        p.drawText(QRect(x - 4 - 400, t.pos - h / 2, 400, h), Qt::AlignRight | Qt::AlignTop, defaultText(t.value));
    }
}

namespace {

// The axis record's colour, font and line thicknesses.
QPen recordPen(const CLookAxis& axis, std::int32_t thick)
{
    // Negative thicknesses become 0, which Qt draws as a line one pixel wide whatever the
    // painter's scale.
    return QPen(qv::ColorOf(axis.color), std::max(thick, 0));
}

// The ticks of a record's step, none when they would lie closer than a pixel apart (a step
// typed far below the range would otherwise take a very long walk).
std::vector<qv::controls::AxisTick> recordTicks(int a0, int a1, float min, float max, float step)
{
    const double n = (static_cast<double>(max) - min) / step;
    // Over 200 pixels the limit is 201 steps: a range of 0 to 10 passes with a step of 0.05 (about
    // 200) but gives no ticks with 0.01 (1000). The negated comparison also refuses a NaN count,
    // and fabs covers a reversed range. Steps of 0 or below skip this test and go to WalkAxis as
    // they are.
    if (step > 0.0f && !(std::fabs(n) <= std::abs(a1 - a0) + 1.0))
        return {};
    return qv::controls::WalkAxis(a0, a1, min, max, step);
}

} // namespace

void CStaticPlot::DrawXAxisFormat(QPainter& p, const CLookAxis& axis, int x0, int x1, int y)
{
    if (!axis.show)
        return;
    p.setFont(qv::controls::FontFromRecord(axis.font));
    const int h = p.fontMetrics().height();
    const float min = axis.range[0], max = axis.range[1];
    p.setPen(recordPen(axis, axis.axThick));
    p.drawLine(x0, y, x1, y);
    // Ticks reach ticklen[0] up and ticklen[1] down; the labels sit under the lower ends.
    if (axis.showmtick && axis.minortick > 0.0f) {
        p.setPen(recordPen(axis, axis.mtkThick));
        for (const auto& t : recordTicks(x0, x1, min, max, axis.minortick))
            p.drawLine(t.pos, y - axis.mticklen[0], t.pos, y + axis.mticklen[1]);
    }
    // Walked once for both marks and labels, so they share positions, and labels still appear when
    // showtick is off. Major ticks are drawn after the minor ones and so lie on top where they
    // meet.
    const auto ticks = recordTicks(x0, x1, min, max, axis.tick);
    if (axis.showtick) {
        p.setPen(recordPen(axis, axis.tkThick));
        for (const auto& t : ticks)
            p.drawLine(t.pos, y - axis.ticklen[0], t.pos, y + axis.ticklen[1]);
    }
    if (axis.label) {
        p.setPen(qv::ColorOf(axis.color));
        // The lower tick length counts even when ticks are hidden: with y at 100 and a length of 6
        // the labels start at 108.
        const int top = y + axis.ticklen[1] + 2;
        for (const auto& t : ticks)
            p.drawText(QRect(t.pos - 200, top, 400, h), Qt::AlignHCenter | Qt::AlignTop,
                axisText(t.value, max - min, axis.tick, axis.tickformat));
    }
}

// Same order of drawing as DrawXAxisFormat. Unlike DrawYAxis, the labels lie to the right of the
// line, so the owner must leave room on that side.
void CStaticPlot::DrawYAxisFormat(QPainter& p, const CLookAxis& axis, int x, int y0, int y1)
{
    if (!axis.show)
        return;
    p.setFont(qv::controls::FontFromRecord(axis.font));
    const int h = p.fontMetrics().height();
    const float min = axis.range[0], max = axis.range[1];
    p.setPen(recordPen(axis, axis.axThick));
    p.drawLine(x, y0, x, y1);
    // Ticks reach ticklen[0] right and ticklen[1] left; the labels start at the right ends.
    if (axis.showmtick && axis.minortick > 0.0f) {
        p.setPen(recordPen(axis, axis.mtkThick));
        for (const auto& t : recordTicks(y0, y1, min, max, axis.minortick))
            p.drawLine(x - axis.mticklen[1], t.pos, x + axis.mticklen[0], t.pos);
    }
    const auto ticks = recordTicks(y0, y1, min, max, axis.tick);
    if (axis.showtick) {
        p.setPen(recordPen(axis, axis.tkThick));
        for (const auto& t : ticks)
            p.drawLine(x - axis.ticklen[1], t.pos, x + axis.ticklen[0], t.pos);
    }
    if (axis.label) {
        p.setPen(qv::ColorOf(axis.color));
        for (const auto& t : ticks)
            p.drawText(QRect(x + axis.ticklen[0], t.pos - h / 2, 400, h), Qt::AlignLeft | Qt::AlignTop,
                axisText(t.value, max - min, axis.tick, axis.tickformat));
    }
}

// ---------------------------------------------------------------------------------------

CStaticBitmap::CStaticBitmap(QWidget* parent)
    : QWidget(parent)
    , m_font(CNew1d::Instance().axisfont)
{
}

int CStaticBitmap::CreateBitmap(int width, int height)
{
    QImage image = newBuffer(width, height);
    if (image.isNull())
        return 0;
    m_width = width;
    m_height = std::abs(height);
    m_image = std::move(image);
    // Starts black, where a CStaticPlot buffer starts in its background colour.
    m_image.fill(Qt::black);
    return 1;
}

// The stretch stays set for later paints. A size with a negative side is not valid and returns the
// picture to its own size.
void CStaticBitmap::StretchBitmap(int width, int height)
{
    m_stretch = QSize(width, height);
    update();
}

void CStaticBitmap::FillSolid(const QRect& rect, std::uint32_t color)
{
    if (m_image.isNull())
        return;
    QPainter p(&m_image);
    p.fillRect(rect, qv::ColorOf(color));
}

int CStaticBitmap::CopyBitmap()
{
    return copyImage(m_image);
}

void CStaticBitmap::RunCommand(int id)
{
    if (id == kCopy) {
        // Ids from 1026 up to kLastPickId go out twice, first by signal and then to the nearest
        // ancestor taking commands, so a receiver reached by both ways acts twice. Other ids,
        // including the 0 of a dismissed menu, do nothing.
        setStatus(CopyBitmap() ? "copy complete" : "copy failed");
    } else if (id >= 1026 && id <= qv::controls::kLastPickId) {
        emit commandSent(id);
        qv::controls::SendToAncestor(this, id);
    }
}

void CStaticBitmap::paintEvent(QPaintEvent*)
{
    showImage(this, m_image, m_stretch);
}

void CStaticBitmap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QMenu menu;
    menu.addAction(QStringLiteral("copy bitmap"))->setData(kCopy);
    // These two ids are not handled in this class; RunCommand passes them on to the owner.
    menu.addAction(QStringLiteral("+max lines"))->setData(1026);
    menu.addAction(QStringLiteral("-max lines"))->setData(1027);
    RunCommand(qv::controls::ActionId(qv::controls::RunPopup(menu, event->globalPosition().toPoint())));
    event->accept();
}
