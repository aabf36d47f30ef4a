/*
 * Edits the settings that new 1-D, 2-D and RGB views start with: name format, counter, sizes,
 * colours, axes, symbols and menus. A page is bound to an options record by SetOwner or SetOptions
 * and then works on that record's fields directly, holding no copy. ReadControls moves the
 * controls into the record and RefreshControls moves the record back to the controls; both do
 * nothing until a record is bound. Colour and font choices skip that path and act on the record at
 * once.
 */
#include "tools/display/newdisp/display_pages.h"

#include "core/mdi_view.h"
#include "shell/color_ref.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/file_chooser.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tools/display/model/newdisp_options.h"
#include "tools/processing/ft/form_ft.h"
#include "views/base/palette_menu.h"
#include "views/model/palette.h"
#include "views/model/twod_model.h"
#include "views/oned/plot_symbol.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv::display {

namespace {

// An integer edit read into its field through the exchange; a whole number outside 1..limit,
// when a limit is given, keeps the field.
void readInt(qv::FormExchange& x, QLineEdit* edit, const char* label, std::int32_t& field, int limit = 0)
{
    // v starts at the current value and the field is written only after both tests, so bad input
    // leaves it alone. With a limit of 100, 0 and 101 are ignored; with a limit of 0 the range is
    // not checked.
    int v = field;
    if (x.Whole(edit, label, v) && (limit <= 0 || InRange(v, limit)))
        field = v;
}

void copyFormat(char* field, const QString& text)
{
    // The field must hold at least 128 bytes. Longer text is cut to 127 bytes so that the closing
    // zero still fits.
    std::snprintf(field, 128, "%s", text.toStdString().c_str());
}

// The eight entries take the ids base to base + 7, and the handler must subtract the same base:
// 1024 on the 1-D page, 1036 on the 2-D page.
void fillScrollMenu(CButtonMenu* b, int base)
{
    b->ResetMenu();
    for (int i = 0; i < 8; ++i)
        b->AppendMenu(base + i, QString::number(kScrollChoices[i]));
    b->ShowMenu();
}

} // namespace

void CDisplayPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
        ShowFrameworkHelp();
    QWidget::keyPressEvent(event);
}

