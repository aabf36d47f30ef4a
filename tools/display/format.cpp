/*
 * Sets the number format of the selected arrays from an edit box or a short menu. OnDraw shows the
 * current array's format, and a change of the text runs OnFormatChanged, which writes it to the
 * selected arrays and redraws their views. A menu choice only sets the text, so both ways of entry
 * share that one path.
 */
#include "tools/display/format.h"

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/model/tool_slots.h"
#include "tools/display/form_fit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The position in this table gives the menu id: entry i is sent as 1024 + i, so a change of length
// must also reach the loop that fills the menu and the range test in OnMenu.
constexpr const char* kFormatMenu[4] = { "default", "long_default", "%f", "%e" };

} // namespace

CFormat::CFormat()
    : CMfiTool(0x1ff, "format", "CFormat")
{
}

CMfiForm* CFormat::CreateForm()
{
    return new CFormFormat(this);
}

CFormat& formatTool()
{
    static CFormat tool;
    return tool;
}

CFormFormat::CFormFormat(CFormat* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* g = new QGridLayout(this);
    nameLabel = new QLabel("name", this);
    g->addWidget(nameLabel, 0, 0, 1, 3);
    formatEdit = new QLineEdit(this);
    formatEdit->setAlignment(Qt::AlignCenter);
    g->addWidget(formatEdit, 1, 0, 1, 2);
    menu = new CButtonMenu(this);
    g->addWidget(menu, 1, 2);
    auto* close = new QPushButton("close", this);
    g->addWidget(close, 2, 2);
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });
    connect(formatEdit, &QLineEdit::textChanged, this, [this] { OnFormatChanged(); });
    connect(menu, &QPushButton::clicked, this, [this] {
        // The menu is emptied and filled again at each click; without the reset the four entries
        // would be appended once more.
        menu->ResetMenu();
        for (int i = 0; i < 4; ++i)
            menu->AppendMenu(1024 + i, kFormatMenu[i]);
        menu->ShowMenu();
    });
    connect(menu, &CButtonMenu::commandSent, this, [this](int id) { OnMenu(id); });
}

void CFormFormat::OnDraw()
{
    // textChanged also fires for setText. The flag keeps a mere refresh from writing the current
    // array's format into the other selected arrays.
    drawing_ = true;
    std::string text;
    tool->DescribeData(text);
    nameLabel->setText(QString::fromStdString(text));
    COstData* data = tool->FindCurrentData();
    if (data)
        formatEdit->setText(QString::fromStdString(data->GetNumberFormat()));
    for (QWidget* w : std::initializer_list<QWidget*> { formatEdit, nameLabel, menu })
        w->setEnabled(data != nullptr);
    drawing_ = false;
    // A longer description is shown whole.
    qv::display::RefitForm(*this);
}

void CFormFormat::OnFormatChanged()
{
    if (drawing_)
        return;
    const std::string format = formatEdit->text().toStdString();
    const int n = tool->GetDataCount();
    for (int i = 0; i < n; ++i) {
        COstData* a = tool->GetData(i);
        if (!a)
            continue;
        a->SetNumberFormat(format);
        if (CMdiView* view = qv::globalWindowSpace().FindView(a, 0x100000))
            view->Redraw(false, false);
    }
}

void CFormFormat::OnMenu(int id)
{
    // Ids outside the table are dropped before they become an index; 1026, for example, gives
    // entry 2, "%f".
    if (id < 1024 || id > 1027)
        return;
    // Setting the text runs the same path as typing.
    formatEdit->setText(kFormatMenu[id - 1024]);
}

namespace qv {

void RegisterFormatTool(COstrelApp& app)
{
    CFormat& tool = formatTool();
    FillToolSlot("CFormat", &tool);
    app.templates.provide("CFormat", [] { return formatTool().NewTemplate(); });
}

} // namespace qv
