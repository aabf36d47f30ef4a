#pragma once
// The new-display forms and their owners. Each owner (CNewOwner: the 1-D, 2-D, RGB or x-y
// kind) opens its form once and selects a page of its sheet; the form creates new windows on
// slices of existing arrays (tools/display/model/slice_model.h) with the owner's display
// defaults (views/model/display_options.h).

#include "shell/mfi_window.h"
#include "tools/display/model/slice_model.h"
#include "tools/display/newdisp/data_pages.h"
#include "tools/display/newdisp/display_pages.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CButtonMenu;
class CIqmpTool;
class CLook;
class COstrelApp;
class CPageFt;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv::display {

class CFormNew;

class CNewOwner {
public:
    CNewOwner(int kind, const char* owner, const char* title);
    qv::DocTemplate* NewTemplate() { return &template_; }
    // Opens the form once, then restores and activates it.
    void DisplayWindow();
    // Selects the sheet page carrying the number (see CFormNew::pageNumbers).
    void SetActivePage(int page);
    CMfiFrame* Frame() const { return frame_.data(); }
    CFormNew* Form() const;

    const int kind;
    int displayed = 0;

private:
    qv::DocTemplate template_;
    QPointer<CMfiFrame> frame_;
};

CNewOwner& New1dOwner();
CNewOwner& New2dOwner();
CNewOwner& NewRgbOwner();
CNewOwner& NewXyOwner();

// What a run does to make one window; tests replace it to fail on purpose.
struct RunHooks {
    ArrayMaker makeArray; // empty: the data space's
    // Answers true to make window w fail as if its frame could not be made.
    std::function<bool(std::uint64_t w)> failWindow;
    // Opens an RGB window (r, g, b arrays, null for a channel without data; the look; the
    // window name); the frame or null. Start-up puts in the RGB view kind's.
    std::function<QWidget*(COstData*, COstData*, COstData*, std::unique_ptr<CLook>, const std::string&)>
        openRgbWindow;
};
RunHooks& runHooks();

// The common part of the four forms: the sheet, its page numbers and the status line.
class CFormNew : public CMfiForm {
    Q_OBJECT
public:
    CFormNew(int kind, QWidget* parent);
    void SetActivePage(int page);
    QString StatusText() const;
    void SetStatus(const std::string& text);
    bool handle(int id) override;
    virtual void OnViewNew() = 0;
    virtual void UpdateStatus() = 0;
    virtual void FtOnOff() { }

    const int kind;
    QTabWidget* sheet = nullptr;
    std::vector<int> pageNumbers; // the number each sheet page carries
    QLabel* status = nullptr;
    QPushButton* viewButton = nullptr;

protected:
    // One run of a form: the arrays it made and the frames it opened. A failure closes the
    // frames (keeping their data), releases the arrays and shows its text.
    class Run {
    public:
        Run(CFormNew& form, CDataSpace& space)
            : form_(form)
            , space_(space)
        {
        }
        // Makes the arrays of the specs; false, after the failure, when one cannot be made.
        bool Make(const std::vector<NewArraySpec>& specs);
        // Keeps a frame the run opened; false, after the failure, when there is none.
        bool Keep(QWidget* frame);
        void Fail(const std::string& text);

        std::vector<COstData*> made;

    private:
        CFormNew& form_;
        CDataSpace& space_;
        std::vector<QPointer<QWidget>> frames_;
    };