void CDisplayPage::paintBox(QPushButton* box, std::uint32_t color)
{
    QPalette pal = box->palette();
    const QColor fill = qv::ColorOf(color);
    pal.setColor(QPalette::Button, fill);
    // The box's own text stays readable on any colour.
    pal.setColor(QPalette::ButtonText, fill.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    box->setPalette(pal);
    box->setAutoFillBackground(true);
    box->update();
}

QPushButton* CDisplayPage::colorBox(const char* text, std::uint32_t* field)
{
    auto* box = new QPushButton(text, this);
    // The box carries the address of its colour in a property, which the click handler reads back.
    // The record must outlive the box, since the click goes through that pointer.
    box->setProperty("field", QVariant::fromValue<void*>(field));
    connect(box, &QPushButton::clicked, this, [this, box] {
        auto* f = static_cast<std::uint32_t*>(box->property("field").value<void*>());
        CMainFrame* main = CMainFrame::Instance();
        if (f && main && main->ChooseColor(*f, box, true))
            paintBox(box, *f);
    });
    return box;
}

// ---------------------------------------------------------------- CPage1dDpy

CPage1dDpy::CPage1dDpy(QWidget* parent)
    : CDisplayPage(parent)
{
    auto* grid = new QGridLayout(this);
    formatEdit = new QLineEdit(this);
    countEdit = new QLineEdit(this);
    scrollEdit = new QLineEdit(this);
    scrollMenu = new CButtonMenu(this);
    widthEdit = new QLineEdit(this);
    heightEdit = new QLineEdit(this);
    grid->addWidget(new QLabel("format", this), 0, 0);
    grid->addWidget(formatEdit, 0, 1);
    grid->addWidget(new QLabel("count(%d)", this), 1, 0);
    grid->addWidget(countEdit, 1, 1);
    grid->addWidget(new QLabel("scroll rate", this), 2, 0);
    grid->addWidget(scrollEdit, 2, 1);
    grid->addWidget(new QLabel("ms", this), 2, 2);
    grid->addWidget(scrollMenu, 2, 3);
    grid->addWidget(new QLabel("plot size(pixels)", this), 3, 0);
    grid->addWidget(widthEdit, 3, 1);
    grid->addWidget(heightEdit, 3, 2);
    // The scroll, width and height edits have no handler of their own; their text is picked up by
    // the next ReadControls.
    connect(formatEdit, &QLineEdit::textChanged, this, [this] { ReadControls(); });
    connect(countEdit, &QLineEdit::textChanged, this, [this] { ReadControls(); });
    connect(scrollMenu, &QPushButton::clicked, this, [this] { fillScrollMenu(scrollMenu, 1024); });
    connect(scrollMenu, &CButtonMenu::commandSent, this, [this](int id) { OnScrollChoice(id); });
}

void CPage1dDpy::SetOwner(CNew1d* record)
{
    options = record;
    if (!options)
        return;
    auto* grid = static_cast<QGridLayout*>(layout());
    // The boxes need the addresses of the record's colours, so they are made at the first binding
    // and not in the constructor.
    if (!backBox) {
        backBox = colorBox("background", &options->backcolor);
        roiBox = colorBox("roi color", &options->roicolor);
        grid->addWidget(backBox, 4, 0);
        grid->addWidget(roiBox, 4, 1);
    }
    formatEdit->setText(options->nameformat);
    RefreshControls();
}

bool CPage1dDpy::ReadControls(bool quiet)
{
    if (!options)
        return true;
    qv::FormExchange x(this, quiet);
    copyFormat(options->nameformat, formatEdit->text());
    readInt(x, countEdit, "count", options->counter);
    readInt(x, scrollEdit, "scroll rate", options->scrollTime, kMaxScrollTime);
    readInt(x, widthEdit, "plot width", options->plotWidth, kMaxPlotSide);
    readInt(x, heightEdit, "plot height", options->plotHeight, kMaxPlotSide);
    return x.Ok();
}

void CPage1dDpy::RefreshControls()
{
    if (!options)
        return;
    // Without the block, setting the count would run ReadControls while the edits below still show
    // old text, and that text would overwrite the record before it is shown.
    const QSignalBlocker block(countEdit);
    countEdit->setText(QString::number(options->counter));
    scrollEdit->setText(QString::number(options->scrollTime));
    widthEdit->setText(QString::number(options->plotWidth));
    heightEdit->setText(QString::number(options->plotHeight));
    paintBox(backBox, options->backcolor);
    paintBox(roiBox, options->roicolor);
}

void CPage1dDpy::OnScrollChoice(int id)
{
    if (!options || id < 1024 || id > 1031)
        return;
    // Typed values are read first because RefreshControls rewrites the number edits from the
    // record. The choice is stored after that, or the old text of the scroll edit would replace
    // it. Id 1026 picks kScrollChoices[2].
    ReadControls();
    options->scrollTime = kScrollChoices[id - 1024];
    RefreshControls();
}

// ---------------------------------------------------------------- symbols

CSymbolCombo::CSymbolCombo(QWidget* parent)
    : QComboBox(parent)
{
    // Wide enough for the words of item 0.
    setIconSize(QSize(std::max(32, fontMetrics().horizontalAdvance("no symbol") + 8), 16));
}

QImage CSymbolCombo::DrawSymbolItem(int n, const CNew1d& o, bool selected, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qv::ColorOf(o.backcolor));
    QPainter p(&image);
    const QColor line = qv::ColorOf(o.linecolor);
    if (n == 0) {
        p.setPen(line);
        p.drawText(image.rect(), Qt::AlignCenter, "no symbol");
    } else {
        p.setPen(line);
        const QBrush brush(line);
        PlotSymbol(&p, n, 4, o.linecolor, &brush).Draw(size.width() / 2, size.height() / 2);
    }
    if (selected) {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size each way,
        // so the rectangle is made one smaller: on a 32 by 16 image the frame ends at column 31
        // and row 15.
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    return image;
}

void CSymbolCombo::Redraw(const CNew1d& o)
{
    // Filling an empty combo moves its current index from -1 to 0. Unblocked, that signal would
    // run ReadControls, which stores the index as the symbol, and would call Redraw again from
    // inside itself.
    const QSignalBlocker block(this);
    // Taken before the list may be rebuilt: on the first call it is -1, so no item gets a frame
    // until the next Redraw.
    const int current = currentIndex();
    if (count() != PlotSymbol::Count()) {
        clear();
        for (int n = 0; n < PlotSymbol::Count(); ++n)
            addItem(QString(), n);
    }
    for (int n = 0; n < PlotSymbol::Count(); ++n)
        setItemIcon(n, QPixmap::fromImage(DrawSymbolItem(n, o, n == current, iconSize())));
}

// ---------------------------------------------------------------- CPage1dEtc

CPage1dEtc::CPage1dEtc(QWidget* parent)
    : CDisplayPage(parent)
{
    auto* grid = new QGridLayout(this);
    const char* sides[4] = { "top", "left", "bottom", "right" };
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(sides[i], this), 0, i);
        axisOn[i] = new QCheckBox("on/off", this);
        axisText[i] = new QCheckBox("text", this);
        grid->addWidget(axisOn[i], 1, i);
        grid->addWidget(axisText[i], 2, i);
        // clicked is not raised by setChecked, so RefreshControls can load these boxes without a
        // blocker.
        connect(axisOn[i], &QCheckBox::clicked, this, [this] { ReadControls(); });
        connect(axisText[i], &QCheckBox::clicked, this, [this] { ReadControls(); });
    }
    fontButton = new QPushButton(this);
    grid->addWidget(new QLabel("font", this), 3, 0);
    grid->addWidget(fontButton, 3, 1);
    colorMenu = new CButtonMenu(this);
    colorLabel = new QLabel(this);
    grid->addWidget(colorLabel, 4, 0);
    grid->addWidget(colorMenu, 4, 1);
    thickEdit = new QLineEdit(this);
    grid->addWidget(new QLabel("line thickness", this), 5, 0);
    grid->addWidget(thickEdit, 5, 1);
    overlayBox = new QCheckBox("overlay lines", this);
    grid->addWidget(overlayBox, 5, 2);
    symbolList = new CSymbolCombo(this);
    grid->addWidget(new QLabel("symbol", this), 6, 0);
    grid->addWidget(symbolList, 6, 1);
    symsizeEdit = new QLineEdit(this);
    grid->addWidget(new QLabel("symbol size", this), 6, 2);
    grid->addWidget(symsizeEdit, 6, 3);
    connect(overlayBox, &QCheckBox::clicked, this, [this] { ReadControls(); });
    connect(thickEdit, &QLineEdit::textEdited, this, [this] { ReadControls(); });
    connect(symsizeEdit, &QLineEdit::textEdited, this, [this] { ReadControls(); });
    connect(symbolList, &QComboBox::currentIndexChanged, this, [this] {
        ReadControls();
        if (options)
            symbolList->Redraw(*options);
    });
    connect(fontButton, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(colorMenu, &QPushButton::clicked, this, [this] {
        colorMenu->ResetMenu();
        colorMenu->AppendMenu(1024, "one color");
        colorMenu->AppendMenu(1025, "color ramp");
        colorMenu->ShowMenu();
    });
    connect(colorMenu, &CButtonMenu::commandSent, this, [this](int id) { OnColorChoice(id); });
}

