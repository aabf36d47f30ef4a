// The x-y plot views: opening windows and drawing the lines of the two arrays.
#include "views/xy/viewxy.h"

#include "core/cursors.h"
#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "views/base/kind_record.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/display_options.h"
#include "views/model/histogram.h"
#include "views/model/oned_model.h"
#include "views/oned/plot_symbol.h"
#include "views/tool_hooks.h"

#include <QLabel>
#include <QMdiArea>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor fromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// A pixel coordinate from a float, or false when it is not finite or far off the plot.
bool pixel(double v, int& out)
{
    if (!std::isfinite(v) || std::fabs(v) > 1e6)
        return false;
    out = int(std::lround(v));
    return true;
}

} // namespace

void CDocXy::AttachData(CFrameXy* frame, WindowItem* item, COstData* x, COstData* y,
    std::unique_ptr<CLook> look, const std::string& name)
{
    if (item)
        qv::CopyName(item->name, name.c_str());
    m_title = name;
    if (frame)
        frame->setWindowTitle(QString::fromStdString(m_title));
    if (item) {
        item->width = std::max(1, CNewXy::Instance().plotWidth);
        item->height = std::max(1, CNewXy::Instance().plotHeight);
    }
    m_frame = frame;
    m_suffix = name;
    m_item = item;
    m_data[0] = x;
    m_data[1] = y;
    m_look = std::move(look);
}

std::unique_ptr<CLook> CXy::NewLook(const COstData& x, const COstData& y)
{
    const std::uint64_t rows = std::max(x.GetRes(1), y.GetRes(1));
    const int n = CNewXy::Instance().ncolor == 2
        ? int(std::clamp<std::uint64_t>(rows, 1, CLook::kMaxItems))
        : 1;
    auto look = std::make_unique<CLook>(CMdiView::kKindXy);
    if (!look->NewLines(n))
        return nullptr;
    return look;
}

CFrameXy* CXy::DisplayWindow(COstData* x, COstData* y, int component, const std::string& name)
{
    return qv::Guarded("CXy::DisplayWindow", static_cast<CFrameXy*>(nullptr), [&]() -> CFrameXy* {
        if (!x || !y)
            return nullptr;
        std::unique_ptr<CLook> look = NewLook(*x, *y);
        if (!look)
            return nullptr;
        for (CLookLine& l : look->lines) {
            l.iqmp = component;
            l.iqmpy = component;
        }
        look->FitAxesXy(*x, *y);
        return DisplayWindow(x, y, std::move(look), name);
    });
}

CFrameXy* CXy::DisplayWindow(COstData* x, COstData* y, std::unique_ptr<CLook> look, const std::string& name)
{
    return qv::Guarded("CXy::DisplayWindow", static_cast<CFrameXy*>(nullptr), [&]() -> CFrameXy* {
        QMdiArea* area = qv::views::MdiArea();
        if (!x || !y || !area)
            return nullptr;
        CWindowSpace& windows = qv::globalWindowSpace();
        WindowItem* item = windows.NewData();
        if (!item)
            return nullptr;
        CXyRecord().NewTemplate();
        auto* frame = new CFrameXy;
        auto doc = std::make_unique<CDocXy>();
        CDocXy* d = doc.get();
        frame->AttachData(item, x, std::move(doc));
        d->AttachData(frame, item, x, y, std::move(look), name);
        auto* view = new CViewXy;
        frame->setWidget(view);
        area->addSubWindow(frame);
        view->OnInitialUpdate(*d);
        frame->resize(item->width + 4, item->height + 24);
        frame->show();
        return frame;
    });
}

CViewXy::CViewXy(QWidget* parent)
    : CViewBase(kKindXy, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_statusLabel = new QLabel(this);
}

void CViewXy::OnInitialUpdate(CMdiDoc& document)
{
    CViewBase::OnInitialUpdate(document);
    RenderPlot();
}

void CViewXy::DrawKind(bool)
{
    RenderPlot();
    update();
}