    // The name a template gives the window or array of a source with a number.
    static std::string nameOf(const char* templ, const COstData* source, std::int64_t number);
    // Fills menu with the names of the form kind's windows whose array fits (ids from firstId
    // on) and shows it; without any, shows none in the status line.
    void offerTargets(CButtonMenu* menu, int firstId, const std::function<bool(const COstData&)>& fits,
        const std::string& none);
    // Fills added with the slices of the sources and appends it to target along axis (1 rows,
    // 2 planes); false, after the failure is shown, when that cannot be done.
    bool appendSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
        const SliceCounts& counts, COstData& added, COstData& target, int axis);
    // Page notifications go through the form's commands.
    std::function<void(int)> commandSink();
    // Asks before a run of more than two windows.
    static bool confirmWindows(std::uint64_t windows, bool plots);
    // Closes the frames of a failed run (their arrays stay to be released by the caller).
    static void dropFrames(std::vector<QPointer<QWidget>>& frames);
    // The sources a page selects and the check of their slices; the status the check leaves
    // is shown. True when the check passed.
    bool checkPage(const SliceSelection& sel, PageTransforms ft, bool agreement,
        std::vector<const COstData*>& sources, SliceCounts& counts);
    // The checks of a one-page form (1-D, 2-D) before its status line and before it offers
    // windows to append to (one window only); false when they fail, with the status shown
    // (cleared when the page selects nothing).
    bool checkForStatus(const SliceSelection& sel, std::vector<const COstData*>& sources, SliceCounts& counts);
    bool checkForAppend(const SliceSelection& sel, std::vector<const COstData*>& sources, SliceCounts& counts);
    // One run of a one-page form: makes the arrays of specs, fills them with the page's slices,
    // shows displayStatus (when given) and opens a window on each array; open gives window w's
    // frame, null when it cannot be made. False, after the failure is shown, when a step fails.
    bool runWindows(const std::vector<NewArraySpec>& specs, const SliceSelection& sel,
        const std::vector<const COstData*>& sources, const SliceCounts& counts, const char* displayStatus,
        const std::function<QWidget*(std::uint64_t w, COstData& array)>& open);
    // The "caption" field across the grid's first row.
    QLineEdit* addCaption(QGridLayout* grid);
    // A channel bar showing channel in a row of the grid, its label left of it.
    CIqmpTool* addChannel(QGridLayout* grid, int row, const char* label, int channel);
    // The label right of a channel bar that shows the resolution of its slices.
    QLabel* addResolution(QGridLayout* grid, int row, const char* text);
    // An "append to" menu button at (row, column + 1) of the grid, its label left of it: a
    // click runs offer (which fills and shows the menu), a choice runs append with its text.
    CButtonMenu* addAppend(QGridLayout* grid, int row, int column, const char* label,
        std::function<void()> offer, std::function<void(const QString&)> append);
    // A page of the sheet with its tab text and the number it carries.
    void addPage(QWidget* page, const char* tab, int number);
    // The sheet across a row of the grid, and under it the view button (running OnViewNew)
    // and the status line.
    void placeSheet(QGridLayout* grid, int row, const char* buttonText);
};

class CFormNew1d : public CFormNew {
    Q_OBJECT
public:
    explicit CFormNew1d(QWidget* parent = nullptr);
    void OnViewNew() override;
    void UpdateStatus() override;
    void OnGenMenu(bool alongY);
    void OnAppend(bool alongY, const QString& target);
    // Reads the form, the data page and the display pages.
    void get_1d_values();

    QLineEdit* caption = nullptr;
    CIqmpTool* channel = nullptr;
    CButtonMenu* appendY = nullptr;
    CButtonMenu* appendZ = nullptr;
    CPage1d* dataPage = nullptr;
    CPage1dDpy* displayPage = nullptr;
    CPage1dEtc* axisPage = nullptr;
    SliceSelection sel;
    SliceCounts counts;

};

class CFormNewXy : public CFormNew {
    Q_OBJECT
public:
    explicit CFormNewXy(QWidget* parent = nullptr);
    void OnViewNew() override;
    void UpdateStatus() override;
    void FtOnOff() override;
    void get_display_values();

    CIqmpTool* channel[2] = {};
    QLabel* resolution[2] = {};
    CPage1d* dataPage[2] = {};
    CPageFt* ftPage[2] = {};
    CPage1dDpy* displayPage = nullptr;
    CPage1dEtc* axisPage = nullptr;
    SliceSelection sel[2];
    CFtOptions ft[2];

private:
    // Reads page k and its transform; the check's window count, 0 when it fails.
    std::uint64_t check(int k, std::vector<const COstData*>& sources, SliceCounts& c);
};

class CFormNew2d : public CFormNew {
    Q_OBJECT
public:
    explicit CFormNew2d(QWidget* parent = nullptr);
    void OnViewNew() override;
    void UpdateStatus() override;
    void OnGenMenu();
    void OnAppend(const QString& target);
    void get_2d_values();

    QLineEdit* caption = nullptr;
    CIqmpTool* channel = nullptr;
    CButtonMenu* appendZ = nullptr;
    CPage2d* dataPage = nullptr;
    CPage2dDpy* displayPage = nullptr;
    SliceSelection sel;
    SliceCounts counts;

};

class CFormNewRgb : public CFormNew {
    Q_OBJECT
public:
    explicit CFormNewRgb(QWidget* parent = nullptr);
    void OnViewNew() override;
    void UpdateStatus() override;
    void GetRgbValues();

    CIqmpTool* channel[3] = {};
    QLabel* resolution[3] = {};
    CPage2d* dataPage[3] = {};
    CPage2dDpy* displayPage = nullptr;
    SliceSelection sel[3];

private:
    std::uint64_t check(int k, std::vector<const COstData*>& sources, SliceCounts& c);
    std::string firstName();
};

} // namespace qv::display

namespace qv {
// The four owners join the program: templates, preference blocks and the main frame's
// display-form commands.
void RegisterNewDisplayTools(COstrelApp& app);
} // namespace qv
