#pragma once
// CDialogSaveAs: the save-as dialog. A file chooser (Qt's own widget, not the platform's
// dialog) sits above a panel with the options of the chosen save type; Save writes the first
// chosen item through the dispatch of fileio/formats/save_dispatch.h and keeps the dialog
// open while more items are chosen, after a failure, or with the pin pushed in.

#include "fileio/formats/save_dispatch.h"
#include "fileio/formats/save_options.h"

#include <QDialog>
#include <QFileDialog>
#include <QString>

#include <string>

class CEditData;
class CIqmpTool;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
struct WindowItem;

class CDialogSaveAs;

// The file chooser inside the save dialog: its accept runs the file-name check.
class SaveFileChooser : public QFileDialog {
    Q_OBJECT
public:
    explicit SaveFileChooser(CDialogSaveAs* owner);
    void accept() override;
    void reject() override;

private:
    CDialogSaveAs* owner_;
};

class CDialogSaveAs : public QDialog {
    Q_OBJECT
public:
    // entry: the window of the view that opened the dialog, or null.
    explicit CDialogSaveAs(
        WindowItem* entry, QWidget* parent = nullptr, CSaveAs& options = qv::saveOptions());
    ~CDialogSaveAs() override;

    // Chooses the filter of a save type, as the user does.
    void SelectType(int type);
    int SaveType() const { return options_.ftype; }
    // The file-name check: 1 when the dialog stays open (name rejected, failure, more to
    // save, pin), 0 when it closed.
    int OnFileNameOK(const QString& path);
    void OnTypeChange();
    void OnNameChange();
    void OnChannelClick();
    void OnStay();

    QString StatusText() const;
    QString InfoText() const;
    QString NameText() const;
    SaveFileChooser* Chooser() const { return chooser_; }
    CIqmpTool* ChannelBar() const { return channels_; }
    CEditData* NameEdit() const { return nameEdit_; }
    QLineEdit* FormatEdit() const { return format_; }
    CSaveAs& Options() { return options_; }

private:
    void buildPanel();
    void readControls();
    void pushControls();
    void ShowControls();
    void ShowDataInfo();
    void chooseByName(int kind);

    CSaveAs& options_;
    qv::SaveDispatch dispatch_;
    std::string status_;
    bool updating_ = false;
    SaveFileChooser* chooser_ = nullptr;
    QLabel* info_ = nullptr;
    CEditData* nameEdit_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QWidget* channelRow_ = nullptr;
    CIqmpTool* channels_ = nullptr;
    QCheckBox* swap_ = nullptr;
    QWidget* dataTypeRow_ = nullptr;
    QComboBox* dataType_ = nullptr;
    QWidget* textRows_ = nullptr;
    QComboBox* perLine_ = nullptr;
    QLineEdit* format_ = nullptr;
    QLineEdit* separator_ = nullptr;
    QLineEdit* eol_ = nullptr;
    QCheckBox* volume_ = nullptr;
    QWidget* matRow_ = nullptr;
    QComboBox* version_ = nullptr;
    QCheckBox* xySwap_ = nullptr;
    QCheckBox* allDoubles_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QToolButton* pin_ = nullptr;
};
