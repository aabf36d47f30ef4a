/*
 * Shows the six sample spacings of the current array and passes typed ones on. OnDraw fills the
 * boxes from the current array alone, while OnChangeSpacing hands the texts of all six to each
 * selected array. Editing one box therefore also gives the other arrays the remaining five as
 * shown.
 */
#include "tools/display/units.h"

#include "core/ost_data.h"
#include "shell/app.h"
#include "shell/model/tool_slots.h"
#include "tools/display/form_fit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qv::display;

CUnits::CUnits()
    : CMfiTool(0x1ff, "units", "CUnits")
{
}

CMfiForm* CUnits::CreateForm()
{
    return new CFormUnits(this);
}

CUnits& unitsTool()
{
    static CUnits tool;
    return tool;
}

CFormUnits::CFormUnits(CUnits* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* grid = new QGridLayout(this);
    nameLabel = new QLabel(this);
    grid->addWidget(nameLabel, 0, 0, 1, 2);
    static const char* const labels[kSpacingCount] = { "x", "y", "z", "t", "u", "v" };
    for (int i = 0; i < kSpacingCount; ++i) {
        auto* label = new QLabel(labels[i], this);
        auto* edit = new QLineEdit(this);
        edits[static_cast<std::size_t>(i)] = edit;
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(edit, i + 1, 1);
        // The u and v boxes stay in edits although hidden, so the loops treat all six alike and
        // the current array's u and v go along with each edit.
        if (i >= 4) {
            label->hide();
            edit->hide();
        }
        connect(edit, &QLineEdit::textEdited, this, [this] { OnChangeSpacing(); });
    }
}

void CFormUnits::OnDraw()
{
    // While this is set, OnChangeSpacing returns at once, so filling the boxes can't write
    // half-updated spacings into the arrays.
    drawing_ = true;
    COstData* data = tool->FindCurrentData();
    if (data) {
        for (int i = 0; i < kSpacingCount; ++i)
            edits[static_cast<std::size_t>(i)]->setText(
                QString::fromStdString(SpacingText(data->GetSpacingOf(i))));
        std::string text;
        tool->DescribeData(text);
        nameLabel->setText(QString::fromStdString(text));
    } else {
        nameLabel->clear();
    }
    // Without an array the boxes keep their last texts but can't be edited.
    for (QLineEdit* e : edits)
        e->setEnabled(data != nullptr);
    nameLabel->setEnabled(data != nullptr);
    // The description is shown whole: the window widens for a longer one.
    RefitForm(*this);
    drawing_ = false;
}

void CFormUnits::OnChangeSpacing()
{
    if (drawing_)
        return;
    std::array<std::string, kSpacingCount> texts;
    for (int i = 0; i < kSpacingCount; ++i)
        texts[static_cast<std::size_t>(i)] = edits[static_cast<std::size_t>(i)]->text().toStdString();
    const int n = tool->GetDataCount();
    for (int i = 0; i < n; ++i)
        if (COstData* a = tool->GetData(i))
            ApplySpacingTexts(*a, texts);
}

namespace qv {

void RegisterUnitsTool(COstrelApp& app)
{
    CUnits& tool = unitsTool();
    FillToolSlot("CUnits", &tool);
    app.templates.provide("CUnits", [] { return unitsTool().NewTemplate(); });
}

} // namespace qv
