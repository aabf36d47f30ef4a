#pragma once
// What a user sees wrong in a window's controls, found without looking: two visible controls
// on top of each other, a control reaching out of its parent, a text wider than its control,
// a toolbar button pushed into the bar's overflow menu.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <string>
#include <vector>

namespace qv::test {

// A control the user reads or works; the parts of composite widgets (a combo's edit, a
// scroll area's bars, a tab bar's arrows, a toolbar's buttons) are their owner's business.
inline bool IsControl(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QTabBar*>(p)
            || qobject_cast<const QToolBar*>(p))
            return false;
    // A picture the form draws itself (the lines tool's preview) counts as a control too.
    return w->inherits("CStaticBitmap") || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLabel*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QToolBar*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QProgressBar*>(w);
}

inline std::string Describe(const QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    QString shown;
    if (auto* l = qobject_cast<const QLabel*>(w))
        shown = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        shown = b->text();
    if (!w->objectName().isEmpty())
        text += QLatin1Char(' ') + w->objectName();
    if (!shown.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(shown.left(30));
    const QRect g = w->geometry();
    text += QStringLiteral(" at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    return text.toStdString();
}

// Whether a control's text does not fit it.
inline bool TextCut(const QWidget* w)
{
    const int lineHeight = w->fontMetrics().height();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText)
            return false;
        return l->width() + 1 < l->sizeHint().width() || l->height() + 2 < lineHeight;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const auto* b = static_cast<const QAbstractButton*>(w);
        return !b->text().isEmpty() && (b->width() + 1 < b->sizeHint().width() || b->height() + 2 < lineHeight);
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QString text = b->text();
        text.remove('&');
        if (text.isEmpty())
            return false;
        return b->width() < b->fontMetrics().horizontalAdvance(text) + 4 || b->height() + 4 < lineHeight;
    }
    return false;
}

// The faults of every visible control under root, each described once.
inline std::vector<std::string> LayoutFaults(const QWidget* root)
{
    std::vector<std::string> faults;
    std::vector<const QWidget*> parents { root };
    for (std::size_t n = 0; n < parents.size(); ++n) {
        const QWidget* parent = parents[n];
        std::vector<const QWidget*> controls;
        for (const QObject* o : parent->children()) {
            auto* w = qobject_cast<const QWidget*>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(root))
                continue;
            parents.push_back(w);
            if (!IsControl(w))
                continue;
            controls.push_back(w);
            if (!parent->rect().contains(w->geometry()))
                faults.push_back(Describe(w) + " reaches out of " + Describe(parent));
            if (TextCut(w))
                faults.push_back(Describe(w) + " cuts its text");
            if (auto* bar = qobject_cast<const QToolBar*>(w))
                for (QAction* a : bar->actions())
                    if (a->isVisible() && !a->isSeparator())
                        if (QWidget* b = bar->widgetForAction(a); !b || !b->isVisibleTo(root))
                            faults.push_back(Describe(w) + " hides \"" + a->text().toStdString() + "\" in its overflow");
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (controls[i]->geometry().intersects(controls[j]->geometry()))
                    faults.push_back(Describe(controls[i]) + " overlaps " + Describe(controls[j]));
    }
    return faults;
}

} // namespace qv::test
