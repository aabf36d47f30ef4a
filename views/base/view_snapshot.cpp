/*
 * Draws a data view into an off-screen image, at its own size or enlarged, for use outside the
 * window. FillFormats offers the formats that suit the view's kind, InitBitmap creates the images
 * for the selected one, and Draw fills them; they have to run in that order. Smoothed plots use
 * two images, a large one that the view draws into and a normal-sized one that is made from it.
 * GetBitmap and GetBitmapInfo then answer for whichever of the two is the result. The view and the
 * format box are borrowed and must outlive the snapshot.
 */
#include "views/base/view_snapshot.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "views/imaging/bitmap_info.h"
#include "views/imaging/bitmap_ops.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <QComboBox>
#include <QImage>

#include <array>

namespace {

struct Format {
    const char* text;
    int scale;
    bool antiAlias;
};

// The formats of the plots, indexed by the format box's selection.
constexpr std::array<Format, 5> kPlotFormats { {
    { "normal", 1, false },
    { "x2", 2, false },
    { "x4", 4, false },
    { "anti-alias x2", 2, true },
    { "anti-alias x4", 4, true },
} };
constexpr const char* kImageFormat = "24 bit bitmap";

bool isPlot(int kind)
{
    return kind == CMdiView::kKind1d || kind == CMdiView::kKindXy;
}

bool isImage(int kind)
{
    return kind == CMdiView::kKind2d || kind == CMdiView::kKindRgb;
}

// The plot steps of the 1-D and x-y views, which share them.
template <class View>
bool initPlot(View& view, int scale, bool antiAlias, QImage& bitmap, QImage& small)
{
    small = QImage();
    // The small image is made first, at scale 1, so that the view's plot size ends at the large
    // scale that Draw needs. For "anti-alias x4" the view is set to 1, then to 4.
    if (antiAlias) {
        view.SetPlotSize(-1, -1, 1.0f);
        view.InitBitmap(small);
        if (small.isNull())
            return false;
    }
    view.SetPlotSize(-1, -1, float(scale));
    view.InitBitmap(bitmap);
    return !bitmap.isNull();
}

} // namespace

ViewSnapshot::ViewSnapshot(CMdiView* view, QComboBox* formatBox)
    : m_view(view)
    , m_formatBox(formatBox)
    , m_kind(view ? view->m_kind : 0)
{
}

ViewSnapshot::~ViewSnapshot() = default;

void ViewSnapshot::FillFormats()
{
    if (!m_formatBox)
        return;
    m_formatBox->clear();
    if (isPlot(m_kind))
        for (const Format& f : kPlotFormats)
            m_formatBox->addItem(QString::fromLatin1(f.text));
    else if (isImage(m_kind))
        m_formatBox->addItem(QString::fromLatin1(kImageFormat));
    // Other kinds add no entry; the box then stays empty and InitBitmap fails.
    if (m_formatBox->count() > 0)
        m_formatBox->setCurrentIndex(0);
}

// The images are built in locals and kept only on success. Since the old ones are dropped first, a
// failure leaves no image, and Draw and GetBitmap then have nothing to work on.
bool ViewSnapshot::InitBitmap()
{
    return qv::Guarded("ViewSnapshot::InitBitmap", false, [&] {
        m_bitmap.reset();
        m_small.reset();
        m_antiAlias = false;
        if (!m_view || !m_formatBox)
            return false;
        const int index = m_formatBox->currentIndex();
        auto bitmap = std::make_unique<QImage>();
        auto small = std::make_unique<QImage>();
        bool made = false;
        if (isPlot(m_kind)) {
            // An empty box gives index -1, which must not reach the table.
            if (index < 0 || index >= int(kPlotFormats.size()))
                return false;
            const Format& f = kPlotFormats[std::size_t(index)];
            if (auto* v1 = dynamic_cast<CView1d*>(m_view))
                made = initPlot(*v1, f.scale, f.antiAlias, *bitmap, *small);
            else if (auto* vxy = dynamic_cast<CViewXy*>(m_view))
                made = initPlot(*vxy, f.scale, f.antiAlias, *bitmap, *small);
            // Set only when the images were made, because GetBitmap picks its image by this flag.
            m_antiAlias = made && f.antiAlias;
        } else if (isImage(m_kind)) {
            if (index != 0)
                return false;
            if (auto* v2 = dynamic_cast<CView2d*>(m_view))
                made = v2->InitBitmap(*bitmap);
            else if (auto* rgb = dynamic_cast<CViewRgb*>(m_view))
                made = rgb->InitBitmap(*bitmap);
        }
        if (!made)
            return false;
        m_bitmap = std::move(bitmap);
        if (m_antiAlias)
            m_small = std::move(small);
        return true;
    });
}

void ViewSnapshot::Draw()
{
    qv::Guarded("ViewSnapshot::Draw", [&] {
        if (!m_view || !m_bitmap)
            return;
        auto* base = dynamic_cast<CViewBase*>(m_view);
        // Marks the view's kept picture as outdated, so that its next own paint starts from the
        // data.
        if (base)
            base->m_redraw = 1;
        if (auto* v1 = dynamic_cast<CView1d*>(m_view))
            v1->DrawBitmap(*m_bitmap);
        else if (auto* vxy = dynamic_cast<CViewXy*>(m_view))
            vxy->DrawBitmap(*m_bitmap);
        else if (auto* v2 = dynamic_cast<CView2d*>(m_view))
            v2->DrawBitmap(*m_bitmap);
        else if (auto* rgb = dynamic_cast<CViewRgb*>(m_view))
            rgb->DrawBitmap(*m_bitmap);
        // Must follow the drawing, as the small image is computed from the large one's pixels.
        if (m_antiAlias && m_small)
            AliasBitmap(*m_small, *m_bitmap);
        // The view paints itself at its own size again.
        if (base)
            base->update();
    });
}

// The snapshot keeps ownership; the pointer ends with the next InitBitmap. It is null before a
// successful one, and the content is there only after Draw.
const QImage* ViewSnapshot::GetBitmap() const
{
    if (m_antiAlias)
        return m_small.get();
    return m_bitmap.get();
}

// Describes the result image, so a smoothed plot reports the small size. The caller owns the
// header, which is null when there is no image.
std::unique_ptr<BitmapInfoHeader> ViewSnapshot::GetBitmapInfo() const
{
    const QImage* b = GetBitmap();
    if (!b || b->isNull())
        return nullptr;
    return NewBitmapInfo24(b->width(), b->height());
}