void CPage1dEtc::SetOptions(int viewKind, CNew1d* record)
{
    kind = viewKind;
    options = record;
    if (!options)
        return;
    if (!axisBox) {
        auto* grid = static_cast<QGridLayout*>(layout());
        axisBox = colorBox("axis color", &options->axiscolor);
        color1Box = colorBox("color 1", &options->linecolor);
        color2Box = colorBox("color 2", &options->linecolor2);
        grid->addWidget(axisBox, 3, 2);
        grid->addWidget(color1Box, 4, 2);
        grid->addWidget(color2Box, 4, 3);
    }
    // Overlaying is offered for 1-D views only, and ReadControls leaves linesOverlayed alone for
    // other kinds, so the hidden box has no effect there.
    overlayBox->setVisible(kind == CMdiView::kKind1d);
    RefreshControls();
}

bool CPage1dEtc::ReadControls(bool quiet)
{
    if (!options)
        return true;
    qv::FormExchange x(this, quiet);
    // ORDER: the options keep left, right, bottom, top; the boxes top, left, bottom, right.
    static const int kSlot[4] = { 3, 0, 2, 1 };
    // i counts the boxes and kSlot gives the record's slot, so the top box, i = 0, is stored at
    // index 3.
    for (int i = 0; i < 4; ++i) {
        options->axisOn[kSlot[i]] = axisOn[i]->isChecked() ? 1 : 0;
        options->axisText[kSlot[i]] = axisText[i]->isChecked() ? 1 : 0;
    }
    readInt(x, thickEdit, "line thickness", options->thick);
    readInt(x, symsizeEdit, "symbol size", options->symsize);
    if (kind == CMdiView::kKind1d)
        options->linesOverlayed = overlayBox->isChecked() ? 1 : 0;
    // The index is -1 while the list is still empty, and the stored symbol must survive that.
    if (symbolList->currentIndex() >= 0)
        options->symbol = symbolList->currentIndex();
    return x.Ok();
}

