#include "tools/processing/form_parts.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "shell/controls/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace qv::proc {

QLabel* PlaceLabel(QWidget* form, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(text, form);
    l->setGeometry(x, y, w, 20);
    return l;
}

QLineEdit* PlaceEdit(QWidget* form, int x, int y, int w)
{
    auto* e = new QLineEdit(form);
    e->setGeometry(x, y, w, 22);
    return e;
}

QCheckBox* PlaceCheck(QWidget* form, const char* text, int x, int y, int w)
{
    auto* c = new QCheckBox(text, form);
    c->setGeometry(x, y, w, 20);
    return c;
}

CButtonMenu* PlaceMenuButton(QWidget* form, int x, int y)
{
    auto* b = new CButtonMenu(form);
    b->setGeometry(x, y, 18, 18);
    return b;
}

CIqmpTool* PlaceChannelBar(QWidget* form, int x, int y, int channel)
{
    auto* bar = new CIqmpTool(form);
    bar->Create(form, channel);
    bar->setGeometry(x, y, 100, 26);
    return bar;
}

std::string Declaration(const COstData* a)
{
    std::string text;
    if (a)
        a->GetDeclaration(text);
    return text;
}

void FillArrayMenu(CButtonMenu* button, int firstId)
{
    button->ResetMenu();
    CDataSpace& space = qv::globalDataSpace();
    int id = firstId;
    for (int i = 0; i < space.GetCount(); ++i)
        if (COstData* a = space.GetData(i); a && IsUserDataName(a->GetName()))
            button->AppendMenu(id++, QString::fromUtf8(a->GetName()));
    if (id > firstId)
        button->ShowMenu();
}

void ReadFloat(const QLineEdit* e, float& value)
{
    bool ok = false;
    const float v = e->text().trimmed().toFloat(&ok);
    if (ok)
        value = v;
}

} // namespace qv::proc
