/*
 * Joins a page's controls to its page model in both directions. The constructor hands the model
 * two callbacks, one that reads the controls and one that shows the members; showing runs with
 * loading_ set, so the handlers made by makeCheck and makeEdit stay silent and a value just shown
 * is not reported back as an edit. Derived pages supply ShowValues and Exchange, and both
 * ReadValues and UseValues run through that one Exchange.
 */
#include "inversion/pages/page_mu.h"

#include "inversion/pages/form_mu.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageMu::CPageMu(CFormMu& form, qv::MuPage& page, QWidget* parent)
    : QWidget(parent)
    , form_(form)
    , page_(page)
{
    page_.readControls = [this] {
        if (!loading_)
            ReadValues();
    };
    page_.writeControls = [this] { quietly([this] { ShowValues(); }); };
}

void CPageMu::installHelpKey()
{
    // Reaches only the children that exist at this moment, so it must run after the derived
    // constructor has made its controls; a control added later would miss F1.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void CPageMu::Detach()
{
    hide();
    removeEventFilter(this);
    for (QObject* o : findChildren<QObject*>()) {
        o->removeEventFilter(this);
        // Blocked signals keep the controls' handlers, which reach the page model through this
        // page, from running while the widgets still exist.
        o->blockSignals(true);
    }
    blockSignals(true);
    detached_ = true;
}

bool CPageMu::eventFilter(QObject* watched, QEvent* event)
{
    // Tested first, since page_ may refer to a model that is gone once Detach has run.
    if (detached_)
        return QWidget::eventFilter(watched, event);
    // F1 anywhere on the page opens the page's help, before the control sees the key. The
    // main window's own F1 is a shortcut, asked first: the page claims the key over it, so
    // the key comes here as a key press.
    if (form_.HelpKey(event, &page_))
        return true;
    return QWidget::eventFilter(watched, event);
}

CPageMu::~CPageMu() = default;

QPushButton* CPageMu::makeContinue(int id)
{
    continue_ = new QPushButton("continue>>", this);
    continue_->setObjectName(QString::number(id));
    connect(continue_, &QPushButton::clicked, this, [this] {
        if (UseValues())
            form_.Model().OnNextPage();
    });
    return continue_;
}

QCheckBox* CPageMu::makeCheck(int id, const char* text, std::function<void()> changed)
{
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::number(id));
    connect(c, &QCheckBox::toggled, this, [this, changed] {
        if (!loading_ && changed)
            changed();
    });
    return c;
}

QLineEdit* CPageMu::makeEdit(int id, std::function<void()> changed, int width)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setFixedWidth(width);
    connect(e, &QLineEdit::textChanged, this, [this, changed] {
        if (!loading_ && changed)
            changed();
    });
    return e;
}

QPushButton* CPageMu::makeButton(int id, const char* text, std::function<void()> clicked)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    connect(b, &QPushButton::clicked, this, [clicked] { clicked(); });
    return b;
}

QLabel* CPageMu::makeLabel(int id, const char* text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::number(id));
    return l;
}

void CPageMu::ReadValues()
{
    qv::FormExchange x(this, true);
    Exchange(x);
}

bool CPageMu::UseValues()
{
    qv::FormExchange x(window(), false);
    Exchange(x);
    form_.ExchangeShared(x);
    return x.Ok();
}

void ShowText(QLineEdit* e, const std::string& text)
{
    // setText would move the cursor to the end and drop the undo history, which disturbs a user
    // typing in the edit.
    if (e->text().toStdString() != text)
        e->setText(QString::fromStdString(text));
}
