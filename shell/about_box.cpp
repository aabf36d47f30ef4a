/*
 * Draws the about box's animation in memory and shows it in a modal dialog with the notice, update
 * and citation texts. The constructor renders the whole cycle once into frames_, so each timer
 * tick merely swaps a ready pixmap. OnTimer moves current_ round the cycle, and the picture label
 * shows the frame it names. The notice is built with "\r\n" line ends for the history and
 * converted before the label gets it.
 */
#include "shell/about_box.h"

#include "shell/x11_colormap.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <numbers>

namespace qv {

QImage aboutFrame(int i)
{
    const int w = kAboutFrameWidth;
    const int h = kAboutFrameHeight;
    QImage img(w, h, QImage::Format_RGB32);
    // One full turn is spread over the cycle: frame 8 has phase pi/2, and frame 32 would equal
    // frame 0, so the animation repeats without a jump.
    const double phase = 2.0 * std::numbers::pi * (i % kAboutFrameCount) / kAboutFrameCount;
    // Background: a dark blue gradient; the "tissue" a disc on the right in which a
    // circular shear wave travels outwards from a driver at its left edge, damped with
    // distance; the wave field is shown in a blue-white-red colour scale.
    const double cx = w * 0.78;
    const double cy = h * 0.5;
    const double radius = h * 0.44;
    const double driverX = cx - radius;
    // The wave number for a wavelength of 22 pixels.
    const double k = 2.0 * std::numbers::pi / 22.0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            // Positive inside the disc; comparing squares spares a square root for each pixel.
            const double inside = radius * radius - (dx * dx + dy * dy);
            if (inside <= 0.0) {
                // The blue value runs from 40 in the top row to 99 in the bottom one (60 * 129 /
                // 130 gives 59).
                const int b = 40 + (60 * y) / h;
                line[x] = qRgb(10, 18 + b / 3, b);
                continue;
            }
            const double r = std::hypot(x - driverX, dy);
            // As the phase grows, a crest (k * r - phase constant) moves to larger r, away from
            // the driver. At the far edge r is 2 * radius, where the damping leaves exp(-2 / 2.2),
            // about 0.4 of the amplitude.
            const double v = std::sin(k * r - phase) * std::exp(-r / (2.2 * radius));
            // |v| is at most 1, so m stays within 0 to 255 and the colour parts below cannot leave
            // their range. Zero gives white, positive values go to red and negative ones to blue.
            const int m = static_cast<int>(255.0 * std::fabs(v));
            line[x] = v >= 0 ? qRgb(255, 255 - m, 255 - m) : qRgb(255 - m, 255 - m, 255);
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(230, 230, 230), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, cy), radius, radius);
    // The driver: a small bar that moves with the wave.
    const double shift = 4.0 * std::sin(phase);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(driverX - 6, cy - 18 + shift, 6, 36));

    // Font sizes are set in pixels because the picture and the text boxes have fixed pixel sizes;
    // point sizes would vary with the screen's resolution.
    QFont title;
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(245, 245, 250));
    p.drawText(QRectF(24, 8, w * 0.6, 74), Qt::AlignLeft | Qt::AlignVCenter, "Quilvar");
    QFont sub;
    sub.setPixelSize(17);
    p.setFont(sub);
    p.setPen(QColor(190, 205, 235));
    p.drawText(QRectF(26, 80, w * 0.6, 40), Qt::AlignLeft | Qt::AlignVCenter,
        "a workbench for magnetic resonance elastography");
    return img;
}

std::string makerNotice(int currentYear)
{
    // The compiler joins the neighbouring literals, so QV_VERSION must itself be a string literal.
    return "Quilvar " QV_VERSION "\r\nCopyright (C) 2025-" + std::to_string(currentYear)
        + " the Quilvar developers\r\n";
}

int currentUtcYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900: 125 stands for 2025.
    return utc.tm_year + 1900;
}

} // namespace qv

namespace {
QString noticeText()
{
    // Trimming also drops the last line end, which would otherwise leave an empty line in the
    // label.
    return QString::fromStdString(qv::makerNotice(qv::currentUtcYear()))
        .replace("\r\n", "\n")
        .trimmed();
}
} // namespace

CAboutQuilvar::CAboutQuilvar(QWidget* parent)
    : QDialog(parent)
    , picture_(new QLabel(this))
    , timer_(new QTimer(this))
{
    setObjectName("about_box");
    setWindowTitle("");
    setModal(true);
    picture_->setObjectName("about_picture");
    picture_->setFixedSize(qv::kAboutFrameWidth, qv::kAboutFrameHeight);

    // Load the frames, show frame 0 and start the animation.
    count_ = qv::kAboutFrameCount;
    // count_ must match the number of frames stored, since OnTimer uses it as the bound for its
    // index.
    frames_.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i)
        frames_.push_back(QPixmap::fromImage(qv::aboutFrame(i)));
    current_ = 0;
    picture_->setPixmap(frames_[0]);
    connect(timer_, &QTimer::timeout, this, &CAboutQuilvar::OnTimer);
    timer_->start(qv::kAboutFramePeriodMs);

    auto* updates
        = new QLabel("Updates, sources and release notes come with the Quilvar repository "
                     "(see its README).\nThanks to everyone who gave code, test data and reviews.",
            this);
    updates->setObjectName("about_updates");
    auto* cite = new QLabel("If Quilvar helps your work, please cite it as:\n"
                            "The Quilvar developers, Quilvar: a workbench for magnetic "
                            "resonance elastography, version " QV_VERSION ".",
        this);
    cite->setObjectName("about_citation");
    auto* notice = new QLabel(noticeText(), this);
    notice->setObjectName("about_notice");
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignRight | Qt::AlignTop);
    for (QLabel* l : { updates, cite })
        l->setWordWrap(true);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("about_ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 6);
    // The picture spans both columns; below it the texts share the width 3 to 1.
    grid->addWidget(picture_, 0, 0, 1, 2);
    grid->addWidget(updates, 1, 0);
    grid->addWidget(notice, 1, 1, 1, 1);
    grid->addWidget(cite, 2, 0);
    grid->addWidget(ok, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    ok->setFocus();
    // As wide as the picture; the texts wrap below it.
    setFixedWidth(
        qv::kAboutFrameWidth + grid->contentsMargins().left() + grid->contentsMargins().right());
}

CAboutQuilvar::~CAboutQuilvar()
{
    // The timer is a child object, deleted by the base class after frames_ is gone, so it is
    // stopped while the members still exist.
    timer_->stop();
}

bool CAboutQuilvar::TimerRunning() const
{
    return timer_->isActive();
}

void CAboutQuilvar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    qv::giveOwnColormap(*this);
}

void CAboutQuilvar::OnTimer()
{
    // A count of zero would make the remainder below divide by zero.
    if (count_ <= 0)
        return;
    current_ = (current_ + 1) % count_;
    picture_->setPixmap(frames_[static_cast<size_t>(current_)]);
}
