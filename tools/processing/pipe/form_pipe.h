#pragma once
// The pipe tool ("pipe"): the tool object (slot "CPipe", 1-D and 2-D windows) holding the
// program-wide pipe state and the writer the views call for every measurement, and its form,
// which chooses the output, the measurement, the columns and the layout.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/pipe_model.h"

#include <array>
#include <string>

class CButtonMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPipe : public CMfiTool {
public:
    CPipe();

    // A measurement of a view, by its writer's name ("Pipe2dPoints" ...): recorded when the
    // tool window is shown, the pipe is live, the input window is of the writer's kind and
    // its measurement is the one chosen.
    void Write(const std::string& writer, const double* values, int count);
    // Appends one record of m values to the output (made by name when it has gone).
    void Append(int m, const float* values);

    qv::proc::PipeState state;
    qv::DataRef output;

protected:
    CMfiForm* CreateForm() override;
};

CPipe& pipeTool();

class CFormPipe : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormPipe(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void UpdateStatus();
    void UpdateColumns();
    void OnConnect();
    void OnOutputNameChange();
    void OnPipeToChoice(int id);
    void OnModeChange();
    void OnTypeChange();
    void OnUndo();
    // A click at a point of the form: flips the column whose label holds it.
    void OnColumnClick(const QPoint& point);

    int lastKind = 0;   // 0 none, 1 1-D, 2 2-D: the kind of the window last shown
    int connected = 0;
    std::string inputText;
    std::string outputText;
    std::string status;

    QPushButton* connectButton = nullptr;
    QLabel* inputLabel = nullptr;
    CButtonMenu* pipeToButton = nullptr;
    QLineEdit* outputEdit = nullptr;
    QComboBox* layoutCombo = nullptr;
    QComboBox* typeCombo = nullptr;
    QComboBox* measureCombo = nullptr;
    QLabel* outputLabel = nullptr;
    QLabel* statusLabel = nullptr;
    std::array<QLabel*, qv::proc::kPipeColumns> columnLabels {};
    QPushButton* undoButton = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CPipe& pipe();
    void showColumn(int j);
    void toControls();
    bool filling_ = false;
};
