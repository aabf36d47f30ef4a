/*
 * Builds a grid of array descriptions and turns it into arrays of the global data space when the
 * allocate button is pressed. OnInitialUpdate fills the type lists and clears the status line.
 * OnAllocOK gathers the rows, hands them to AllocateRows in one call and shows the text it
 * returns. The sizes last read stay in values_ between presses. CAlloc keeps track of the window
 * around the form and opens it on request.
 */
#include "shell/desk/alloc_form.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/element_type.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

CFormAlloc::CFormAlloc(QWidget* parent)
    : CMfiForm(nullptr, parent)
{
    setObjectName("allocate_form");
    auto* grid = new QGridLayout(this);
    const char* titles[] = { "name", "x res", "y res", "z res", "t res", "data type" };
    for (int c = 0; c < 6; ++c)
        grid->addWidget(new QLabel(titles[c], this), 0, c);
    // Row 0 of the grid holds the headings, so input row r sits in grid row r + 1 and the buttons
    // come in row kRows + 1, which is 6.
    for (int r = 0; r < kRows; ++r) {
        names_[r] = new QLineEdit(this);
        names_[r]->setObjectName(QString("name%1").arg(r));
        grid->addWidget(names_[r], r + 1, 0);
        for (int a = 0; a < 4; ++a) {
            // Matches the "1" shown in the edit. The array has no initial value of its own, and
            // OnAllocOK uses what is stored here when a size is refused.
            values_[r][a] = 1;
            sizes_[r][a] = new QLineEdit("1", this);
            sizes_[r][a]->setMaximumWidth(60);
            grid->addWidget(sizes_[r][a], r + 1, a + 1);
        }
        types_[r] = new QComboBox(this);
        grid->addWidget(types_[r], r + 1, 5);
    }
    allocate_ = new QPushButton("allocate", this);
    close_ = new QPushButton("close", this);
    grid->addWidget(allocate_, kRows + 1, 4);
    grid->addWidget(close_, kRows + 1, 5);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    grid->addWidget(status_, kRows + 2, 0, 1, 6);
    connect(allocate_, &QPushButton::clicked, this, [this] { OnAllocOK(); });
    connect(close_, &QPushButton::clicked, this, [this] { handle(20382); });
}

void CFormAlloc::OnInitialUpdate()
{
    qv::Guarded("CFormAlloc::OnInitialUpdate", [&] {
        for (QComboBox* combo : types_) {
            FillTypeCombo(*combo);
            combo->setCurrentIndex(4);
        }
        status_->clear();
        CMfiForm::OnInitialUpdate();
    });
}

QString CFormAlloc::StatusText() const
{
    return status_->text();
}

void CFormAlloc::OnAllocOK()
{
    qv::Guarded("CFormAlloc::OnAllocOK", [&] {
        // A size the exchange refuses stops it with its message; the command goes on with the
        // sizes read so far and the previous values of the rest.
        qv::FormExchange x(this);
        const char* labels[4] = { "x res", "y res", "z res", "t res" };
        qv::desk::AllocRow rows[kRows];
        for (int r = 0; r < kRows; ++r) {
            // Trimming turns a name of blanks into an empty one, so such a row counts as having no
            // name.
            rows[r].name = names_[r]->text().trimmed().toStdString();
            rows[r].type = types_[r]->currentIndex();
            // If x is read as 64 and y is then refused, the row goes on with 64 and the y, z and t
            // of the press before, or 1 on the first press.
            for (int a = 0; a < 4; ++a)
                x.Whole(sizes_[r][a], labels[a], values_[r][a]);
            rows[r].x = values_[r][0];
            rows[r].y = values_[r][1];
            rows[r].z = values_[r][2];
            rows[r].t = values_[r][3];
        }
        std::string status = qv::desk::AllocateRows(qv::globalDataSpace(), rows, kRows);
        // Arrays of earlier rows stay after a failure: the lists show them either way.
        if (CMainFrame* main = CMainFrame::Instance())
                main->UpdateViews();
        status_->setText(QString::fromStdString(status));
    });
}

CAlloc::CAlloc()
    : template_ { "CAlloc", 102, "data allocation" }
{
}

CFormAlloc* CAlloc::Form() const
{
    // The QPointer becomes null when the frame is deleted, so callers must expect a null form once
    // the window has gone.
    return frame_ ? qobject_cast<CFormAlloc*>(frame_->widget()) : nullptr;
}

void CAlloc::DisplayWindow()
{
    qv::Guarded("CAlloc::DisplayWindow",
        [&] { ShowFormWindow(frame_, displayed, "data allocation", [] { return new CFormAlloc; }); });
}

namespace qv {
CAlloc& allocWindow()
{
    static CAlloc window;
    return window;
}
} // namespace qv
