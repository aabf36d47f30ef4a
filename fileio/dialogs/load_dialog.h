#pragma once
// CDialogLoad: the load dialog. Shows the name of the next array and the load buttons; the
// work is done by the load session (fileio/formats/load_session.h).

#include "fileio/formats/load_session.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDialogLoad : public QDialog {
    Q_OBJECT
public:
    // records: n records in load order (not owned).
    CDialogLoad(QWidget* parent, int openType, OpenFileInfo* records, int n);

    qv::LoadSession& Session() { return session_; }
    QPushButton* Button(const char* name) const;
    QString NameText() const;
    QString StatusText() const;

private:
    void OnInitDialog();
    void after(); // shows the session's state; ends the dialog when the session ended
    void choose(int choice);

    qv::LoadSession session_;
    bool updating_ = false;
    std::array<QRadioButton*, 4> nameRadios_ {};
    QLineEdit* format_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* stack_ = nullptr;
    std::array<QRadioButton*, 3> displayRadios_ {};
    QCheckBox* report_ = nullptr;
    QLabel* status_ = nullptr;
};
