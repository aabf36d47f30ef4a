#include "inversion/pages/page_mu.h"

#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_params.h"

#include <QEvent>
#include <QKeyEvent>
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
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool CPageMu::eventFilter(QObject* watched, QEvent* event)
{
    // F1 anywhere on the page opens the page's help, before the control sees the key.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        form_.ShowHelp(page_.HelpPage());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CPageMu::~CPageMu() = default;

QPushButton* CPageMu::makeContinue(int id)
{
    continue_ = new QPushButton("continue>>", this);
    continue_->setObjectName(QString::number(id));
    connect(continue_, &QPushButton::clicked, this, [this] {
        ReadValues();
        form_.Model().OnNextPage();
    });
    return continue_;
}

CPageMu* MakePageWidget(CFormMu& form, qv::MuPage& page)
{
    CPageMu* w = nullptr;
    switch (page.Kind()) {
    case qv::MuPageKind::Data:
        w = new CPageMuData(form, static_cast<qv::MuDataPage&>(page));
        break;
    case qv::MuPageKind::Params:
        w = new CPageMuParams(form, static_cast<qv::MuParamsPage&>(page));
        break;
    case qv::MuPageKind::Mask:
        w = new CPageMuMask(form, static_cast<qv::MuMaskPage&>(page));
        break;
    default:
        return nullptr;
    }
    w->installHelpKey();
    // The page shows what it loaded before it was made.
    page.writeControls();
    return w;
}
