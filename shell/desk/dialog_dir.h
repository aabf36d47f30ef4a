#pragma once
// The data directory dialog: a modal chooser of arrays of the global data space (kind mask
// bits 0x1FF) or of open data windows (window-kind bits such as 0xF0000). The list can be
// filtered by display kind; arrays and undo buffers can be freed from it. On OK every chosen
// item carries the caller's selection bit (cleared everywhere else) and the first chosen item
// and the count are kept for the caller.

#include <QDialog>

#include <cstdint>
#include <string>

class CListBoxCtrl;
class COstData;
class QLabel;
class QPushButton;
class QToolBar;
struct WindowItem;

class CDialogDir : public QDialog {
    Q_OBJECT
public:
    // singleChoice: one row at most, and the selection bit is cleared at once on the arrays
    // (data masks) and window items (window masks).
    CDialogDir(QWidget* parent, const std::string& title, std::uint32_t kindMask, int singleChoice,
        int selectionBit);
    ~CDialogDir() override;

    // Runs modally; the shell's modal hooks answer it in tests.
    int exec() override;

    int ChosenCount() const { return chosenCount_; }
    const std::string& ChosenName() const { return chosenName_; }
    COstData* ChosenData() const { return chosenData_; }
    WindowItem* ChosenWindow() const { return chosenWindow_; }

    // The commands of the toolbar (25179 free data, 25180 free undo buffers, 25182 and 25177
    // list style, 25135/25145/25144 kind filter); true when handled.
    bool Command(int id);
    // A click on a column title: the byte column steps the unit, the others do nothing.
    void OnColumnClick(int column);
    void FillList();

    CListBoxCtrl* List() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    QToolBar* ToolBar() const { return toolbar_; }
    QString StatusText() const;
    std::uint32_t KindMask() const { return kindMask_; }
    bool ListsWindows() const;

    // Shared by every dialog for the run: report style and the byte unit (not preferences).
    static int& DetailsFlag();
    static int& SizeUnit();

public slots:
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void setDetails(bool details);
    void trackKindMenu(bool exclusive);
    void fillArrays();
    void fillWindows();
    void enableOk();

    QToolBar* toolbar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* close_ = nullptr;
    CListBoxCtrl* list_ = nullptr;
    QLabel* status_ = nullptr;
    std::uint32_t kindMask_;
    std::uint32_t fullMask_;
    int singleChoice_;
    int selectionBit_;
    int exclusive_ = 0;
    int chosenCount_ = 0;
    std::string chosenName_;
    COstData* chosenData_ = nullptr;
    WindowItem* chosenWindow_ = nullptr;
    bool inExec_ = false;
    bool filling_ = false;
};
