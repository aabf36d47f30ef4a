#pragma once
// The display pages of the new-display forms: they edit the owner's display defaults in
// place, so every change holds for the next window made and is saved at exit.
// CPage1dDpy ("display") and CPage1dEtc ("axis && lines") serve the 1-D and x-y forms,
// CPage2dDpy ("display") the 2-D and RGB forms.

#include "views/model/display_options.h"

#include <QComboBox>
#include <QWidget>

class CButtonMenu;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::display {

// The scroll periods of the "ms" menus.
inline constexpr int kScrollChoices[8] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
// The unit texts of the 2-D page, 0..9.
inline constexpr const char* kUnitTexts[10]
    = { "pixels", "um", "mm", "m", "us", "ms", "s", "Hz", "KHz", "MHz" };

// F1 runs the help command; the key then goes on as usual.
class CDisplayPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A colour box: its button, painted in the colour of its field; a click opens the colour
    // dialog on the field.
    QPushButton* colorBox(const char* text, std::uint32_t* field);
    void paintBox(QPushButton* box, std::uint32_t color);
};

class CPage1dDpy : public CDisplayPage {
    Q_OBJECT
public:
    explicit CPage1dDpy(QWidget* parent = nullptr);
    void SetOwner(CNew1d* record);
    // Reads the edits into the record (values that are no number, or out of range, are kept).
    // The page's fields through the exchange: quietly while the user works on the form; when
    // the form uses them, a refused field gets the message and the focus (false).
    bool ReadControls(bool quiet = true);
    void RefreshControls();
    void OnScrollChoice(int id);

    CNew1d* options = nullptr;
    QLineEdit* formatEdit = nullptr;
    QLineEdit* countEdit = nullptr;
    QLineEdit* scrollEdit = nullptr;
    CButtonMenu* scrollMenu = nullptr;
    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QPushButton* backBox = nullptr;
    QPushButton* roiBox = nullptr;
};

// The owner-drawn symbol list: each item the symbol in the line colour on the background.
class CSymbolCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CSymbolCombo(QWidget* parent = nullptr);
    // Draws item n into an image (the list's icons).
    static QImage DrawSymbolItem(int n, const CNew1d& options, bool selected, QSize size);
    void Redraw(const CNew1d& options);
};

class CPage1dEtc : public CDisplayPage {
    Q_OBJECT
public:
    explicit CPage1dEtc(QWidget* parent = nullptr);
    void SetOptions(int kind, CNew1d* record);
    // The page's fields through the exchange: quietly while the user works on the form; when
    // the form uses them, a refused field gets the message and the focus (false).
    bool ReadControls(bool quiet = true);
    void RefreshControls();
    void OnColorChoice(int id); // 1024 "one color", 1025 "color ramp"
    void OnFont();

    int kind = 0;
    CNew1d* options = nullptr;
    // ORDER: top, left, bottom, right.
    QCheckBox* axisOn[4] = {};
    QCheckBox* axisText[4] = {};
    QPushButton* fontButton = nullptr;
    QPushButton* axisBox = nullptr;
    CButtonMenu* colorMenu = nullptr;
    QLabel* colorLabel = nullptr;
    QPushButton* color1Box = nullptr;
    QPushButton* color2Box = nullptr;
    QLineEdit* thickEdit = nullptr;
    QCheckBox* overlayBox = nullptr;
    CSymbolCombo* symbolList = nullptr;
    QLineEdit* symsizeEdit = nullptr;
};

// The fields both image owners share, and the 2-D owner's palette.
struct ImageOptions {
    char* nameformat = nullptr; // 128 bytes
    std::int32_t* counter = nullptr;
    std::uint32_t* roicolor = nullptr;
    std::int32_t* scrollTime = nullptr;
    std::int32_t* radians = nullptr;
    std::int32_t* units = nullptr;
};

class CPage2dDpy : public CDisplayPage {
    Q_OBJECT
public:
    explicit CPage2dDpy(QWidget* parent = nullptr);
    // The 2-D (0x20000) or RGB (0x80000) owner: a CNew2d or a CNewRgb record.
    template <class Record>
    void SetOptions(Record* record, int kind);
    // The page's fields through the exchange: quietly while the user works on the form; when
    // the form uses them, a refused field gets the message and the focus (false).
    bool ReadControls(bool quiet = true);
    void RefreshControls();
    void OnMenu(int id);

    int kind = 0;
    ImageOptions options;
    QLineEdit* formatEdit = nullptr;
    QLineEdit* countEdit = nullptr;
    QLabel* paletteLabel = nullptr;
    CButtonMenu* paletteMenu = nullptr;
    QLineEdit* scrollEdit = nullptr;
    CButtonMenu* scrollMenu = nullptr;
    QPushButton* roiBox = nullptr;
    QLabel* radiansLabel = nullptr;
    CButtonMenu* radiansMenu = nullptr;
    QLabel* unitsLabel = nullptr;
    CButtonMenu* unitsMenu = nullptr;
    QCheckBox* fullTitle = nullptr;

private:
    void bindControls();
};

} // namespace qv::display
