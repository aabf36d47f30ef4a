/*
 * Lets the user set the zoom of the tool's windows from a form. Drawing the form takes the zooms
 * out of the current window's look into zoomX and zoomY and shows them. "zoom it" and the preset
 * menus go the other way: they put new values into those two fields and then write them into the
 * looks of the tool's windows. Whether x and y differ and whether frames are refitted are options
 * of the tool object, so they outlast the form and are read and written with the preferences.
 */
#include "tools/display/zoom.h"

#include "core/host.h"
#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/model/tool_slots.h"
#include "tools/display/form_fit.h"
#include "views/base/view_base.h"
#include "views/base/view_image.h"
#include "views/tool_hooks.h"

#include <QCheckBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

using namespace qv::display;

CZoom::CZoom()
    : CMfiTool(0xa0000, "zoom", "CZoom")
{
}

CMfiForm* CZoom::CreateForm()
{
    return new CFormZoom(this);
}

CZoom& zoomTool()
{
    // Built on the first call and kept until the program ends, so the pointer given to the tool
    // slot and the options used by the preference callbacks stay valid.
    static CZoom tool;
    return tool;
}

CFormZoom::CFormZoom(CZoom* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* grid = new QGridLayout(this);
    nameLabel = new QLabel("name", this);
    grid->addWidget(nameLabel, 0, 0, 1, 4);
    zoomLabel = new QLabel("zoom", this);
    xEdit = new QLineEdit(this);
    xPresets = new CButtonMenu(this);
    grid->addWidget(zoomLabel, 1, 0);
    grid->addWidget(xEdit, 1, 1);
    grid->addWidget(xPresets, 1, 2);
    grid->addWidget(new QLabel("y", this), 2, 0);
    yEdit = new QLineEdit(this);
    yPresets = new CButtonMenu(this);
    grid->addWidget(yEdit, 2, 1);
    grid->addWidget(yPresets, 2, 2);
    fit = new QCheckBox("window to fit", this);
    fit->setChecked(owner->options.fitToWindow != 0);
    grid->addWidget(fit, 3, 0, 1, 2);
    link = new QPushButton(this);
    grid->addWidget(link, 1, 3);
    zoomIt = new QPushButton("zoom it", this);
    grid->addWidget(zoomIt, 3, 2);
    auto* close = new QPushButton("close", this);
    grid->addWidget(close, 3, 3);
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });
    connect(zoomIt, &QPushButton::clicked, this, [this] { OnZoomIt(); });
    connect(link, &QPushButton::clicked, this, [this] { OnLink(); });
    // Wires one preset button. The inner lambdas copy the button and its first id because they run
    // long after the constructor's locals are gone. Ids run upward from first: x has 1024 to 1032
    // and y starts at 1033, so a tenth x preset would be taken for the first y preset.
    auto presets = [this](CButtonMenu* button, int first) {
        connect(button, &QPushButton::clicked, this, [button, first] {
            button->ResetMenu();
            for (int i = 0; i < kZoomPresetCount; ++i)
                button->AppendMenu(first + i, ZoomPresetText(i));
            button->ShowMenu();
        });
        // Both menus report to the same slot, which tells x from y by the id range alone.
        connect(button, &CButtonMenu::commandSent, this, [this](int id) { OnPreset(id); });
    };
    presets(xPresets, 1024);
    presets(yPresets, 1033);
}

namespace {

// The link button's pictures: two chain links joined while x and y share one zoom, pulled
// apart while they are separate.
QIcon linkIcon(bool separate)
{
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // Separate links cover x 1 to 10 and 14 to 23, leaving a gap of 4 pixels; joined ones cover 2
    // to 14 and 10 to 22 and so overlap by 4.
    if (separate) {
        p.drawRoundedRect(QRectF(1, 4, 9, 8), 4, 4);
        p.drawRoundedRect(QRectF(14, 4, 9, 8), 4, 4);
    } else {
        p.drawRoundedRect(QRectF(2, 4, 12, 8), 4, 4);
        p.drawRoundedRect(QRectF(10, 4, 12, 8), 4, 4);
    }
    return QIcon(pixmap);
}

} // namespace

// Draws the picture at the first request and keeps it in the form, so the returned reference holds
// as long as the form does.
const QIcon& CFormZoom::linkPicture(bool separate)
{
    QIcon& icon = linkPictures_[separate ? 1 : 0];
    if (icon.isNull())
        icon = linkIcon(separate);
    return icon;
}

void CFormZoom::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    CZoom& z = zt();
    zoomLabel->setText("zoom");
    fit->setChecked(z.options.fitToWindow != 0);
    // Asking for both pictures here also creates them; the history line ends in "1 1" when both
    // could be made.
    const bool linked = !linkPicture(false).isNull();
    const bool separate = !linkPicture(true).isNull();
    qv::host().historyText("OnInitialUpdate " + std::to_string(int(linked)) + " "
        + std::to_string(int(separate)) + "\r\n");
    link->setIcon(linkPicture(z.options.separate != 0));
    qv::host().historyText("SetBitmap\r\n");
}