void CPage1dEtc::RefreshControls()
{
    if (!options)
        return;
    // The same table as in ReadControls; the two must stay equal, or a load followed by a read
    // would swap axes.
    static const int kSlot[4] = { 3, 0, 2, 1 };
    for (int i = 0; i < 4; ++i) {
        axisOn[i]->setChecked(options->axisOn[kSlot[i]] != 0);
        axisText[i]->setChecked(options->axisText[kSlot[i]] != 0);
    }
    thickEdit->setText(QString::number(options->thick));
    symsizeEdit->setText(QString::number(options->symsize));
    overlayBox->setChecked(options->linesOverlayed != 0);
    fontButton->setText(options->axisfont.faceName);
    colorLabel->setText(options->ncolor > 1 ? "color ramp" : "one color");
    color2Box->setVisible(options->ncolor > 1);
    paintBox(axisBox, options->axiscolor);
    paintBox(color1Box, options->linecolor);
    paintBox(color2Box, options->linecolor2);
    {
        // The first Redraw fills the list so that setCurrentIndex has an item to select. The
        // blocker keeps that selection from running ReadControls; a symbol outside the list leaves
        // the current item as it is.
        const QSignalBlocker block(symbolList);
        symbolList->Redraw(*options);
        if (options->symbol >= 0 && options->symbol < PlotSymbol::Count())
            symbolList->setCurrentIndex(options->symbol);
    }
    // A second pass is needed because the frame follows the current index, which the block above
    // may have moved.
    symbolList->Redraw(*options);
}

void CPage1dEtc::OnColorChoice(int id)
{
    if (!options || (id != 1024 && id != 1025))
        return;
    options->ncolor = id == 1025 ? 2 : 1;
    colorLabel->setText(id == 1025 ? "color ramp" : "one color");
    color2Box->setVisible(options->ncolor > 1);
}

void CPage1dEtc::OnFont()
{
    if (!options)
        return;
    qv::FontRecord& f = options->axisfont;
    // f refers to the font inside the record, so after a confirmed choice nothing is copied back
    // and only the button's text is updated.
    if (qv::controls::ChooseFontRecord(this, f))
        fontButton->setText(f.faceName);
}

