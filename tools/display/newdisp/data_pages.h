#pragma once
// The data pages of the new-display forms: CPage1d ("1d data": a plot-along group and
// the y, z, t lists) and CPage2d ("2d data": an orientation and the two row lists). A page
// marks its arrays with its selection bit, tells its form after every change (command 25471)
// and fills a SliceSelection when the form asks. The sort targets are shared by every page
// of a class for the whole run.

#include "tools/display/model/slice_model.h"

#include <QWidget>

#include <functional>
#include <string>

class CButtonMenu;
class CEditData;
class CEditForm;
class QLabel;
class QPushButton;

namespace qv::display {

// What the "data ..." buttons run in place of the directory dialog when set: (page, title,
// selection bit) -> the number of arrays chosen (0 for cancel), the chosen arrays marked with
// the bit and no other. Without it the buttons run the directory dialog.
using ChooseArrays = std::function<int(QWidget* page, const std::string& title, unsigned bit)>;
ChooseArrays& chooseArraysHook();

// What both data pages share: the name, resolution and placeholder, the selection bit and
// the form's notification.
class CPageData : public QWidget {
    Q_OBJECT
public:
    CPageData(bool image, QWidget* parent);

    // Binds the page to its form's notification and bit; clears the bit on every array.
    void SetSource(std::function<void(int)> form, unsigned bit);
    // Fills the selection from the controls (a typed name marks its array with the bit).
    void GetValues(SliceSelection& sel);
    // "data ...": the directory dialog, then the first chosen array's name and sizes.
    void OnData();
    // The dialog chose n arrays (marked with the bit).
    void ShowChosen(int n);
    // The name edit was typed into.
    void OnNameEdited();

    int count = 0; // arrays chosen; -1 once a name is typed
    unsigned bit = 0;
    const bool image;
    QLabel* resLabel = nullptr;
    CEditData* nameEdit = nullptr;
    QLabel* placeholder = nullptr;
    QPushButton* dataButton = nullptr;
    QLabel* rowLabels[3] = {};
    CEditForm* lists[3] = {};
    QLabel* sortLabels[4] = {};
    CButtonMenu* sortButtons[4] = {};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void notify();
    virtual void fillNames(SliceSelection& sel) = 0;
    // Shows the shared sort targets in the sort labels.
    void showSort();
    void onSort(int row, int id);
    std::function<void(int)> form_;
    int rows_;
};

class CPage1d : public CPageData {
    Q_OBJECT
public:
    explicit CPage1d(QWidget* parent = nullptr);
    // Relabels and enables the rows for the plot-along group.
    void UpdateAxisLabels();
    void SetPlotAlong(int index);

    std::string group = "x";
    QLabel* alongLabel = nullptr;
    CButtonMenu* alongButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void fillNames(SliceSelection& sel) override;
};

class CPage2d : public CPageData {
    Q_OBJECT
public:
    explicit CPage2d(QWidget* parent = nullptr);
    // Orientation 0..5 ("xy", "xz", "xt", "yz", "yt", "zt").
    void ShowOrientation(int index);

    int orientation = 0;
    QPushButton* orientationButtons[6] = {};

protected:
    void showEvent(QShowEvent* event) override;
    void fillNames(SliceSelection& sel) override;
};

} // namespace qv::display
