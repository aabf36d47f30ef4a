/*
 * Builds a toolbar holding a statement edit and two buttons, and passes the typed statement to the
 * evaluator. The toolbar and its form are kept in two function-local guarded pointers, which the
 * static methods consult, so one bar exists at a time and both read as null once Qt destroys the
 * widgets. The edit holds what the user sees and text is the working copy: handlers pull the edit
 * into text, work on it, then push it back.
 */
#include "tools/processing/equation/bar_equ.h"

#include "core/diagnostics.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "tools/processing/equation/dialog_func.h"
#include "tools/processing/ft/form_ft.h"
#include "tools/processing/model/equation_eval.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

namespace {

QPointer<QToolBar>& band()
{
    static QPointer<QToolBar> bar;
    return bar;
}

QPointer<CBarEqu>& barObject()
{
    static QPointer<CBarEqu> bar;
    return bar;
}

} // namespace

CBarEqu::CBarEqu(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("equation_bar_form");
    functionsButton = new QPushButton("functions...", this);
    functionsButton->setObjectName("equation_functions");
    functionsButton->resize(75, 22);
    evaluateButton = new QPushButton("evaluate", this);
    evaluateButton->setObjectName("equation_evaluate");
    evaluateButton->resize(55, 22);
    edit = new CEditData(this);
    edit->setObjectName("equation_edit");
    edit->m_replace = 0;
    edit->SetKindMask(0x11FF);
    edit->resize(110, 22);
    edit->installEventFilter(this);
    connect(functionsButton, &QPushButton::clicked, this, [this] { OnEquFunctions(); });
    connect(evaluateButton, &QPushButton::clicked, this, [this] { OnEquEval(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] { OnOK(); });
    // 280 is the resize layout at its narrowest with the edit at 110: 10 + 75 + 10 + 55 + 10 + 110
    // + 10.
    setMinimumSize(280, 28);
}

bool CBarEqu::InitBar(CMainFrame& frame)
{
    return qv::Guarded("CBarEqu::InitBar", false, [&] {
        if (band())
            return true;
        frame.addToolBarBreak();
        auto* bar = new QToolBar("equation bar", &frame);
        bar->setObjectName("equation_bar");
        bar->setMovable(false);
        bar->setFloatable(false);
        auto* form = new CBarEqu(bar);
        form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->addWidget(form);
        frame.addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
        // Stored last, so a call cut short earlier leaves band() null and the next one builds
        // again.
        band() = bar;
        barObject() = form;
        return true;
    });
}

CBarEqu* CBarEqu::Instance()
{
    return barObject().data();
}

bool CBarEqu::IsShown()
{
    // isHidden() reflects the bar's own state; isVisible() would also be false while the main
    // frame itself is hidden.
    return band() && !band()->isHidden();
}

void CBarEqu::Toggle(CMainFrame& frame)
{
    if (!band())
        InitBar(frame);
    else
        band()->setVisible(band()->isHidden());
}

void CBarEqu::fromControls()
{
    text = edit->text().toStdString();
}

void CBarEqu::toControls()
{
    edit->setText(QString::fromStdString(text));
}

void CBarEqu::OnEquEval()
{
    // The edit is read first, so text left over from a cancelled picker is never evaluated. An
    // exception skips the write-back and the typed statement stays.
    qv::Guarded("CBarEqu::OnEquEval", [&] {
        fromControls();
        qv::proc::EvaluateStatement(text);
        toControls();
    });
}

void CBarEqu::OnOK()
{
    SetLastLocation("CBarEqu::OnOK");
    OnEquEval();
}

void CBarEqu::OnEquFunctions()
{
    qv::Guarded("CBarEqu::OnEquFunctions", [&] {
        // The picker works on text directly and can call back to refresh it from the edit; unless
        // accepted, the edit keeps its content.
        CDialogFunc dialog(this, &text, [this] { fromControls(); });
        if (dialog.Run() == QDialog::Accepted)
            toControls();
    });
}

bool CBarEqu::eventFilter(QObject* watched, QEvent* event)
{
    // F1 opens the help page; the key then goes its usual way.
    if (watched == edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
        ShowFrameworkHelp();
    return QWidget::eventFilter(watched, event);
}

void CBarEqu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons keep their sizes; the edit fills the rest with a 10-pixel margin, every
    // control centred vertically.
    const int cy = height();
    const int fw = functionsButton->width();
    const int ew = evaluateButton->width();
    functionsButton->move(10, (cy - functionsButton->height()) / 2);
    evaluateButton->move(fw + 20, (cy - evaluateButton->height()) / 2);
    // At width 400 with buttons of 75 and 55, the edit starts at 160 and is 230 wide, ending at
    // 390. Below width 190 the floor of 20 applies, keeping the width positive.
    edit->setGeometry(fw + ew + 30, (cy - edit->height()) / 2, std::max(20, width() - fw - ew - 40),
        edit->height());
}
