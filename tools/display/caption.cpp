/*
 * Shows the caption of the current data window and carries an edit of it into the window's title.
 * OnDraw looks up the window and fills the controls; typing runs OnChangeCaption, which stores the
 * caption in the document and builds the title by window kind. For x-y and RGB windows it also
 * renames the window and, with the option on, its arrays through RenameArray. The option lives in
 * the tool object behind captionTool, not in the form, so a new form starts with the last choice.
 */
#include "tools/display/caption.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/model/tool_slots.h"
#include "tools/display/model/caption_model.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

using namespace qv::display;

CCaption::CCaption()
    : CMfiTool(0xf0000, "caption", "CCaption")
{
}

CMfiForm* CCaption::CreateForm()
{
    return new CFormCaption(this);
}

CCaption& captionTool()
{
    static CCaption tool;
    return tool;
}

CFormCaption::CFormCaption(CCaption* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("caption", this), 0, 0);
    captionEdit = new QLineEdit(this);
    g->addWidget(captionEdit, 0, 1);
    nameLabel = new QLabel(this);
    g->addWidget(nameLabel, 1, 0, 1, 2);
    rename = new QCheckBox("rename data", this);
    rename->setChecked(owner->renameData != 0);
    g->addWidget(rename, 2, 0, 1, 2);
    // textEdited reports typing only, so the setText call in OnDraw does not come back here as a
    // change of caption.
    connect(captionEdit, &QLineEdit::textEdited, this, [this] { OnChangeCaption(); });
    connect(rename, &QCheckBox::toggled, this,
        [this](bool on) { captionTool().renameData = on ? 1 : 0; });
}

void CFormCaption::OnDraw()
{
    qv::Guarded("CFormCaption::OnDraw", [&] {
        drawing_ = true;
        WindowItem* w = tool->FindCurrentWindow();
        auto* view = w ? dynamic_cast<CViewBase*>(w->view) : nullptr;
        if (view) {
            if (CMdiDoc* doc = view->Document())
                captionEdit->setText(QString::fromStdString(doc->m_suffix));
            nameLabel->setText(QString::fromStdString(view->DescribeWindow()));
            rename->setVisible((w->kind & 0xc0000) != 0);
        } else {
            nameLabel->clear();
            rename->setVisible(false);
        }
        captionEdit->setEnabled(w != nullptr);
        rename->setChecked(captionTool().renameData != 0);
        drawing_ = false;
    });
}

void CFormCaption::RenameArray(COstData* array, const char* suffix)
{
    if (!array)
        return;
    const std::string name = CutAtCharacter(captionEdit->text().toStdString() + suffix);
    char field[qv::kNameBytes] = {};
    // UniqueName writes its result into the fixed buffer, and the array takes the name from there,
    // so the final name can differ from the text asked for.
    qv::globalDataSpace().UniqueName(field, name.c_str());
    array->SetName(field);
}

void CFormCaption::OnChangeCaption()
{
    if (drawing_)
        return;
    qv::Guarded("CFormCaption::OnChangeCaption", [&] {
        WindowItem* w = tool->FindCurrentWindow();
        auto* view = w ? dynamic_cast<CViewBase*>(w->view) : nullptr;
        CMdiDoc* doc = view ? view->Document() : nullptr;
        if (!doc) {
            update();
            return;
        }
        const std::string caption = CutAtCharacter(captionEdit->text().toStdString());
        doc->m_suffix = caption;
        std::string title;
        // The kind decides the title: 1-D and 2-D windows combine the name of their data with the
        // caption, with an empty name when there is no data, while x-y and RGB windows use the
        // caption alone.
        if (w->kind & (CMdiView::kKind1d | CMdiView::kKind2d)) {
            title = CaptionTitle(view->GetData() ? view->GetData()->GetName() : "", caption);
        } else if (w->kind & (CMdiView::kKindXy | CMdiView::kKindRgb)) {
            title = caption;
            // The window's name has a fixed size, so a longer caption is cut to fit with its
            // terminator. The window list is sorted again afterwards because a name in it has
            // changed.
            std::snprintf(w->name, sizeof w->name, "%s", caption.c_str());
            qv::globalWindowSpace().SortList();
            if (captionTool().renameData) {
                const bool rgb = (w->kind & CMdiView::kKindRgb) != 0;
                static const char* const kXy[2] = { ".x", ".y" };
                static const char* const kRgb[3] = { ".r", ".g", ".b" };
                // An x-y window has two arrays and an RGB window three. With the caption "run1"
                // the names asked for are run1.x and run1.y, or run1.r, run1.g and run1.b.
                for (int s = 0; s < (rgb ? 3 : 2); ++s)
                    RenameArray(view->m_data[s], rgb ? kRgb[s] : kXy[s]);
                // Sorting waits until the last array has its new name; the views are then updated
                // once for the whole change.
                qv::globalDataSpace().SortList();
                if (CMainFrame* frame = CMainFrame::Instance())
                    frame->UpdateViews();
            }
        }
        doc->m_title = title;
        if (doc->m_frame)
            doc->m_frame->setWindowTitle(QString::fromStdString(title));
        update();
    });
}

namespace qv {

void RegisterCaptionTool(COstrelApp& app)
{
    CCaption& tool = captionTool();
    FillToolSlot("CCaption", &tool);
    app.templates.provide("CCaption", [] { return captionTool().NewTemplate(); });
}

} // namespace qv
