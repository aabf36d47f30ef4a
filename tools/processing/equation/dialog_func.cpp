/*
 * Lists the built-in functions and turns the selected one into a call appended to the caller's
 * string. A new selection or axis variant leads to UpdatePanel, which keeps DescribeFunction's
 * answer in detail and spreads it over the widgets. The variant menu and OnOK then work from that
 * same detail, so it has to be current before either runs. The target string is touched only in
 * OnOK, so leaving through "close" keeps it as it was.
 */
#include "tools/processing/equation/dialog_func.h"

#include "core/diagnostics.h"
#include "lang/functions.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"
#include "shell/modal.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <cstring>

using namespace qv::proc;

namespace {

constexpr int kCmdReport = 25177;
constexpr int kCmdList = 25182;
// Id of the first variant entry; entry k is sent as 1024 + k, so 1026 picks variant 2. The
// commandSent handler takes 1024 to 1030 and ignores other ids.
constexpr int kCmdVariant0 = 1024;

} // namespace

// Keeps target as a bare pointer without owning it, so the string must outlive the dialog.
CDialogFunc::CDialogFunc(QWidget* caller, std::string* target, std::function<void()> readCaller)
    : QDialog(caller)
    , target_(target)
    , readCaller_(std::move(readCaller))
{
    setObjectName("dialog_func");
    setWindowTitle("available functions");
    list = new QTreeWidget(this);
    list->setObjectName("function_list");
    list->setGeometry(8, 8, 345, 250);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({ "function", "description" });
    list->setColumnWidth(0, 75);
    list->setColumnWidth(1, 250);

    toolbar = new QToolBar(this);
    for (const auto& [id, text] : { std::pair { kCmdReport, "details" }, { kCmdList, "list" } }) {
        QAction* a = toolbar->addAction(text);
        a->setData(id);
        a->setCheckable(true);
        a->setChecked(id == kCmdReport);
        // The init capture makes a plain copy of id, because a structured binding cannot be
        // captured by name before C++20.
        connect(a, &QAction::triggered, this, [this, id = id] { SetDetails(id == kCmdReport); });
    }
    qv::controls::ApplyCommandIcons(toolbar);
    toolbar->move(list->geometry().right() + 5, 5);
    toolbar->resize(toolbar->sizeHint());

    variantButton = new CButtonMenu(this);
    variantButton->setText("variant");
    variantButton->setGeometry(362, 40, 80, 22);
    variantButton->hide();
    connect(variantButton, &QPushButton::clicked, this, [this] { ShowVariantMenu(); });
    connect(variantButton, &CButtonMenu::commandSent, this, [this](int id) {
        if (id >= kCmdVariant0 && id <= kCmdVariant0 + 6)
            ChooseVariant(id - kCmdVariant0);
    });
    variantLabel = new QLabel("xyzt general", this);
    variantLabel->setGeometry(448, 40, 150, 22);

    for (int j = 0; j < kPickerArgs; ++j) {
        const int y = 270 + 26 * j;
        auto* e = new CEditData(this);
        e->setGeometry(8, y, 120, 22);
        e->setEnabled(false);
        argEdits[std::size_t(j)] = e;
        auto* m = new QLabel(this);
        m->setGeometry(136, y, 460, 22);
        meaningLabels[std::size_t(j)] = m;
    }
    auto* example = new QLabel("example:", this);
    example->setGeometry(8, 430, 80, 20);
    for (int k = 0; k < kPickerExamples; ++k) {
        auto* l = new QLabel(this);
        l->setGeometry(90, 430 + 20 * k, 500, 20);
        exampleLabels[std::size_t(k)] = l;
    }
    insertButton = new QPushButton("insert into equation", this);
    insertButton->setGeometry(8, 580, 150, 26);
    insertButton->setDefault(true);
    closeButton = new QPushButton("close", this);
    closeButton->setGeometry(170, 580, 80, 26);
    connect(insertButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });
    resize(606, 616);

    for (int row : PickerEntries()) {
        const EvalFunc& f = eval_functions[row];
        auto* item = new QTreeWidgetItem(list);
        // The length search stops at sizeof f.name, so a name without a terminating zero in that
        // space is cut there.
        item->setText(0, QString::fromLatin1(f.name, int(strnlen(f.name, sizeof f.name))));
        item->setText(1, QString::fromUtf8(f.help[0]));
    }
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdatePanel(); });
    // Nothing is selected yet and no signal has fired, so this call puts the panel into its empty
    // state.
    UpdatePanel();
}

