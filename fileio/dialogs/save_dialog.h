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
class CMdiView;
class QPushButton;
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

    // The writers of data windows: a picture (or one per plane with "save volume") and a
    // movie along the "scroll in" axis; 1 when written.
    int WriteBitmap(const std::string& path, const std::string& name);
    int WriteAvi(const std::string& path, const std::string& name);
    // The view's z, t, u, v positions into the four position edits.
    void ShowViewPosition(const CMdiView& view);
    // An up-down control of position axis 0 z .. 3 v: step -1 (the upper arrow) counts up,
    // any other step down; the result is limited to the last index of the axis, and a step
    // down from 0 gives the last index.
    void StepPosition(int axis, int step);
    void OnVolume();
    void OnScrollIn();
    // "data ...": the directory dialog's choice becomes the name text.
    void OnDataButton();

    QString StatusText() const;
    QString InfoText() const;
    QString NameText() const;
    SaveFileChooser* Chooser() const { return chooser_; }
    CIqmpTool* ChannelBar() const { return channels_; }
    CEditData* NameEdit() const { return nameEdit_; }
    QLineEdit* FormatEdit() const { return format_; }
    CSaveAs& Options() { return options_; }
    QComboBox* BitmapCombo() const { return bitmap_; }
    QComboBox* ScrollInCombo() const { return scrollIn_; }
    QLineEdit* PositionEdit(int axis) const { return position_[axis]; }
    QLineEdit* RateEdit() const { return fps_; }
    QCheckBox* PptCheck() const { return ppt_; }
    QCheckBox* VolumeCheck() const { return volume_; }
    QPushButton* DataButton() const { return dataButton_; }

private:
    void buildPanel();
    void readControls();
    void pushControls();
    void ShowControls();
    void ShowDataInfo();
    void chooseByName(int kind);
    void buildPicturePanel(QWidget* panel);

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
    bool saveVolume_ = false;
    QPushButton* dataButton_ = nullptr;
    QWidget* bitmapRow_ = nullptr;
    QComboBox* bitmap_ = nullptr;
    QWidget* positionRow_ = nullptr;
    QComboBox* scrollIn_ = nullptr;
    QLineEdit* position_[4] = { nullptr, nullptr, nullptr, nullptr };
    QWidget* movieRow_ = nullptr;
    QLineEdit* fps_ = nullptr;
    QCheckBox* ppt_ = nullptr;
    QWidget* matRow_ = nullptr;
    QComboBox* version_ = nullptr;
    QCheckBox* xySwap_ = nullptr;
    QCheckBox* allDoubles_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QToolButton* pin_ = nullptr;
};
