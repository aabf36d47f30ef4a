#pragma once
// CDialogOpen: the open dialog. A file chooser (Qt's own widget, not the platform's dialog)
// sits above a panel with the read settings the chosen file type needs, a preview of the
// current file with its info line, a status line and a pin that keeps the dialog open after
// a load. Opening loads everything while the dialog is open; the dialog closes only through
// Cancel or after a load with the pin loose.

#include "core/ost_data.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string>

class PreviewFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace qv {
struct HeaderContext;
class DicomReaderDll;
}

class CDialogOpen;

// The file chooser inside the open dialog: its accept runs the load instead of closing.
class OpenFileChooser : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenFileChooser(CDialogOpen* owner);
    // The files the name box names, in the order typed (the first is the current file); the
    // list's selection when the box is empty.
    QStringList NamedFiles() const;
    void accept() override;
    void reject() override;

private:
    CDialogOpen* owner_;
};

class CDialogOpen : public QDialog {
    Q_OBJECT
public:
    explicit CDialogOpen(QWidget* parent = nullptr, COpen& options = qv::openOptions());
    ~CDialogOpen() override;

    // The open type (1 .. 6, the position of the chosen filter).
    int OpenType() const { return openType_; }
    // Chooses the filter of a type, as the user does.
    void SelectType(int type);
    // Makes path the current file of the chooser.
    void SelectFile(const QString& path);

    // Refresh of the current file after a change of type, file or setting.
    void OnTypeChange();
    void OnFileNameChange();
    void OnControlChange();
    void OnStay();
    // The load of a selection; always 1 (the chooser never closes by itself).
    int OnFileNameOK(const QStringList& paths);

    // Steps.
    int GetCurrentFile(OpenFileInfo& record) const;
    int ReadHeader(OpenFileInfo& record);
    void ShowControls(int type);
    int CloseOrStay(int failed);
    void ClearPreview();
    void DrawPreview(const OpenFileInfo& record, const COstData& preview);
    // The DICOM reader binding: made by the first refresh or load of a DICOM file and kept
    // while the dialog lives, so that the library is loaded once and every header and data
    // step after it finds it in place. A failure puts its text in the status and throws 1
    // (the next DICOM file tries again).
    void LoadDicomDll();
    void FreeDicomDll();
    // The colour preview a header step left in its context (R, G, B bytes per pixel).
    void DrawColourPreview(const OpenFileInfo& record, const qv::HeaderContext& context);

    // What the dialog shows.
    QString StatusText() const;
    QString InfoText() const;
    PreviewFrame* Preview() const { return preview_; }
    OpenFileChooser* Chooser() const { return chooser_; }
    COpen& Options() { return options_; }
    bool StatusKept() const { return statusKept_; }

private:
    void buildPanel();
    void refresh(bool typeChange, bool control);
    void setStatus(const std::string& text);
    void bindEdit(QLineEdit* edit, std::string* field);
    void showPin();

    COpen& options_;
    int openType_ = 3;
    std::string status_;
    bool statusKept_ = false;
    bool updating_ = false;
    OpenFileChooser* chooser_ = nullptr;
    PreviewFrame* preview_ = nullptr;
    QLabel* info_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QToolButton* pin_ = nullptr;
    QGroupBox* baselines_ = nullptr;
    QGroupBox* resolution_ = nullptr;
    QGroupBox* skip_ = nullptr;
    std::array<QLineEdit*, 6> resEdits_ {};
    std::array<QLineEdit*, 6> skipEdits_ {};
    QWidget* perLine_ = nullptr;
    QComboBox* perLineList_ = nullptr;
    QWidget* dataType_ = nullptr;
    QComboBox* dataTypeList_ = nullptr;
    QWidget* offset_ = nullptr;
    QLineEdit* offsetEdit_ = nullptr;
    QCheckBox* swap_ = nullptr;
    QCheckBox* swapXy_ = nullptr;
    QCheckBox* dicomScale_ = nullptr;
    QCheckBox* previewCheck_ = nullptr;
    COstData previewArray_;
    std::unique_ptr<qv::DicomReaderDll> dicom_;
    // The file the last refresh read ("" when no file was named).
    std::string refreshedFile_;
};
