#pragma once
// The equation bar: a one-line band under the main toolbar in which a statement of the
// expression language is typed and evaluated (Enter or "evaluate"); "functions..." opens
// the function picker, F1 the framework's help page. The evaluation itself is the model's
// (tools/processing/model/equation_eval.h).

#include <QWidget>

#include <string>

class CEditData;
class CMainFrame;
class QPushButton;
class QToolBar;

class CBarEqu : public QWidget {
    Q_OBJECT
public:
    explicit CBarEqu(QWidget* parent = nullptr);

    // Puts the bar into the main frame as a band of its own under the toolbar; true once it
    // is there.
    static bool InitBar(CMainFrame& frame);
    // The main frame's bar (null until InitBar) and whether it is shown.
    static CBarEqu* Instance();
    static bool IsShown();
    // Command 25517: makes the bar the first time, then shows or hides it.
    static void Toggle(CMainFrame& frame);

    void OnEquEval();
    void OnOK();
    void OnEquFunctions();

    std::string text;
    QPushButton* functionsButton = nullptr;
    QPushButton* evaluateButton = nullptr;
    CEditData* edit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fromControls();
    void toControls();
};
