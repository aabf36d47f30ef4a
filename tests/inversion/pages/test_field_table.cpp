// The wave-inversion window's number fields typed into as a user does, one key at a time:
// every field keeps what was typed, "continue>>" takes a number or gives the exchange's message
// with the focus, and a frequency, a field of view or a cut-off the run cannot use is refused
// before anything runs.

#include "inversion/model/page_lfe.h"
#include "inversion/model/page_mask.h"
#include "inversion/model/page_output.h"
#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "shell/modal.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/support/field_table.h"
#include "tests/support/recording_host.h"
#include "tests/support/window_input.h"

#include "core/data_space.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace qv::test {
namespace {

class MuFieldTable : public ::testing::Test {
protected:
    MuFieldTable()
    {
        ModalHooks hooks;
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
        // Oblique waves over a 3-D volume: 2 slices of 8 phase offsets.
        for (const char* name : { "mag", "wave" }) {
            COstData* a = space.NewData(kTypeR4, 17, 6, 2, 8, 1, 1, name);
            auto* v = static_cast<float*>(a->GetBuffer());
            for (uint64_t i = 0; i < a->GetCount(); ++i) {
                const uint64_t x = i % 17, y = (i / 17) % 6, t = i / (17 * 6 * 2);
                v[i] = name[0] == 'm' ? 100.0f
                                      : float(std::sin(0.7 * double(x) + 0.3 * double(y) + 0.785 * double(t)));
            }
        }
        form = std::make_unique<CFormMu>();
        form->resize(700, 420);
        form->show();
        QApplication::processEvents();
        auto* data = qobject_cast<CPageMuData*>(sheet().PageWidget(0));
        for (int row = 0; row < 2; ++row) {
            data->NameEdit(row)->clear();
            QTest::keyClicks(data->NameEdit(row), row == 0 ? "mag" : "wave");
        }
    }
    ~MuFieldTable() override
    {
        form.reset();
        setModalHooks({});
    }
    CMuSheet& sheet() { return *form->Sheet(); }
    // The page of a sheet position made the last one, as the user gets there: an earlier tab
    // throws the later pages away, "continue>>" makes the next one.
    void reach(int index)
    {
        if (sheet().count() > index + 1)
            clickTab(sheet(), index);
        for (int guard = 0; sheet().count() < index + 1 && guard < 8; ++guard) {
            if (sheet().currentIndex() != sheet().count() - 1)
                clickTab(sheet(), sheet().count() - 1);
            clickContinue(sheet());
        }
        ASSERT_EQ(sheet().count(), index + 1) << form->StatusLabel()->text().toStdString();
        if (sheet().currentIndex() != index)
            clickTab(sheet(), index);
    }
    QLineEdit* field(int index, int id)
    {
        reach(index);
        return child<QLineEdit>(sheet().PageWidget(index), id);
    }
    // A field of a page; value reads what the run takes (the driver record, written when
    // "continue>>" validates the page) unless readsWhileTyping.
    ExchangedField pageField(const char* label, FieldKind kind, int page, int id,
        std::function<double()> value, bool readsWhileTyping = false)
    {
        ExchangedField f;
        f.label = label;
        f.kind = kind;
        f.edit = [this, page, id] { return field(page, id); };
        f.use = [this] { clickContinue(sheet()); };
        f.value = std::move(value);
        f.readsWhileTyping = readsWhileTyping;
        return f;
    }
    inversion_params& rec() { return form->Model().rec; }

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    RecordingHost host;
    ScopedHost useHost { host };
    std::vector<std::string> messages;
    std::unique_ptr<CFormMu> form;
};

constexpr int kParams = 1, kMask = 2, kFilter = 4;

TEST_F(MuFieldTable, ParamsPageAndCountTakeWhatWasTypedOrSayWhy)
{
    std::vector<ExchangedField> fields = {
        pageField("frequency", FieldKind::Number, kParams, 20770, [this] { return double(rec().mech_freq); }),
        pageField("fov x", FieldKind::Number, kParams, 20767, [this] { return double(rec().fov[0]); }),
        pageField("fov y", FieldKind::Number, kParams, 20768, [this] { return double(rec().fov[1]); }),
        pageField("fov z", FieldKind::Number, kParams, 20769, [this] { return double(rec().fov[2]); }),
        pageField("harmonic number", FieldKind::Whole, kParams, 20774,
            [this] { return double(rec().harmonic_number); }),
        pageField("phase offsets", FieldKind::Whole, kParams, 20778, [this] { return double(rec().n_offsets); }),
        pageField("menc", FieldKind::Number, kParams, 20776, [this] { return double(rec().menc); }),
    };
    // Phase offsets that are none count none.
    fields[5].effect = [](double v) { return v > 0 ? v : 0.0; };
    fields[5].base = "8";
    fields[4].base = "1";
    ExchangedField count;
    count.label = "count";
    count.kind = FieldKind::Whole;
    count.edit = [this] {
        reach(kParams);
        return form->findChild<QLineEdit*>(QString::number(CFormMu::kCount));
    };
    count.use = [this] { clickContinue(sheet()); };
    count.value = [this] { return double(form->Model().outputs.count); };
    count.base = "1";
    count.readsWhileTyping = true;
    fields.push_back(count);
    for (const ExchangedField& f : fields)
        CheckFieldTable(f, messages);

    // The bounds of the phase range are the user's for "other".
    reach(kParams);
    auto* range = child<QComboBox>(sheet().PageWidget(kParams), 20784);
    range->setCurrentIndex(range->count() - 1);
    for (auto [label, id, k] : { std::tuple { "min", 20782, 0 }, std::tuple { "max", 20781, 1 } }) {
        ExchangedField f = pageField(label, FieldKind::Number, kParams, id,
            [this, k = k] { return double(rec().phase_range[k]); });
        f.edit = [this, id = id] {
            reach(kParams);
            auto* r = child<QComboBox>(sheet().PageWidget(kParams), 20784);
            if (r->currentIndex() != r->count() - 1)
                r->setCurrentIndex(r->count() - 1);
            return child<QLineEdit>(sheet().PageWidget(kParams), id);
        };
        CheckFieldTable(f, messages);
    }
}

TEST_F(MuFieldTable, MaskAndFilterPagesTakeWhatWasTypedOrSayWhy)
{
    auto mask = [this]() -> MuMaskPage* {
        return static_cast<MuMaskPage*>(form->Model().PageOf(MuPageKind::Mask));
    };
    auto maskValue = [mask](int MuMaskPage::*member) {
        return [mask, member] { return mask() ? double(mask()->*member) : std::nan(""); };
    };
    // The counts are the user's once their limits are on. (The amplitude threshold shows only
    // without the set's mask defaults, which the window's own set always has.)
    reach(kMask);
    for (int id : { 20697, 20699 }) {
        auto* box = child<QAbstractButton>(sheet().PageWidget(kMask), id);
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
    }
    for (const ExchangedField& f : {
             pageField("mag threshold", FieldKind::Whole, kMask, 20689, maskValue(&MuMaskPage::magThreshold), true),
             pageField("limit regions", FieldKind::Whole, kMask, 20694, maskValue(&MuMaskPage::regionCount), true),
             pageField("limit voids", FieldKind::Whole, kMask, 20695, maskValue(&MuMaskPage::voidCount), true) })
        CheckFieldTable(f, messages);

    // A band filter with an order shows every field of the page.
    auto filterField = [this](const char* label, FieldKind kind, int id, std::function<double()> value) {
        ExchangedField f = pageField(label, kind, kFilter, id, std::move(value), true);
        f.edit = [this, id] {
            reach(kFilter);
            auto* type = child<QComboBox>(sheet().PageWidget(kFilter), 20648);
            if (type->currentIndex() != 5)
                type->setCurrentIndex(5);
            return child<QLineEdit>(sheet().PageWidget(kFilter), id);
        };
        return f;
    };
    MuParamSet& set = form->Model().set;
    for (ExchangedField f : {
             filterField("cutoff", FieldKind::Number, 20630, [&set] { return double(set.prefilter.cut[0]); }),
             filterField("cutoff 2", FieldKind::Number, 20631, [&set] { return double(set.prefilter.cut[1]); }),
             filterField("order", FieldKind::Whole, 20636, [&set] { return double(set.prefilter.order); }) }) {
        f.base = f.label == "cutoff 2" ? "40" : f.label == "order" ? "4" : "2";
        CheckFieldTable(f, messages);
    }
}

TEST_F(MuFieldTable, OutputAndLfePagesTakeWhatWasTypedOrSayWhy)
{
    constexpr int kOutput = 5, kLfe = 6;
    auto output = [this]() -> MuOutputPage* {
        return static_cast<MuOutputPage*>(form->Model().PageOf(MuPageKind::Output));
    };
    auto lfe = [this]() -> MuLfePage* { return static_cast<MuLfePage*>(form->Model().PageOf(MuPageKind::Lfe)); };
    // The interpolated series' offsets are the user's with that output on.
    auto outputEdit = [this](int id) {
        return [this, id] {
            reach(kOutput);
            auto* interp = child<QAbstractButton>(sheet().PageWidget(kOutput), 20749);
            if (!interp->isChecked())
                QTest::mouseClick(interp, Qt::LeftButton, {}, QPoint(6, interp->height() / 2));
            return child<QLineEdit>(sheet().PageWidget(kOutput), id);
        };
    };
    auto of = [](auto page, auto member) {
        return [page, member] { return page() ? double(page()->*member) : std::nan(""); };
    };
    // (The gradient's amplitude and pairs are never shown: no user types into them.)
    ExchangedField offsets = pageField("offsets", FieldKind::Whole, kOutput, 20747, of(output, &MuOutputPage::ninterp), true);
    offsets.edit = outputEdit(20747);
    CheckFieldTable(offsets, messages);

    // The filter bank is the user's without the defaults; "continue>>" on the last page
    // validates every page. Its fields have no change handler: they are read when used.
    auto lfeEdit = [this](int id) {
        return [this, id] {
            reach(kLfe);
            auto* defaults = child<QAbstractButton>(sheet().PageWidget(kLfe), 20670);
            if (defaults->isChecked())
                QTest::mouseClick(defaults, Qt::LeftButton, {}, QPoint(6, defaults->height() / 2));
            return child<QLineEdit>(sheet().PageWidget(kLfe), id);
        };
    };
    ExchangedField base = pageField("base freq", FieldKind::Number, kLfe, 20665, of(lfe, &MuLfePage::baseFreq));
    base.edit = lfeEdit(20665);
    ExchangedField bands = pageField("bands", FieldKind::Whole, kLfe, 20664, of(lfe, &MuLfePage::bands));
    bands.edit = lfeEdit(20664);
    for (const ExchangedField& f : { base, bands })
        CheckFieldTable(f, messages);
}

// "view it" with a filter bank the estimate cannot use runs nothing and says which field.
TEST_F(MuFieldTable, AnUnusableFilterBankRunsNothing)
{
    constexpr int kLfe = 6;
    reach(kLfe);
    auto* defaults = child<QAbstractButton>(sheet().PageWidget(kLfe), 20670);
    QTest::mouseClick(defaults, Qt::LeftButton, {}, QPoint(6, defaults->height() / 2));
    ASSERT_FALSE(defaults->isChecked());
    struct Case {
        int id;
        const char* typed;
        const char* status;
    };
    for (const Case& c : { Case { 20665, "0", "set: base freq > 0" }, Case { 20665, "-1", "set: base freq > 0" },
             Case { 20664, "0", "set: bands > 0" } }) {
        SCOPED_TRACE(c.typed);
        TypeThroughWindow(field(kLfe, 20665), "1");
        TypeThroughWindow(field(kLfe, 20664), "6");
        TypeThroughWindow(field(kLfe, c.id), c.typed);
        const int arrays = space.GetCount();
        ClickThroughWindow(child<QPushButton>(sheet().PageWidget(kLfe), 20685));
        QApplication::processEvents();
        EXPECT_EQ(form->StatusLabel()->text().toStdString(), c.status);
        EXPECT_EQ(space.GetCount(), arrays);
        EXPECT_EQ(form->LastSteps(), 0);
    }
}

// A text that does not read yet stays as typed while the user goes on to another field and
// types there (the page shows the values after every edit).
TEST_F(MuFieldTable, ATextThatDoesNotReadStaysWhileAnotherFieldIsTyped)
{
    for (const char* typed : { "3,5", "1e39", "nan", "-", "" }) {
        TypeThroughWindow(field(kParams, 20770), typed);
        TypeThroughWindow(field(kParams, 20767), "0.25");
        EXPECT_EQ(field(kParams, 20770)->text().toStdString(), typed);
        TypeThroughWindow(field(kParams, 20778), "8");
        EXPECT_EQ(field(kParams, 20770)->text().toStdString(), typed);
    }
}

// What "continue>>" on the params page says about a number the run cannot use; nothing is
// described in the history and no later page is made.
TEST_F(MuFieldTable, UnusableFrequencyOrFieldOfViewIsRefusedByName)
{
    struct Case {
        int id;
        const char* typed;
        const char* status;
    };
    for (const Case& c : { Case { 20770, "0", "set: frequency > 0" }, Case { 20770, "-60", "set: frequency > 0" },
             Case { 20767, "0", "set: fov x > 0" }, Case { 20768, "-0.2", "set: fov y > 0" },
             Case { 20769, "0", "set: fov z > 0" } }) {
        SCOPED_TRACE(c.typed);
        // Good values first, then the one the run cannot use.
        for (int id : { 20770, 20767, 20768, 20769 })
            TypeThroughWindow(field(kParams, id), id == 20770 ? "60" : "0.2");
        TypeThroughWindow(field(kParams, c.id), c.typed);
        host.history.clear();
        clickContinue(sheet());
        EXPECT_EQ(form->StatusLabel()->text().toStdString(), c.status);
        EXPECT_EQ(sheet().count(), 1);
        for (const std::string& line : host.history)
            EXPECT_EQ(line.find("mechanical frequency"), std::string::npos) << line;
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(MuFieldTable, AFilterCutOffOfZeroRunsNoFilter)
{
    reach(kFilter);
    auto* type = child<QComboBox>(sheet().PageWidget(kFilter), 20648);
    type->setCurrentIndex(1);
    TypeThroughWindow(field(kFilter, 20630), "0");
    const int arrays = space.GetCount();
    clickContinue(sheet());
    EXPECT_EQ(form->StatusLabel()->text().toStdString(), "set: cutoff > 0");
    EXPECT_EQ(space.GetCount(), arrays); // no filtered phase was made
}

} // namespace
} // namespace qv::test