void CViewXy::SetPlotSize(int width, int height, float scale)
{
    if (width < 0 || height < 0) {
        const int w = m_item ? m_item->width : 256, h = m_item ? m_item->height : 120;
        m_plotW = qv::views::PixelRound(float(w) * scale);
        m_plotH = qv::views::PixelRound(float(h) * scale);
    } else {
        m_plotW = width;
        m_plotH = height;
    }
    m_plotScale = scale;
}

void CViewXy::InitBitmap(QImage& bitmap)
{
    bitmap = QImage();
    if (NewBitmapInfo24(m_plotW, m_plotH))
        bitmap = QImage(m_plotW, m_plotH, QImage::Format_RGB888);
}

void CViewXy::DrawBitmap(QImage& bitmap)
{
    qv::Guarded("CViewXy::DrawBitmap", [&] {
        if (!bitmap.isNull())
            repaintPlot(bitmap);
    });
}

void CViewXy::RenderPlot()
{
    const WindowItem* item = m_item;
    SetPlotSize(std::max(1, item ? item->width : 256), std::max(1, item ? item->height : 120), 1.0f);
    m_image = QImage(m_plotW, m_plotH, QImage::Format_RGB32);
    repaintPlot(m_image);
}

void CViewXy::repaintPlot(QImage& image)
{
    qv::Guarded("CViewXy::RepaintPlot", [&] {
        const int w = image.width(), h = image.height();
        const float s = m_plotScale;
        const CLook* look = Look();
        image.fill(fromColorRef(look ? look->screen.background : 0xffffff));
        const COstData* xa = m_data[0];
        const COstData* ya = m_data[1];
        if (!look || look->lines.empty() || !xa || !ya || !xa->GetBuffer() || !ya->GetBuffer())
            return;
        const int margin = qv::views::PixelRound(5.0f * s);
        const double aw = std::max(1, w - 2 * margin), ah = std::max(1, h - 2 * margin);
        const double x0 = look->screen.userX[0], xs = double(look->screen.userX[1]) - x0;
        const double y0 = look->screen.userY[0], ys = double(look->screen.userY[1]) - y0;
        if (!(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys))
            return;
        QPainter p(&image);
        p.setClipRect(margin, margin, int(aw), int(ah));
        p.translate(margin, margin);
        const std::uint64_t nxx = xa->GetRes(0), nxy = xa->GetRes(1);
        const std::uint64_t nyx = ya->GetRes(0), nyy = ya->GetRes(1);
        const std::uint64_t rows = std::max(nxy, nyy), points = std::max(nxx, nyx);
        ViewCursor cx, cy;
        cx.Bind(xa, this);
        cy.Bind(ya, this);
        for (std::uint64_t i = 0; i < rows && nxx && nyx; ++i) {
            const CLookLine& l = look->lines[i % look->lines.size()];
            cx.SetComponent(l.iqmp);
            cy.SetComponent(l.iqmpy);
            const QColor color = fromColorRef(l.color);
            p.setPen(QPen(color, std::max(1, qv::views::PixelTrunc(float(l.thick) * s))));
            const QBrush brush(color);
            const PlotSymbol symbol(&p, l.symbol, qv::views::PixelTrunc(float(l.symsize) * s), l.color, &brush);
            QPoint last;
            bool haveLast = false;
            for (std::uint64_t j = 0; j < points; ++j) {
                const double xv = cx.GetAt((i % nxy) * nxx + j % nxx);
                const double yv = cy.GetAt((i % nyy) * nyx + j % nyx);
                int px = 0, py = 0;
                if (!pixel((xv - x0) * aw / xs, px) || !pixel((y0 - yv) * ah / ys + ah, py)) {
                    haveLast = false;
                    continue;
                }
                const QPoint pt(px, py);
                if (l.symbol)
                    symbol.Draw(px, py);
                if (l.thick && haveLast)
                    p.drawLine(last, pt);
                last = pt;
                haveLast = true;
            }
        }
    });
}

void CViewXy::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        RenderPlot();
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, m_image);
}

void qv::views::RegisterXyKind(COstrelApp& app)
{
    app.templates.provide("CXy", [] { return CXyRecord().NewTemplate(); });
    toolHooks().openXy = [](COstData* x, COstData* y, const std::string& name) {
        return CXy::DisplayWindow(x, y, 0, name) != nullptr;
    };
}
