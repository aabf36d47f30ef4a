/*
 * Shows the state of a load session in widgets and feeds the user's clicks and edits back into it.
 * A button or a name choice runs a step of the session and then after(), which copies the
 * session's state to the widgets and closes the dialog once the session has ended. Edits go
 * straight into the session, and updating_ keeps the texts that after() sets from coming back as
 * user input. OnInitDialog runs last in the constructor because it needs all the widgets.
 */
#include "fileio/dialogs/load_dialog.h"

#include "core/diagnostics.h"
#include "core/number_read.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>

CDialogLoad::CDialogLoad(QWidget* parent, int openType, OpenFileInfo* records, int n)
    : QDialog(parent)
    , session_(openType, records, n)
{
    setObjectName("CDialogLoad");
    setWindowTitle("load");
    CLoad& options = session_.Options();
    auto* layout = new QVBoxLayout(this);

    auto* names = new QGroupBox("data name", this);
    auto* ng = new QGridLayout(names);
    const char* choiceTexts[4] = { "file name", "exam/s/i", "use format", "other" };
    const char* choiceNames[4] = { "name_file", "name_exam", "name_format", "name_other" };
    for (int i = 0; i < 4; ++i) {
        nameRadios_[i] = new QRadioButton(choiceTexts[i], names);
        nameRadios_[i]->setObjectName(choiceNames[i]);
        // clicked, not toggled: the setChecked in after() emits toggled as well, and would start
        // the choice again. The choices count from 1, so button 0 stands for choice 1.
        connect(nameRadios_[i], &QRadioButton::clicked, this, [this, i] { choose(i + 1); });
        ng->addWidget(nameRadios_[i], i, 0);
    }
    format_ = new QLineEdit(QString::fromStdString(options.dataFormat), names);
    format_->setObjectName("format");
    count_ = new QLineEdit(QString::number(options.count), names);
    count_->setObjectName("count");
    ng->addWidget(new QLabel("format", names), 2, 1);
    ng->addWidget(format_, 2, 2);
    ng->addWidget(new QLabel("count", names), 3, 1);
    ng->addWidget(count_, 3, 2);
    connect(format_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (updating_)
            return;
        session_.SetFormat(text.toStdString());
        after();
    });
    connect(count_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (updating_)
            return;
        // Any text is accepted, as an unsigned number: no digits (or a minus sign) give 0, a
        // number beyond the range the largest count.
        std::uint64_t count = 0;
        qv::ScanUnsigned(text.toStdString(), count, std::numeric_limits<unsigned>::max());
        session_.SetCount(static_cast<unsigned>(count));
        after();
    });
    layout->addWidget(names);

    name_ = new QLineEdit(this);
    name_->setObjectName("data_name");
    // No after() here: it would set the text again from data_name and move the cursor while the
    // user types.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!updating_)
            session_.SetNameEdit(text.toStdString());
    });
    layout->addWidget(name_);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text, const char* name, void (qv::LoadSession::*action)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // In a QDialog push buttons are auto-default, so Return in one of the edits would press a
        // button.
        b->setAutoDefault(false);
        // this and action are captured by value: the lambda's locals are gone by the time of the
        // click.
        connect(b, &QPushButton::clicked, this, [this, action] {
            qv::Guarded("CDialogLoad::OnButton", [&] { (session_.*action)(); });
            after();
        });
        buttons->addWidget(b);
        return b;
    };
    button("skip", "skip", &qv::LoadSession::Skip);
    stack_ = button("load in stack", "load_in_stack", &qv::LoadSession::LoadInStack);
    button("load all individually", "load_all", &qv::LoadSession::LoadAll);
    button("load 1", "load_one", &qv::LoadSession::LoadOne);
    button("quit", "quit", &qv::LoadSession::Quit);
    layout->addLayout(buttons);

    auto* display = new QGroupBox("display as", this);
    auto* dl = new QHBoxLayout(display);
    const char* displayTexts[3] = { "no display", "1d", "2d" };
    const char* displayNames[3] = { "display_none", "display_1d", "display_2d" };
    for (int i = 0; i < 3; ++i) {
        displayRadios_[i] = new QRadioButton(displayTexts[i], display);
        displayRadios_[i]->setObjectName(displayNames[i]);
        // Set before the connection, so showing the stored choice writes nothing back. Later a
        // change toggles two radios: from 1d to 2d, display[1] becomes 0 and display[2] becomes 1.
        displayRadios_[i]->setChecked(options.display[i] != 0);
        connect(displayRadios_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            session_.Options().display[i] = on ? 1 : 0;
        });
        dl->addWidget(displayRadios_[i]);
    }
    layout->addWidget(display);
    report_ = new QCheckBox("report to history", this);
    report_->setObjectName("report");
    report_->setChecked(options.report != 0);
    connect(report_, &QCheckBox::toggled, this, [this](bool on) { session_.Options().report = on; });
    layout->addWidget(report_);
    status_ = new QLabel("status", this);
    status_->setObjectName("status");
    layout->addWidget(status_);

    OnInitDialog();
}

void CDialogLoad::OnInitDialog()
{
    qv::Guarded("CDialogLoad::OnInitDialog", [&] {
        session_.Init();
        stack_->setEnabled(session_.StackEnabled());
        after();
    });
}

void CDialogLoad::choose(int choice)
{
    qv::Guarded("CDialogLoad::OnNameChoice", [&] { session_.SetNameChoice(choice); });
    after();
}

void CDialogLoad::after()
{
    // setText emits textChanged at once, so the flag has to be up before the first text is set.
    updating_ = true;
    const CLoad& options = session_.Options();
    // Values 1 to 3 pick their own radio and the rest, such as 0 or 7, pick the fourth, so choice
    // - 1 stays within 0 to 3.
    const int choice = options.nameIsFile >= 1 && options.nameIsFile <= 3 ? options.nameIsFile : 4;
    nameRadios_[choice - 1]->setChecked(true);
    format_->setEnabled(session_.FormatEditsEnabled());
    count_->setEnabled(session_.FormatEditsEnabled());
    // Rewritten just when it differs, so the cursor stays put: with a count of 7, "7" is left
    // alone and "007" becomes "7".
    if (count_->text() != QString::number(options.count))
        count_->setText(QString::number(options.count));
    name_->setEnabled(session_.NameEditEnabled());
    name_->setText(QString::fromStdString(session_.data_name));
    status_->setText(QString::fromStdString(session_.status));
    updating_ = false;
    // The result code is the same however the session ended; the outcome has to be read from the
    // records.
    if (session_.Ended())
        done(QDialog::Rejected);
}

QPushButton* CDialogLoad::Button(const char* name) const
{
    // Looks up the object name given in the constructor, such as "load_one", not the button's
    // text; an unknown name gives null.
    return findChild<QPushButton*>(name);
}

QString CDialogLoad::NameText() const
{
    return name_->text();
}

QString CDialogLoad::StatusText() const
{
    return status_->text();
}