// ---------------------------------------------------------------- CPage2dDpy

CPage2dDpy::CPage2dDpy(QWidget* parent)
    : CDisplayPage(parent)
{
    auto* grid = new QGridLayout(this);
    formatEdit = new QLineEdit(this);
    countEdit = new QLineEdit(this);
    paletteLabel = new QLabel(this);
    paletteMenu = new CButtonMenu(this);
    scrollEdit = new QLineEdit(this);
    scrollMenu = new CButtonMenu(this);
    radiansLabel = new QLabel(this);
    radiansMenu = new CButtonMenu(this);
    unitsLabel = new QLabel(this);
    unitsMenu = new CButtonMenu(this);
    fullTitle = new QCheckBox("view full title", this);
    grid->addWidget(new QLabel("format", this), 0, 0);
    grid->addWidget(formatEdit, 0, 1);
    grid->addWidget(new QLabel("count (%d)", this), 1, 0);
    grid->addWidget(countEdit, 1, 1);
    grid->addWidget(new QLabel("palette", this), 2, 0);
    grid->addWidget(paletteLabel, 2, 1);
    grid->addWidget(paletteMenu, 2, 2);
    grid->addWidget(new QLabel("scroll rate", this), 3, 0);
    grid->addWidget(scrollEdit, 3, 1);
    grid->addWidget(new QLabel("ms", this), 3, 2);
    grid->addWidget(scrollMenu, 3, 3);
    grid->addWidget(new QLabel("radians", this), 5, 0);
    grid->addWidget(radiansLabel, 5, 1);
    grid->addWidget(radiansMenu, 5, 2);
    grid->addWidget(new QLabel("units", this), 6, 0);
    grid->addWidget(unitsLabel, 6, 1);
    grid->addWidget(unitsMenu, 6, 2);
    grid->addWidget(fullTitle, 7, 0, 1, 2);
    connect(formatEdit, &QLineEdit::textChanged, this, [this] { ReadControls(); });
    connect(countEdit, &QLineEdit::textChanged, this, [this] { ReadControls(); });
    connect(fullTitle, &QCheckBox::clicked, this, [this] { ReadControls(); });
    connect(paletteMenu, &QPushButton::clicked, this, [this] {
        paletteMenu->ResetMenu();
        qv::views::AppendPaletteMenu(paletteMenu->Menu(), 1045);
        paletteMenu->ShowMenu();
    });
    connect(scrollMenu, &QPushButton::clicked, this, [this] { fillScrollMenu(scrollMenu, 1036); });
    connect(radiansMenu, &QPushButton::clicked, this, [this] {
        radiansMenu->ResetMenu();
        radiansMenu->AppendMenu(1024, "degrees");
        radiansMenu->AppendMenu(1025, "radians");
        radiansMenu->ShowMenu();
    });
    connect(unitsMenu, &QPushButton::clicked, this, [this] {
        unitsMenu->ResetMenu();
        for (int i = 0; i < 10; ++i)
            unitsMenu->AppendMenu(1026 + i, kUnitTexts[i]);
        unitsMenu->ShowMenu();
    });
    // One handler serves the four menus, so their id ranges must not overlap: 1024 to 1025
    // radians, 1026 to 1035 units, 1036 to 1043 scroll rates, 1045 and up palettes.
    for (CButtonMenu* b : { paletteMenu, scrollMenu, radiansMenu, unitsMenu })
        connect(b, &CButtonMenu::commandSent, this, [this](int id) { OnMenu(id); });
}

template <class Record>
void CPage2dDpy::SetOptions(Record* record, int viewKind)
{
    kind = viewKind;
    // Keeping the addresses of six fields that both record types have lets the rest of the page
    // ignore which type it edits. The record must stay alive as long as the page uses these
    // pointers.
    options = { record->nameformat, &record->counter, &record->roicolor, &record->scrollTime,
        &record->radians, &record->units };
    bindControls();
}