void CFormZoom::OnDraw()
{
    CZoom& z = zt();
    WindowItem* item = z.FindCurrentWindow();
    bool on = item && item->view;
    if (on) {
        if (auto* v = dynamic_cast<CViewBase*>(item->view); v && v->Look()) {
            // An RGB window keeps its zoom in another plane than a palette window, so the kind
            // decides which one is read. Without a look the form goes on showing the zooms it had.
            const CLookPlane& plane
                = (item->kind & CMdiView::kKindRgb) ? v->Look()->planes[1] : v->Look()->PalPlane();
            zoomX = plane.zoomX;
            zoomY = plane.zoomY;
        }
    }
    // The window's name, or none once the window has gone.
    std::string text;
    if (on)
        z.DescribeWindows(text);
    nameLabel->setText(QString::fromStdString(text));
    std::string x, y;
    FormatFloat(x, "default", zoomX);
    FormatFloat(y, "default", zoomY);
    xEdit->setText(QString::fromStdString(x));
    yEdit->setText(QString::fromStdString(y));
    for (QWidget* w : std::initializer_list<QWidget*> { link, fit, xEdit, xPresets, zoomIt })
        w->setEnabled(on);
    // With linked zooms y follows x, so its edit and presets are open only in separate mode.
    yEdit->setEnabled(on && z.options.separate);
    yPresets->setEnabled(on && z.options.separate);
    zoomLabel->setText(ZoomLabel(z.options.separate));
    link->setIcon(linkPicture(z.options.separate != 0));
    link->setToolTip(z.options.separate ? "x and y zoom separate" : "x and y zoom linked");
    // "x zoom" and a long window name are shown whole.
    RefitForm(*this);
}

// Takes over the check box alone. The zoom texts are left to OnZoomIt, which has to validate them,
// and the link state changes in OnLink.
void CFormZoom::readControls()
{
    zt().options.fitToWindow = fit->isChecked() ? 1 : 0;
}

// Skips an empty item, a view of another class and a view without a look. When ApplyZoomToLook
// returns false the view is not redrawn.
void CFormZoom::ApplyZoom(WindowItem* item)
{
    auto* view = item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
    if (!view || !view->Look())
        return;
    readControls();
    if (!ApplyZoomToLook(*view->Look(), item->kind, zoomX, zoomY))
        return;
    // 2-D and RGB images alike: the zoom limit, then a refit of the frame only with "window
    // to fit" ticked.
    if (auto* image = dynamic_cast<CViewImage*>(view))
        image->ImageZoom(zt().options.fitToWindow != 0);
    else
        static_cast<CMdiView*>(view)->Redraw(true, false);
}

void CFormZoom::applyAll()
{
    readControls();
    CZoom& z = zt();
    int n = z.GetWindowCount();
    for (int i = 0; i < n; ++i)
        ApplyZoom(z.GetWindow(i));
}

void CFormZoom::OnZoomIt()
{
    // A zoom that is no positive number is ignored.
    float x = ReadZoom(xEdit->text().toStdString());
    if (x == 0.0f)
        return;
    zoomX = x;
    // In separate mode both texts must be usable before applyAll runs; an unusable y leaves the
    // windows as they are.
    if (zt().options.separate) {
        float y = ReadZoom(yEdit->text().toStdString());
        if (y == 0.0f)
            return;
        zoomY = y;
    } else {
        yEdit->setText(xEdit->text());
        zoomY = zoomX;
    }
    applyAll();
}

void CFormZoom::OnPreset(int id)
{
    // Id 1026 gives preset 2 for x, and for y as well while the zooms are linked. Id 1035 gives
    // 1035 - 1033 = 2, the same preset for y alone.
    if (id >= 1024 && id <= 1032) {
        const char* text = ZoomPresetText(id - 1024);
        zoomX = ReadZoom(text);
        xEdit->setText(text);
        if (!zt().options.separate) {
            zoomY = zoomX;
            yEdit->setText(text);
        }
    } else if (id >= 1033 && id <= 1041) {
        const char* text = ZoomPresetText(id - 1033);
        zoomY = ReadZoom(text);
        yEdit->setText(text);
    } else {
        return;
    }
    applyAll();
}

// Switches the mode without zooming a window: OnDraw reads the current window's zooms back, and y
// is made equal to x at the next "zoom it" or x preset.
void CFormZoom::OnLink()
{
    CZoom& z = zt();
    z.options.separate = z.options.separate ? 0 : 1;
    readControls();
    OnDraw();
}

namespace qv {

void RegisterZoomTool(COstrelApp& app)
{
    CZoom& tool = zoomTool();
    FillToolSlot("CZoom", &tool);
    // The callbacks capture nothing and reach the one tool object through zoomTool(), so options
    // loaded before a form exists are shown when the form is made.
    app.templates.provide("CZoom", [] { return zoomTool().NewTemplate(); });
    app.preferences.set(
        PrefComponent::Zoom,
        [](OptionReader& reader) { ScanfZoomOption(reader, zoomTool().options); },
        [](std::FILE* file) { PrintfZoomOptions(file, zoomTool().options); });
}

} // namespace qv
