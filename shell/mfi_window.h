#pragma once
// The tool framework's window side: every tool window is a CMfiFrame (a fixed-size MDI
// child) around one CMfiForm, kept by the tool's CMfiDoc. A tool is a global object of a
// class derived from CMfiTool, which opens its window once (DisplayMfi) through the form
// that CreateForm makes; the selection rules are the plain CMfi's (shell/model/mfi.h).
//
// A tool lands with: a global object of a CMfiTool subclass (kind mask and title given to
// the constructor), its form (a CMfiForm subclass whose OnDraw reads the tool's current
// data, window and script and fills its controls), and one line filling its slot
// (qv::FillToolSlot) and providing its template (COstrelApp::templates). The main frame's
// opener command of that tool is enabled from then on.

#include "core/kept_ref.h"
#include "shell/command_target.h"
#include "shell/doc_templates.h"
#include "shell/model/mfi.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CMfiForm;

// The document of a tool window: no data of its own; it redraws its forms.
class CMfiDoc {
public:
    void AddView(CMfiForm* form);
    void UpdateAllViews();
    void Clear() { views_.clear(); }
    std::string title;

private:
    std::vector<QPointer<CMfiForm>> views_;
};

// The MDI child frame of a tool window (also of the allocate form, the new-display forms
// and the wave-inversion window, which only set the displayed-flag pointer). Fixed size,
// no maximise button. Closing it tells the owner tool, clears the displayed flag and puts
// the 2-D and RGB views back from window/level to pointer mode.
class CMfiFrame : public QMdiSubWindow, public qv::CommandTarget {
    Q_OBJECT
public:
    CMfiFrame();
    ~CMfiFrame() override;

    CMfi* ownerTool = nullptr;
    int* displayedFlag = nullptr;

    // Puts the form in and sizes the frame to fit it exactly, for good.
    void SetForm(CMfiForm* form);
    // Moves the frame left and up as far as needed to show it whole in the MDI area (a new
    // window placed near the right edge would hide its buttons).
    void KeepInsideArea();

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    int MenuResource() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void detach();
    bool detached_ = false;
};

// Shows a form window of its own (the wave inversion, the allocation form): made on the
// first call (the frame holds the form made by makeForm, titled, its displayed flag set),
// restored from an icon and made active on every call. Answers the frame.
CMfiFrame* ShowFormWindow(QPointer<CMfiFrame>& frame, int& displayed, const char* title,
    const std::function<CMfiForm*()>& makeForm);

// The base of every tool form.
class CMfiForm : public QWidget, public qv::CommandTarget {
    Q_OBJECT
public:
    explicit CMfiForm(CMfi* tool, QWidget* parent = nullptr);

    // Fills the controls from the tool's current data, window and script.
    virtual void OnDraw() { }
    // After the form is built: the frame is sized to fit it.
    virtual void OnInitialUpdate();
    // Sizes the form to its layout and fixes its frame at the size that holds it (a form
    // whose layout grows or shrinks calls it again).
    void FitFrame();
    // The view of the form's current window, or null.
    CMdiView* GetCurrentView() const;

    // 20382 the "close" button: closes the frame; 25520 refresh: draws the form again.
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    int MenuResource() const override;

    CMfi* tool;
    qv::WindowRef currentWindow;
    int drawMode = 0; // 2 while the refresh command draws the form
};

// A tool with a window: the document, frame and form around the plain CMfi.
class CMfiTool : public CMfi {
public:
    CMfiTool(std::uint32_t kindMask, std::string title, std::string owner);
    ~CMfiTool() override;

    // The template the application registers (main frame's resource 102).
    qv::DocTemplate* NewTemplate() { return &template_; }
    void DisplayMfi() override;
    CMfiFrame* Frame() const { return frame_.data(); }
    CMfiDoc& Document() { return doc_; }

protected:
    // The tool's form, made each time the window opens.
    virtual CMfiForm* CreateForm() = 0;
    void UpdateAllViews() override { doc_.UpdateAllViews(); }
    void RestoreAndActivate() override;
    bool IsIconic() const override;

private:
    qv::DocTemplate template_;
    QPointer<CMfiFrame> frame_;
    CMfiDoc doc_;
};
