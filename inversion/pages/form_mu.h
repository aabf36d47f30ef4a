#pragma once
// The wave-inversion window: the window object CMu (opened by the main frame's "wave
// inversion" command), the form CFormMu with the parameter-set chooser, the base name,
// count and "append data" controls and the status line, and the sheet CMuSheet whose tabs
// follow the form model's pages. The pages' state and mechanics live in the plain
// qv::MuFormModel; the widgets show it and forward their input.

#include "inversion/model/inversion_host.h"
#include "inversion/model/mu_form_model.h"
#include "shell/doc_templates.h"
#include "shell/mfi_window.h"

#include <QPointer>
#include <QTabWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CFormMu;
class CPageMu;

// The property sheet: one tab per page of the model, in its order.
class CMuSheet : public QTabWidget {
    Q_OBJECT
public:
    CMuSheet(CFormMu& form, qv::MuFormModel& model, QWidget* parent = nullptr);
    // Tabs made or removed to match the model's pages; the model's active page shown.
    void Sync();
    CPageMu* PageWidget(int index) const;

private:
    void onCurrentChanged(int index);

    CFormMu& form_;
    qv::MuFormModel& model_;
    std::vector<CPageMu*> widgets_;
    bool syncing_ = false;
};

namespace qv {
class FormExchange;
}

class CFormMu : public CMfiForm, public qv::StatusWindow {
    Q_OBJECT
public:
    // Resource ids of the controls.
    enum : int {
        kChooser = 20734,
        kChooserButton = 20735,
        kChooserLabel = 20736,
        kStatus = 20838,
        kBaseName = 20484,
        kCount = 20485,
        kAppend = 20483,
    };

    explicit CFormMu(QWidget* parent = nullptr);
    ~CFormMu() override;

    qv::MuFormModel& Model() { return model_; }
    CMuSheet* Sheet() const { return sheet_; }
    QComboBox* Chooser() const { return chooser_; }
    QLabel* StatusLabel() const { return status_; }

    void OnInitialUpdate() override;
    void OnDraw() override;
    // F1 of a page: its help file in the program's help folder.
    void ShowHelp(const char* page);
    // The help key: the override the key's shortcut check sends is claimed (over the main
    // window's F1) and the key press opens the page's help; true when event was F1.
    bool HelpKey(QEvent* event, const qv::MuPage* page);
    // A wave-inversion run (CheckOutputs of the active page first): 1 after a run, 0 when
    // the pages stopped it or the library gave up (its reason in the status line).
    int RunInversion();
    // The library steps of the last run.
    int LastSteps() const { return lastSteps_; }
    // The form's own fields (base name, count, append) through the exchange of a use.
    void ExchangeShared(qv::FormExchange& x);
    // The library's progress in the status line.
    void setStatusText(std::string_view text) override;

protected:
    // F1 anywhere in the window that no page took (its tab strip, its own controls) opens
    // the shown page's help.
    bool event(QEvent* event) override;

private:
    void fillChooser();
    void readShared();

    qv::MuFormModel model_;
    CMuSheet* sheet_ = nullptr;
    QComboBox* chooser_ = nullptr;
    QPushButton* chooserButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* baseName_ = nullptr;
    QLineEdit* count_ = nullptr;
    QCheckBox* append_ = nullptr;
    int lastSteps_ = 0;
};

// The window object: the template, the frame and its displayed flag.
class CMu {
public:
    CMu();
    qv::DocTemplate* NewTemplate() { return &template_; }
    // Command 25165: opens the window the first time, then restores and activates it.
    void DisplayWindow();
    CMfiFrame* Frame() const { return frame_.data(); }
    CFormMu* Form() const;
    int displayed = 0;

private:
    qv::DocTemplate template_;
    QPointer<CMfiFrame> frame_;
};

namespace qv {
// The program's wave-inversion window object.
CMu& muWindow();
} // namespace qv