// The template's body is in a .cpp file, so other translation units can link only against the
// instantiations listed here; a new record type needs its own line.
template void CPage2dDpy::SetOptions(CNew2d* record, int viewKind);
template void CPage2dDpy::SetOptions(CNewRgb* record, int viewKind);

void CPage2dDpy::bindControls()
{
    if (!roiBox) {
        roiBox = colorBox("roi", options.roicolor);
        static_cast<QGridLayout*>(layout())->addWidget(roiBox, 4, 0);
    }
    {
        // Setting the format would otherwise raise textChanged and run ReadControls, which would
        // take in the count and scroll edits before they are loaded from the record.
        const QSignalBlocker block(formatEdit);
        formatEdit->setText(options.nameformat);
    }
    const bool is2d = kind == CMdiView::kKind2d;
    // The palette name belongs to the 2-D owner, so for other kinds the label stays empty and the
    // menu is hidden.
    paletteLabel->setText(is2d ? CNew2d::Instance().palname : "");
    paletteMenu->setVisible(is2d);
    RefreshControls();
}

bool CPage2dDpy::ReadControls(bool quiet)
{
    if (!options.nameformat)
        return true;
    qv::FormExchange x(this, quiet);
    copyFormat(options.nameformat, formatEdit->text());
    readInt(x, countEdit, "count", *options.counter);
    readInt(x, scrollEdit, "scroll rate", *options.scrollTime, kMaxScrollTime);
    // This flag is not in the record but in the settings shared by the 2-D views, so the 2-D and
    // RGB forms change the same one.
    qv::views::twoD().fullTitle = fullTitle->isChecked() ? 1 : 0;
    return x.Ok();
}

void CPage2dDpy::RefreshControls()
{
    if (!options.nameformat)
        return;
    const QSignalBlocker block(countEdit);
    countEdit->setText(QString::number(*options.counter));
    scrollEdit->setText(QString::number(*options.scrollTime));
    radiansLabel->setText(*options.radians ? "radians" : "degrees");
    const int u = *options.units;
    // A units value outside 0 to 9 shows an empty label instead of reading past kUnitTexts.
    unitsLabel->setText(u >= 0 && u < 10 ? kUnitTexts[u] : "");
    fullTitle->setChecked(qv::views::twoD().fullTitle != 0);
    paintBox(roiBox, *options.roicolor);
}

void CPage2dDpy::OnMenu(int id)
{
    if (!options.nameformat)
        return;
    // An id minus the start of its range is the stored value: 1025 stores radians as 1, and 1030
    // stores units as 4.
    if (id == 1024 || id == 1025) {
        *options.radians = id - 1024;
    } else if (id >= 1026 && id <= 1035) {
        *options.units = id - 1026;
    } else if (id >= 1036 && id <= 1043) {
        // Reading first keeps a typed count through the refresh at the end; the scroll choice must
        // come after, or ReadControls would put the edit's text back over it.
        ReadControls();
        *options.scrollTime = kScrollChoices[id - 1036];
    } else if (id >= 1045) {
        // A palette; stored as the 2-D owner's even on the RGB form.
        for (const PaletteMenuItem& item : CPal::PaletteMenu(1045)) {
            if (item.id != id)
                continue;
            // The loop finds the item by id because PaletteFromMenu takes its text as well as its
            // index, plus a function that asks for a file. An empty name leaves the stored palette
            // as it was.
            const std::string name = CPal::PaletteFromMenu(
                id - 1045, item.text, [this] { return qv::ChooseExistingFile(this, "palette"); });
            if (!name.empty()) {
                std::snprintf(CNew2d::Instance().palname, 128, "%s", name.c_str());
                if (kind == CMdiView::kKind2d)
                    paletteLabel->setText(QString::fromStdString(name));
            }
            break;
        }
    } else {
        return;
    }
    RefreshControls();
}

} // namespace qv::display
