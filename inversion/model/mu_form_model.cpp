/*
 * Runs a sheet of pages that grows one page at a time. Open() makes the first page, and
 * OnNextPage() validates what exists and appends the next kind. Values pass from a page into the
 * shared working set through Store() and back through Load(), so the page being left must store
 * before another loads. Validation carries the settings on into the driver record, which
 * DescribeData() and DecideWaveSamples() read together with the set. When a page fails, an earlier
 * or failing page becomes active, the pages after it are destroyed and the reason goes to the
 * status text.
 */
#include "inversion/model/mu_form_model.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "inversion/model/inversion_host.h"

#include <algorithm>

namespace qv {

// The first six bits follow the sheet order, but Lfe has 0x400 where a shift by its index would
// give 0x40, so the mapping has to stay a table. A value outside the enum gives 0, which no mask
// selects.
unsigned MuPageBit(MuPageKind kind)
{
    switch (kind) {
    case MuPageKind::Data:
        return 0x1;
    case MuPageKind::Params:
        return 0x2;
    case MuPageKind::Mask:
        return 0x4;
    case MuPageKind::Wrap:
        return 0x8;
    case MuPageKind::Filter:
        return 0x10;
    case MuPageKind::Output:
        return 0x20;
    case MuPageKind::Lfe:
        return 0x400;
    }
    return 0;
}

CDataSpace& MuPage::Space() const
{
    return form_.Space();
}

void MuPage::History(const std::string& text)
{
    host().historyText(text);
}

MuFormModel::MuFormModel(CDataSpace* space)
    : outputs(space)
    , space_(space)
{
    // The set is copied, so edits made in the form do not reach the program's list.
    if (const MuParamSet* defaults = muOptions().GetSet(0))
        set = *defaults;
    // The record starts without arrays, sizes or outputs, its plane-store scale 1.
}

MuFormModel::~MuFormModel() = default;

CDataSpace& MuFormModel::Space() const
{
    return space_ ? *space_ : globalDataSpace();
}

// An index outside the sheet gives null. ActivePage() relies on this before Open(), when active_
// is 0 but there are no pages.
MuPage* MuFormModel::Page(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

MuPage* MuFormModel::PageOf(MuPageKind kind) const
{
    for (const auto& p : pages_)
        if (p->Kind() == kind)
            return p.get();
    return nullptr;
}

void MuFormModel::Open()
{
    // A second call leaves an already built sheet and its active page untouched.
    if (!pages_.empty())
        return;
    addPage(MuPageKind::Data);
    active_ = 0;
    if (MuPage* p = Page(0))
        p->Load();
    sheetChange();
    SetStatus("");
}

// Appends at the end, so callers must add kinds in sheet order. Nothing is added without a maker
// or when it returns null; callers see this from the page count, and they also send the sheet
// notification.
void MuFormModel::addPage(MuPageKind kind)
{
    if (!makePage)
        return;
    std::unique_ptr<MuPage> page = makePage(kind);
    if (page)
        pages_.push_back(std::move(page));
}

void MuFormModel::makeActive(int index, bool store)
{
    if (index < 0 || index >= PageCount())
        return;
    // Store() runs while active_ still names the old page. When the requested page is already
    // active it is not stored, only loaded again from the set.
    if (store && index != active_)
        if (MuPage* old = Page(active_))
            old->Store();
    active_ = index;
    Page(active_)->Load();
}

void MuFormModel::SetActive(int index)
{
    if (index < 0 || index >= PageCount() || index == active_)
        return;
    makeActive(index, true);
    sheetChange();
}

void MuFormModel::DiscardLaterPages()
{
    if (discardLater())
        sheetChange();
}

bool MuFormModel::discardLater()
{
    if (PageCount() <= active_ + 1)
        return false;
    // Popping destroys the page without storing it. With page 1 active out of four, pages 3 and 2
    // go and two remain; pointers to the removed pages become invalid.
    while (PageCount() > active_ + 1)
        pages_.pop_back();
    return true;
}

// Pages are validated and added only when the active page is the last one. With Data and Params
// present and Params active, both are validated, Mask is found missing and is added as page 2,
// which then becomes active.
void MuFormModel::OnNextPage()
{
    OutputPreparation::ClearRunState(rec);
    if (active_ == PageCount() - 1) {
        // Every existing page validated in order; the page after the active one is made
        // when it is missing.
        for (int k = 0; k < kMuPageKinds; ++k) {
            const auto kind = static_cast<MuPageKind>(k);
            MuPage* p = PageOf(kind);
            if (!p) {
                // This condition keeps a page's index equal to its kind's place in the sheet
                // order.
                if (active_ == k - 1)
                    addPage(kind);
                break;
            }
            // No kind follows this one, so there is nothing to add and the loop ends without
            // validating it.
            if (kind == MuPageKind::Lfe)
                break;
            if (p->Validate()) {
                // The text is copied because discardLater() below may destroy the page that owns
                // it.
                const std::string message = p->Message();
                makeActive(0, true);
                // The data page shows, and its showing drops the pages after it: the next
                // "continue>>" starts from it as the last page.
                discardLater();
                SetStatus(message);
                sheetChange();
                host().updateViews();
                return;
            }
        }
        // False when no page was added, in which case the active page stays.
        if (active_ + 1 < PageCount()) {
            makeActive(active_ + 1, true);
            sheetChange();
        }
    }
    host().updateViews();
}

int MuFormModel::ValidatePages(unsigned bits)
{
    OutputPreparation::ClearRunState(rec);
    for (int i = 0; i < PageCount(); ++i) {
        MuPage* p = Page(i);
        const MuPageKind kind = p->Kind();
        // As an example, bits 0x9 select the Data and Wrap pages.
        if (!(bits & MuPageBit(kind)) || i == active_)
            continue;
        // With harmonic input the unwrap page is not validated at all, whereas the output page
        // below is still validated, so its settings reach the record, and only its failure is
        // ignored.
        if (kind == MuPageKind::Wrap && set.harmin)
            continue;
        if (p->Validate() == 0)
            continue;
        if (kind == MuPageKind::Output && set.harmin)
            continue;
        const std::string message = p->Message();
        makeActive(i, true);
        discardLater();
        SetStatus(message);
        sheetChange();
        return 1;
    }
    return 0;
}

int MuFormModel::ValidatePages()
{
    // Raised around the whole pass so that a page's Validate() can ask RunValidating().
    runValidating_ = true;
    const int failed = ValidatePages(0xffffffffu);
    runValidating_ = false;
    return failed;
}

// No active page, or a data or params page, counts as success because there are no outputs to
// prepare.
int MuFormModel::CheckOutputs()
{
    MuPage* p = ActivePage();
    if (!p || p->Kind() == MuPageKind::Data || p->Kind() == MuPageKind::Params)
        return 0;
    if (p->PrepareOutputs() == 0)
        return 0;
    SetStatus(p->Message());
    return 1;
}

void MuFormModel::SetStatus(const std::string& text)
{
    status = text;
    if (statusChanged)
        statusChanged();
}

void MuFormModel::DescribeData()
{
    CDataSpace& space = Space();
    COstData* mag = rec.mag_name ? space.FindData(rec.mag_name) : nullptr;
    // The record names the phase of the last step only while that step runs: its text lives
    // in the working set, whose names the pages assign anew since. The set's own name of the
    // phase (the same planes for every component) is looked up instead.
    COstData* phase = rec.wave_name ? space.FindData(set.PhaseName(0).c_str()) : nullptr;
    if (!mag || !phase || rec.nz == 0 || rec.n_offsets == 0) {
        SetStatus("");
        return;
    }
    std::string text;
    if (set.harmin) {
        // The slices may lie along either axis, so the longer one is taken: z = 1 and t = 20 gives
        // 20 slices.
        if (set.dimension == 3)
            text = "3d data: "
                + std::to_string(std::max(phase->GetRes(kAxisZ), phase->GetRes(kAxisT)))
                + " slices";
        else
            text = "2d data";
    } else {
        // As the run reads them, whatever the layout: the phase's planes are the slices times
        // the offsets of the params page (the magnitude may hold one image per slice).
        const uint64_t offsets = set.nphases;
        // Planes are counted over both axes, so 8 by 8 and 64 by 1 both give 64; with 8 offsets
        // that is 8 slices. Zero offsets show 0 slices instead of dividing by zero.
        const uint64_t planes = phase->GetRes(kAxisZ) * phase->GetRes(kAxisT);
        if (set.dimension == 3)
            text = "3d data: " + std::to_string(offsets ? planes / offsets : 0) + " slices, "
                + std::to_string(offsets) + " offsets";
        else
            text = "2d data: " + std::to_string(offsets) + " offsets";
    }
    std::string number;
    FormatFloat(number, "default", set.mech_freq);
    text += "\nfreq: " + number;
    FormatFloat(number, "default", set.phase_range[0]);
    text += ";  phase range: " + number;
    FormatFloat(number, "default", set.phase_range[1]);
    text += " ... " + number;
    SetStatus(text);
}

std::vector<WaveDecision> MuFormModel::DecideWaveSamples()
{
    CDataSpace& space = Space();
    const int ncomp = set.xyz ? 3 : 1;
    // The first factor is widened so the product is formed in 64 bits: 2048 x 2048 x 1024 would
    // overflow a 32-bit int. Negative sizes count as 0.
    const int64_t n = int64_t(std::max(rec.nx, 0)) * std::max(rec.ny, 0) * std::max(rec.nz, 0);
    const bool harmonic = rec.harmonic_input != 0;
    const int64_t offsets = harmonic ? 1 : std::max(rec.n_offsets, 0);
    if (n == 0 || offsets == 0)
        return {};
    const MuPage* wrap = PageOf(MuPageKind::Wrap);
    // A phase range of 0 to 255 gives a cycle of 255; harmonic input, a missing unwrap page or
    // method 0 gives 0.
    const double cycle = !harmonic && wrap && set.uwmethod != 0
        ? double(set.phase_range[1]) - double(set.phase_range[0])
        : 0.0;
    COstData* arrays[3] = { set.phase_x, set.phase_y, set.phase_z };
    std::vector<WaveDecision> out;
    std::vector<float> values;
    for (int k = 0; k < ncomp; ++k) {
        COstData* a = arrays[k];
        // One unusable component empties the whole result, even if earlier components were already
        // decided. The space is asked about the pointer before the array itself is used.
        if (!a || !space.IsDataValid(a) || !a->GetBuffer()
            || a->GetCount() < uint64_t(n) * uint64_t(offsets) || (harmonic && !a->IsComplex()))
            return {};
        const SampleLayout layout
            = (harmonic ? SampleLayout::split_pair(n) : SampleLayout::images(n, offsets))
                  .on_grid(rec.nx, rec.ny);
        // Harmonic input needs two values per sample, n real ones followed by n imaginary ones;
        // time series need one per sample and offset.
        values.assign(size_t(n * (harmonic ? 2 : offsets)), 0.0f);
        if (harmonic) {
            ReadInputValues(*a, kComponentReal, 0, uint64_t(n), values.data());
            ReadInputValues(*a, kComponentImag, 0, uint64_t(n), values.data() + n);
        } else {
            ReadInputValues(*a, set.pdif_iqmp[k], 0, uint64_t(n * offsets), values.data());
        }
        out.push_back(decisions_[k].decide(values.data(), layout, cycle, a->GetName(),
            harmonic ? nullptr : rec.phase_range, rec.phase_range_text));
    }
    return out;
}

bool MuFormModel::ChooseSet(int i, CMuOptions& options)
{
    const MuParamSet* chosen = options.GetSet(i);
    if (!chosen)
        return false;
    // The active page's edits first, so that the arrays it holds are those kept.
    if (MuPage* p = ActivePage())
        p->Store();
    // A full copy is needed because the next line overwrites every field. Arrays, their names,
    // sizes and dimension are put back afterwards; the rest, including nphases, comes from the
    // chosen set.
    MuParamSet kept = set;
    set = *chosen;
    set.magnitude = kept.magnitude;
    set.phase_x = kept.phase_x;
    set.phase_y = kept.phase_y;
    set.phase_z = kept.phase_z;
    set.phase_name_x = kept.phase_name_x;
    set.phase_name_y = kept.phase_name_y;
    set.phase_name_z = kept.phase_name_z;
    set.nx = kept.nx;
    set.ny = kept.ny;
    set.nslices = kept.nslices;
    set.dimension = kept.dimension;
    // Each page is marked as edited, since its settings may differ now; pages other than the
    // active one load the new values when they become active.
    for (const auto& p : pages_)
        p->changed = 1;
    if (MuPage* p = ActivePage())
        p->Load();
    return true;
}

} // namespace qv
