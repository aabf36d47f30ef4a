#pragma once
// The wave-inversion form without its widgets: the working parameter set, the driver
// record, the output preparation, the pages of the sheet in their fixed order and the
// mechanics shared by every page (load and store on page changes, discarding later
// pages, validation, output preparation, the status text). The Qt form shows this state
// and forwards its input; the pages' controls exchange their values with the page models
// through the readControls / writeControls hooks.

#include "inversion/model/mu_options.h"
#include "inversion/model/output_prep.h"
#include "inversion/model/run_inversion.h"
#include "mrelib/kept_decision.h"
#include "mrelib/params.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataSpace;

namespace qv {

class MuFormModel;

// The page kinds in sheet order.
enum class MuPageKind : int { Data = 0, Params, Mask, Wrap, Filter, Output, Lfe };
inline constexpr int kMuPageKinds = 7;

// The validation bit of each page kind.
unsigned MuPageBit(MuPageKind kind);

// One page of the sheet.
class MuPage {
public:
    MuPage(MuFormModel& form, MuPageKind kind)
        : form_(form)
        , kind_(kind)
    {
    }
    MuPage(const MuPage&) = delete;
    MuPage& operator=(const MuPage&) = delete;
    virtual ~MuPage() = default;

    MuPageKind Kind() const { return kind_; }
    // Command 25388: the page's values from the working set, then shown.
    virtual void Load() = 0;
    // Command 25389: the shown values read, then into the working set.
    virtual void Store() = 0;
    // Copies the page's settings into the record, checks and describes them; 1 on failure
    // (Message() holds the reason).
    virtual int Validate() = 0;
    // Prepares the page's outputs for a run; 1 when it refused (Message() says why).
    virtual int PrepareOutputs() { return 0; }
    // The page's help file in the program's help folder.
    virtual const char* HelpPage() const = 0;
    const std::string& Message() const { return message_; }

    // 1 after construction and after every edit; cleared when the description is written.
    int changed = 1;
    // The control exchange of the page's widget (empty without one).
    std::function<void()> readControls; // controls -> members
    std::function<void()> writeControls; // members -> controls

protected:
    void ReadControls()
    {
        if (readControls)
            readControls();
    }
    void WriteControls()
    {
        if (writeControls)
            writeControls();
    }
    CDataSpace& Space() const;
    // A line into the history window.
    static void History(const std::string& text);

    MuFormModel& form_;
    MuPageKind kind_;
    std::string message_;
};

// The form as the run driver sees it.
class MuFormModel : public InversionPages {
public:
    // Arrays are looked up in space (the global data space when null).
    explicit MuFormModel(CDataSpace* space = nullptr);
    MuFormModel(const MuFormModel&) = delete;
    MuFormModel& operator=(const MuFormModel&) = delete;
    ~MuFormModel() override;

    CDataSpace& Space() const;

    MuParamSet set; // the working set, a copy of set 0 when the form opens
    inversion_params rec; // the driver record
    OutputPreparation outputs; // base name, count and append flag with the targets
    std::string status; // the status line of the form
    // The magnitude array's name as the record names it (the record keeps a pointer to it,
    // so that an array deleted later does not leave the record pointing into it).
    std::string magName;
    // The unwrap page's output switches and "3d": settings of the page that the working set
    // has no keys for, kept while the form is open so that the page, when the sheet builds
    // it again, shows them as the user left them.
    struct WrapSwitches {
        int out[3] = { 0, 0, 0 };
        int threeD = 0;
    } wrapSwitches;

    // Makes the page of a kind (the widgets install their own maker); null when the kind
    // is not built.
    std::function<std::unique_ptr<MuPage>(MuPageKind)> makePage;
    // Told after a page was added to or removed from the sheet, and when the active page
    // changed.
    std::function<void()> sheetChanged;
    // Told after the status text changed.
    std::function<void()> statusChanged;

    // Creates the data page and makes it active (the form's initial update).
    void Open();

    int PageCount() const { return static_cast<int>(pages_.size()); }
    MuPage* Page(int index) const;
    MuPage* PageOf(MuPageKind kind) const;
    int ActiveIndex() const { return active_; }
    MuPage* ActivePage() const { return Page(active_); }

    // A tab change: the active page stores its values, the new one loads them. The page
    // then paints, which discards the pages after it (DiscardLaterPages).
    void SetActive(int index);
    // Every page after the active one removed, last first.
    void DiscardLaterPages();

    // "continue>>".
    void OnNextPage();
    // Validates the pages of the bit mask (skipping the active one); 1 when one failed.
    int ValidatePages(unsigned bits);
    // What a run validates: every page.
    int ValidatePages() override;
    // True while a run validates the pages (a run stores every output it keeps).
    bool RunValidating() const { return runValidating_; }
    // The active page prepares its outputs; 1 when it refused.
    int CheckOutputs() override;
    void ShowStatus(const std::string& text) override { SetStatus(text); }
    // The decision on the bad samples of each component's array as the data page names it,
    // read as a run reads it: wrapped phase (modulo the phase range) when the unwrap page
    // unwraps, with the phase-range hint for time series. Empty when the arrays do not hold
    // what the record describes.
    std::vector<WaveDecision> DecideWaveSamples() override;
    // The status text from the data.
    void DescribeData();
    void SetStatus(const std::string& text);

    // The parameter-set chooser: copies set i of the program's list into the working set,
    // keeping the chosen arrays, then the active page loads again. False for no such set.
    bool ChooseSet(int i, CMuOptions& options);

private:
    void addPage(MuPageKind kind);
    void sheetChange()
    {
        if (sheetChanged)
            sheetChanged();
    }
    void makeActive(int index, bool store);
    // The pages after the active one removed, last first; false when there were none.
    bool discardLater();

    CDataSpace* space_;
    std::vector<std::unique_ptr<MuPage>> pages_;
    int active_ = 0;
    bool runValidating_ = false;
    // Each component's last decision: the unwrap, the pre-filter and the run of one press
    // read the same arrays.
    KeptDecision decisions_[3];
};

// The page model of a kind.
std::unique_ptr<MuPage> MakeMuPage(MuFormModel& form, MuPageKind kind);

} // namespace qv