int CDialogFunc::Run()
{
    return qv::execModal(*this);
}

// Sets both check marks because the two actions are not in an exclusive group. Clicking "details"
// while it is checked would switch it off; here it is set again, and "list" is cleared.
void CDialogFunc::SetDetails(bool report)
{
    list->setColumnHidden(1, !report);
    list->header()->setVisible(report);
    for (QAction* a : toolbar->actions())
        a->setChecked((a->data().toInt() == kCmdReport) == report);
}

void CDialogFunc::SelectFunction(int listIndex)
{
    // An index outside the list yields a null item, so the old selection stays and the panel is
    // only refreshed.
    if (QTreeWidgetItem* item = list->topLevelItem(listIndex)) {
        list->clearSelection();
        item->setSelected(true);
        list->setCurrentItem(item);
    }
    UpdatePanel();
}

void CDialogFunc::ChooseVariant(int index)
{
    // The variant outlives a change of function: UpdatePanel passes it along with whatever row is
    // selected next.
    variant = index;
    UpdatePanel();
}

void CDialogFunc::ShowVariantMenu()
{
    variantButton->ResetMenu();
    const std::vector<std::string> items = VariantMenu(detail.kind);
    for (std::size_t k = 0; k < items.size(); ++k)
        variantButton->AppendMenu(kCmdVariant0 + int(k), QString::fromStdString(items[k]));
    if (!items.empty())
        variantButton->ShowMenu();
}

void CDialogFunc::UpdatePanel()
{
    qv::Guarded("CDialogFunc::UpdatePanel", [&] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        // An item's position in the list, not its eval_functions row, goes to DescribeFunction; -1
        // stands for no selection.
        const int index = chosen.isEmpty() ? -1 : list->indexOfTopLevelItem(chosen.front());
        detail = DescribeFunction(index, variant);
        // With two labels, fields 0 and 1 are enabled and filled and the others are blanked.
        // meanings is read at the same index, so it must be at least as long as labels. Arguments
        // already typed are overwritten, also when only the variant changes.
        for (std::size_t j = 0; j < argEdits.size(); ++j) {
            const bool shown = j < detail.labels.size();
            argEdits[j]->setEnabled(shown);
            argEdits[j]->setText(shown ? QString::fromStdString(detail.labels[j]) : QString());
            meaningLabels[j]->setText(
                shown ? QString::fromStdString(detail.meanings[j]) : QString());
        }
        for (std::size_t k = 0; k < exampleLabels.size(); ++k)
            exampleLabels[k]->setText(k < detail.examples.size()
                    ? QString::fromStdString(detail.examples[k])
                    : QString());
        variantButton->setVisible(detail.showVariant);
        variantLabel->setText(QString::fromStdString(detail.variantLabel));
        if (index >= 0)
            setWindowTitle(QString::fromStdString(detail.title));
    });
}

void CDialogFunc::OnOK()
{
    qv::Guarded("CDialogFunc::OnOK", [&] {
        // Has to come before AppendCall: it replaces the target with the caller's current text,
        // and run afterwards it would wipe out the appended call.
        if (readCaller_)
            readCaller_();
        std::array<std::string, kPickerArgs> args;
        for (std::size_t j = 0; j < args.size(); ++j)
            args[j] = argEdits[j]->text().toStdString();
        if (target_)
            AppendCall(*target_, detail, args);
    });
    // The Accepted result tells the caller to copy the extended string back into its controls.
    accept();
}
