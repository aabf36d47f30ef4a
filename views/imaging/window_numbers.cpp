/*
 * Reads bounded integers out of widget text and keeps a window inside its parent's area. The
 * readers fetch the text and pass it to the qv parsers, which share one scanner and differ in how
 * they treat sign and range. Window fitting likewise reduces widget state to plain rectangles,
 * does the arithmetic on those and writes the geometry back.
 */
#include "views/imaging/window_numbers.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

constexpr int kMaxWindowText = 127;

// Sign and magnitude of the leading number, the magnitude saturated just past the int range;
// false when the text does not start with one.
bool leadingNumber(std::string_view t, bool& negative, long long& magnitude)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')))
        ++i;
    negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i >= t.size() || t[i] < '0' || t[i] > '9')
        return false;
    magnitude = 0;
    // The cap of 2^40 keeps the next product near 1.1e13, so no number of digits can overflow the
    // long long.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        magnitude = std::min<long long>(magnitude * 10 + (t[i] - '0'), 1LL << 40);
    return true;
}

std::string textOf(const QWidget* window)
{
    if (!window)
        return std::string();
    const QVariant v = window->property("text");
    const QString text
        = v.isValid() && v.canConvert<QString>() ? v.toString() : window->windowTitle();
    return text.left(kMaxWindowText).toStdString();
}

} // namespace

int qv::ParseLeadingInt(std::string_view text)
{
    bool negative = false;
    long long m = 0;
    if (!leadingNumber(text, negative, m))
        return 0;
    const long long v = negative ? -m : m;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::uint16_t qv::ParseLeadingUShort(std::string_view text)
{
    bool negative = false;
    long long m = 0;
    // A negative number gives 0 rather than wrapping: "-5" reads as 0, "70000" as 65535.
    if (!leadingNumber(text, negative, m) || negative)
        return 0;
    return static_cast<std::uint16_t>(std::min<long long>(m, 65535));
}

QRect qv::FitRectToClient(const QRect& rect, const QSize& client)
{
    const int w = std::min(rect.width(), client.width());
    const int h = std::min(rect.height(), client.height());
    // w is at most the client width, so the upper limit is never below 0, which std::clamp needs.
    // With a client width of 100, left 80 and width 50 give left 50.
    const int left = std::clamp(rect.left(), 0, client.width() - w);
    const int top = std::clamp(rect.top(), 0, client.height() - h);
    return QRect(left, top, w, h);
}

int GetWindowInt(const QWidget* window)
{
    return qv::ParseLeadingInt(textOf(window));
}

std::uint16_t GetWindowUShort(const QWidget* window)
{
    return qv::ParseLeadingUShort(textOf(window));
}

void FitWindowToParent(QWidget* window)
{
    if (!window || window->isMaximized() || window->isMinimized())
        return;
    QWidget* parent = window->parentWidget();
    if (!parent)
        return;
    const QSize client = parent->rect().size();
    if (client.isEmpty())
        return;
    // A top-level window owned by the parent is placed relative to the parent's client area.
    const QPoint origin = window->isWindow() ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    // Fitting works in parent coordinates: with the parent's origin at x 300, a top-level window
    // at x 280 becomes -20, is clamped to 0 and goes back to 300.
    const QRect fitted = qv::FitRectToClient(window->geometry().translated(-origin), client);
    window->setGeometry(fitted.translated(origin));
}
