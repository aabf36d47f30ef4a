// The whole program on data as users bring it: a phantom written with nibabel as .nii.gz
// files (a magnitude of one offset, of offsets along t, of z = offsets x slices, and a 2-D
// slice with its offsets along z, each beside a wrapped phase with noise outside the object)
// and with pydicom as a DICOM series of 12-bit images (loaded in stack) is opened through
// File > Open and taken through the wave-inversion window's pages with
// their defaults except the mask threshold (and the acquisition's own values on the params
// page), once for each unwrapping method. The stored mask is the object, the unwrapped phase
// is the truth inside it and the middle of the phase range outside, and the stiffness of the
// background and of the inclusion is the phantom's within 10 %.

#include "core/data_space.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "inversion/model/page_mask.h"
#include "inversion/model/page_wrap.h"
#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_filter.h"
#include "inversion/pages/page_mu_lfe.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_params.h"
#include "inversion/pages/page_mu_wrap.h"
#include "resources/command_ids.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/inversion/program/equation_bar.h"
#include "tests/shell/program_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>

namespace qv::test {
namespace {

struct Layout {
    const char* what;
    const char* magnitude; // a file, or the prefix of a DICOM series
    const char* phase;
    bool twoD; // the middle slice only, its offsets along z
    bool dicom; // series of 16-bit files, the phase as 0 ... 4095
};

// What the phantom script printed.
struct Phantom {
    int nx = 0, ny = 0, nz = 0, offsets = 0;
    double dx = 0, dy = 0, dz = 0, frequency = 0, background = 0, inclusion = 0;
    std::vector<uint8_t> region; // 0 outside, 1 background core, 2 inclusion core, 3 other
    std::vector<float> unwrapped; // x y z t
};

double median(std::vector<float> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

class InversionProgram : public ProgramTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(started);
        const PeerResult made = runPython(std::string("import runpy, sys; sys.argv = ['', '")
                + dir.path().string() + "'" + (GetParam().dicom ? ", 'dicom'" : "")
                + "]; runpy.run_path('" + QV_TEST_TOOLS_DIR + "/make_inversion_phantom.py')");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        std::istringstream out(made.out);
        Phantom& p = phantom;
        out >> p.nx >> p.ny >> p.nz >> p.offsets >> p.dx >> p.dy >> p.dz >> p.frequency
            >> p.background >> p.inclusion;
        ASSERT_TRUE(out) << made.out;
        const std::vector<char> region = readFileBytes(dir / "region.u8");
        p.region.assign(region.begin(), region.end());
        const std::vector<char> phase = readFileBytes(dir / "unwrapped.f32");
        p.unwrapped.resize(phase.size() / sizeof(float));
        std::memcpy(p.unwrapped.data(), phase.data(), phase.size());
        ASSERT_EQ(p.region.size(), size_t(p.nx) * p.ny * p.nz);
        ASSERT_EQ(p.unwrapped.size(), p.region.size() * size_t(p.offsets));

        ModalHooks hooks;
        hooks.dialog = [this](QDialog& d) {
            if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
                open->SelectType(GetParam().dicom ? 1 : 2);
                open->OnFileNameOK(opening_);
                openStatus_ = open->StatusText().toStdString();
            } else if (auto* load = dynamic_cast<CDialogLoad*>(&d)) {
                QTest::mouseClick(load->Button(GetParam().dicom ? "load_in_stack" : "load_one"),
                    Qt::LeftButton);
            }
            return int(QDialog::Rejected);
        };
        hooks.question = [](const QString&) { return false; };
        hooks.message = [this](const QString& m) { messages_.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
    }

    // File > Open of a file of the phantom's folder, or of the DICOM series of that prefix
    // in stack; the name of the array it gave.
    std::string open(const std::string& file)
    {
        opening_.clear();
        if (GetParam().dicom) {
            std::vector<std::string> series;
            for (const auto& e : std::filesystem::directory_iterator(dir / "dicom"))
                if (e.path().filename().string().starts_with(file + "_"))
                    series.push_back(e.path().string());
            std::sort(series.begin(), series.end());
            for (const std::string& path : series)
                opening_ << QString::fromStdString(path);
        } else {
            opening_ << QString::fromStdString((dir / file).string());
        }
        CDataSpace& space = globalDataSpace();
        std::vector<const COstData*> before;
        for (int i = 0; i < space.GetCount(); ++i)
            before.push_back(space.GetData(i));
        openStatus_.clear();
        EXPECT_TRUE(frame().RunCommand(CmdFileOpen));
        EXPECT_EQ(openStatus_, "read success") << file;
        // The image is the largest new array (its views may add small companions).
        const COstData* image = nullptr;
        for (int i = 0; i < space.GetCount(); ++i) {
            const COstData* a = space.GetData(i);
            if (a && std::find(before.begin(), before.end(), a) == before.end()
                && (!image || a->GetCount() > image->GetCount()))
                image = a;
        }
        if (!image) {
            ADD_FAILURE() << file << " gave no array";
            return "";
        }
        return image->GetName();
    }

    CFormMu& form() { return *muWindow().Form(); }
    CMuSheet& sheet() { return *form().Sheet(); }
    template <class P> P* page(int i) { return qobject_cast<P*>(sheet().PageWidget(i)); }
    std::string status() { return form().StatusLabel()->text().toStdString(); }
    void type(QLineEdit* e, const std::string& text)
    {
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, QString::fromStdString(text));
    }
    void clickContinue() { qv::test::clickContinue(sheet()); }
    void clickTab(int i) { qv::test::clickTab(sheet(), i); }
    // The phantom's values of the slices a layout holds.
    template <class T> std::vector<T> slicesOf(const std::vector<T>& all, bool twoD, int planes)
    {
        if (!twoD)
            return all;
        const size_t area = size_t(phantom.nx) * phantom.ny;
        std::vector<T> out;
        for (int t = 0; t < planes; ++t) {
            const auto from = all.begin() + long((size_t(t) * phantom.nz + phantom.nz / 2) * area);
            out.insert(out.end(), from, from + long(area));
        }
        return out;
    }

    Phantom phantom;
    QStringList opening_;
    std::string openStatus_;
    std::vector<std::string> messages_;
};

TEST_P(InversionProgram, MaskUnwrapAndStiffnessForEachUnwrapMethod)
{
    const Layout& layout = GetParam();
    const Phantom& p = phantom;
    const std::string mag = open(layout.magnitude);
    const std::string phase = open(layout.phase);
    ASSERT_FALSE(mag.empty());
    ASSERT_FALSE(phase.empty());
    const std::vector<uint8_t> region = slicesOf(p.region, layout.twoD, 1);
    const std::vector<float> truth = slicesOf(p.unwrapped, layout.twoD, p.offsets);
    const size_t voxels = region.size();
    const int slices = layout.twoD ? 1 : p.nz;

    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);

    // Data and acquisition.
    auto* data = page<CPageMuData>(0);
    ASSERT_NE(data, nullptr);
    type(data->NameEdit(0), mag);
    type(data->NameEdit(1), phase);
    clickContinue();
    auto* params = page<CPageMuParams>(1);
    ASSERT_NE(params, nullptr) << status();
    std::ostringstream fov[3];
    fov[0] << p.nx * p.dx / 1000;
    fov[1] << p.ny * p.dy / 1000;
    fov[2] << p.nz * p.dz / 1000;
    type(child<QLineEdit>(params, 20770), std::to_string(int(p.frequency)));
    for (int i = 0; i < 3; ++i)
        type(child<QLineEdit>(params, 20767 + i), fov[i].str());
    type(child<QLineEdit>(params, 20774), "1");
    type(child<QLineEdit>(params, 20778), std::to_string(p.offsets));
    // The phase as the files store it: radians, or 12-bit levels.
    const int range = layout.dicom ? 1 : 3;
    float lo = 0, hi = 0;
    ASSERT_TRUE(MuParamsPage::RangeBounds(range, lo, hi));
    params->RangeCombo()->setCurrentIndex(range);
    clickContinue();

    // The mask: the object, shown in the preview.
    auto* mask = page<CPageMuMask>(2);
    ASSERT_NE(mask, nullptr) << status();
    type(child<QLineEdit>(mask, 20689), "400");
    EXPECT_EQ(status().find("no mask"), std::string::npos) << status();
    ASSERT_FALSE(mask->PreviewImage().isNull());
    const COstData* maskArray = globalDataSpace().FindData("quilvar.mask");
    ASSERT_NE(maskArray, nullptr);
    ASSERT_EQ(maskArray->GetCount(), voxels);
    const auto* bytes = static_cast<const uint8_t*>(maskArray->GetBuffer());
    const int middle = slices / 2;
    const size_t area = size_t(p.nx) * p.ny;
    for (size_t i = 0; i < voxels; ++i)
        ASSERT_EQ(bytes[i], region[i] != 0 ? 1 : 0) << i;
    const QImage& preview = mask->PreviewImage();
    for (int y = 0; y < p.ny; ++y)
        for (int x = 0; x < p.nx; ++x)
            ASSERT_EQ(preview.pixel(x, y),
                region[size_t(middle) * area + size_t(y) * p.nx + x] ? qRgb(255, 255, 255)
                                                                     : qRgb(0, 0, 0));
    clickContinue();

    const char* methods[] = { "quality guided", "minimum discontinuity", "graph cut" };
    for (const char* method : methods) {
        SCOPED_TRACE(method);
        // The unwrap page, shown again for each method (the pages after it go).
        if (sheet().count() > 3)
            clickTab(3);
        auto* wrap = page<CPageMuWrap>(3);
        ASSERT_NE(wrap, nullptr) << status();
        auto* combo = child<QComboBox>(wrap, 20844);
        combo->setCurrentIndex(combo->findText(method));
        ASSERT_EQ(combo->currentText().toStdString(), method);
        clickContinue();
        ASSERT_EQ(sheet().count(), 5) << status();

        // Unwrapped: the truth up to a whole cycle per plane inside the mask, the middle of
        // the phase range outside.
        const COstData* unwrapped = globalDataSpace().FindData("quilvar.unwrap");
        ASSERT_NE(unwrapped, nullptr);
        ASSERT_EQ(unwrapped->GetCount(), truth.size());
        const auto* stored = static_cast<const float*>(unwrapped->GetBuffer());
        // In radians; outside the mask the middle of the range.
        const float mid = float((double(lo) + double(hi)) * 0.5);
        std::vector<float> u(truth.size());
        for (size_t i = 0; i < u.size(); ++i)
            u[i] = float((double(stored[i]) - lo) / (double(hi) - lo) * 2 * std::numbers::pi
                - std::numbers::pi);
        size_t off = 0, outsideSet = 0, inside = 0;
        for (size_t plane = 0; plane < truth.size() / area; ++plane) {
            const size_t s = plane % size_t(slices);
            std::vector<float> shift;
            for (size_t j = 0; j < area; ++j)
                if (region[s * area + j])
                    shift.push_back(u[plane * area + j] - truth[plane * area + j]);
            const double cycle = 2 * std::numbers::pi;
            const double k = std::round(median(shift) / cycle) * cycle;
            for (size_t j = 0; j < area; ++j) {
                const size_t i = plane * area + j;
                if (region[s * area + j]) {
                    ++inside;
                    off += std::abs(double(u[i]) - truth[i] - k) > 0.3;
                } else {
                    outsideSet += stored[i] == mid;
                }
            }
        }
        EXPECT_EQ(outsideSet, truth.size() - inside);
        EXPECT_LE(double(off), 0.01 * double(inside)) << off << " of " << inside;

        for (int i = 4; i < 6; ++i) {
            clickContinue();
            ASSERT_EQ(sheet().count(), i + 2) << status();
        }
        auto* lfe = page<CPageMuLfe>(6);
        ASSERT_NE(lfe, nullptr);
        QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
        QApplication::processEvents();
        const COstData* map = globalDataSpace().FindData("lfe_stiff01");
        ASSERT_NE(map, nullptr) << status();
        ASSERT_EQ(map->GetCount(), voxels);
        const auto* mu = static_cast<const float*>(map->GetBuffer());
        std::vector<float> background, inclusion;
        for (size_t i = 0; i < voxels; ++i) {
            if (region[i] == 1) {
                background.push_back(mu[i]);
            } else if (region[i] == 2) {
                inclusion.push_back(mu[i]);
            } else if (region[i] == 0) {
                ASSERT_EQ(mu[i], 0.0f) << i; // outside the mask
            }
        }
        const double bg = median(background), inc = median(inclusion);
        EXPECT_NEAR(bg, p.background, 0.1 * p.background) << "inclusion " << inc;
        EXPECT_NEAR(inc, p.inclusion, 0.1 * p.inclusion) << "background " << bg;
    }
    EXPECT_TRUE(messages_.empty());
}

// The middle slice with one bad phase sample, as a user may bring it: the file re-saved
// with nibabel with voxel (24, 20) of offset 1 set to NaN, or to 1e6 rad. Each run of the
// wave-inversion window gives the clean run's stiffness map outside that voxel's
// neighbourhood (a wavelength), 0 at the voxel itself, and says on the window's status line
// that it left the sample out, of which array and why: without unwrapping, and after
// quality-guided unwrapping, which makes the far sample NaN.
class BadSampleProgram : public InversionProgram {
protected:
    // The phase of the 2-D layout with one voxel changed, saved as `file`.
    void spoil(const std::string& file, const char* value)
    {
        const PeerResult r = runPython(std::string("import nibabel as nb, numpy as np\n")
            + "img = nb.load('" + (dir / GetParam().phase).string() + "')\n"
            + "a = np.asarray(img.dataobj, dtype=np.float32).copy()\n" + "a[24, 20, 1] = " + value
            + "\n" + "h = img.header.copy()\n" + "h.set_data_dtype(np.float32)\n"
            + "nb.save(nb.Nifti1Image(a, img.affine, h), '" + (dir / file).string() + "')\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // A 2-D phantom of 96 x 80 pixels of 2 x 2 mm, 50 Hz, `offsets` offsets (along z): a
    // 9 kPa object (an ellipse of magnitude 1000 in a background of 100, saved as
    // mag_large.nii.gz) under an oblique wave; `phases` (Python, with nibabel) saves the
    // phase files through save(name, array), given series(a, offset): the offset images of
    // offset + a cos(k . r - 2 pi t / nt), and x, y (mm), inside, nx, ny, nt. The object's
    // pixels (1 each) and the phantom set.
    std::vector<char> largePhantom(const std::string& phases, int offsets = 8)
    {
        const std::string d = dir.path().string();
        const PeerResult made = runPython(std::string("import nibabel as nb, numpy as np\n")
            + "nx, ny, nt = 96, 80, " + std::to_string(offsets) + "\n"
            + "x = np.arange(nx)[:, None] * 2.0\n" // mm
            + "y = np.arange(ny)[None, :] * 2.0\n"
            + "k = 2 * np.pi / 60.0\n" // rad/mm: 3 m/s at 50 Hz
            + "c, s = np.cos(np.deg2rad(28.0)), np.sin(np.deg2rad(28.0))\n"
            + "inside = ((x - 95.0) / 80.0) ** 2 + ((y - 79.0) / 64.0) ** 2 <= 1.0\n"
            + "def series(a, offset):\n"
            + "    v = np.empty((nx, ny, nt), np.float32)\n"
            + "    for t in range(nt):\n"
            + "        v[..., t] = offset + a * np.cos(k * (x * c + y * s) - 2 * np.pi * t / nt)\n"
            + "    return v\n"
            + "def save(name, a):\n"
            + "    img = nb.Nifti1Image(a.astype(np.float32), np.diag([2.0, 2.0, 2.0, 1.0]))\n"
            + "    img.header.set_zooms((2.0, 2.0, 2.0))\n"
            + "    nb.save(img, '" + d + "/' + name)\n"
            + "save('mag_large.nii.gz', np.repeat(np.where(inside, 1000.0, 100.0)[..., None], nt, axis=2))\n"
            + phases + "inside.T.astype(np.uint8).tofile('" + d + "/inside.u8')\n");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        Phantom& p = phantom;
        p.nx = 96;
        p.ny = 80;
        p.dx = p.dy = 2.0;
        p.frequency = 50;
        p.offsets = offsets;
        return made.exitCode == 0 ? readFileBytes(dir / "inside.u8") : std::vector<char> {};
    }

    // Data, params (the phantom's acquisition, -pi ... pi), mask (threshold 400), the unwrap
    // method and on to the LFE page's "view it": the stiffness map.
    std::vector<float> stiffness(const std::string& mag, const std::string& phase,
        const char* method, const char* filter = nullptr)
    {
        if (sheet().count() > 1)
            clickTab(0);
        auto* data = page<CPageMuData>(0);
        EXPECT_NE(data, nullptr);
        if (!data)
            return {};
        type(data->NameEdit(0), mag);
        type(data->NameEdit(1), phase);
        clickContinue();
        auto* params = page<CPageMuParams>(1);
        EXPECT_NE(params, nullptr) << status();
        if (!params)
            return {};
        const Phantom& p = phantom;
        std::ostringstream fov[2];
        fov[0] << p.nx * p.dx / 1000;
        fov[1] << p.ny * p.dy / 1000;
        type(child<QLineEdit>(params, 20770), std::to_string(int(p.frequency)));
        for (int i = 0; i < 2; ++i)
            type(child<QLineEdit>(params, 20767 + i), fov[i].str());
        type(child<QLineEdit>(params, 20774), "1");
        type(child<QLineEdit>(params, 20778), std::to_string(p.offsets));
        params->RangeCombo()->setCurrentIndex(3); // -pi ... +pi
        clickContinue();
        auto* mask = page<CPageMuMask>(2);
        EXPECT_NE(mask, nullptr) << status();
        if (!mask)
            return {};
        type(child<QLineEdit>(mask, 20689), "400");
        if (maskSettings)
            maskSettings(*mask);
        clickContinue();
        auto* wrap = page<CPageMuWrap>(3);
        EXPECT_NE(wrap, nullptr) << status();
        if (!wrap)
            return {};
        auto* combo = child<QComboBox>(wrap, 20844);
        combo->setCurrentIndex(combo->findText(method));
        clickContinue();
        // The filter page: the pre-filter chosen (by its combo text) at 20 cycles, or none.
        auto* pre = page<CPageMuFilter>(4);
        EXPECT_NE(pre, nullptr) << status();
        if (!pre)
            return {};
        auto* types = child<QComboBox>(pre, 20648);
        types->setCurrentIndex(filter ? types->findText(filter) : 0);
        if (filter)
            type(child<QLineEdit>(pre, 20630), "20");
        for (int i = 4; i < 6; ++i)
            clickContinue();
        auto* lfe = page<CPageMuLfe>(6);
        EXPECT_NE(lfe, nullptr) << status();
        if (!lfe)
            return {};
        QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
        QApplication::processEvents();
        const COstData* map = globalDataSpace().FindData("lfe_stiff01");
        EXPECT_NE(map, nullptr) << status();
        if (!map)
            return {};
        const auto* v = static_cast<const float*>(map->GetBuffer());
        return { v, v + map->GetCount() };
    }

    // Set on the mask page after its threshold, when given.
    std::function<void(CPageMuMask&)> maskSettings;
};

TEST_P(BadSampleProgram, OneBadPhaseSampleStaysInItsNeighbourhood)
{
    const Phantom& p = phantom;
    const std::string mag = open(GetParam().magnitude);
    const std::string phase = open(GetParam().phase);
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);
    const std::vector<uint8_t> region = slicesOf(p.region, true, 1);
    // One wavelength of the background (about 7 x 9 voxels) around the voxel.
    const double lambda = std::sqrt(p.background) / p.frequency * 1000; // mm
    const int rx = int(std::ceil(lambda / p.dx)), ry = int(std::ceil(lambda / p.dy));
    const size_t at = size_t(20) * p.nx + 24;
    struct Case {
        const char* value;
        const char* method;
    };
    for (const Case c : { Case { "np.nan", "no unwrapping" }, Case { "1e6", "no unwrapping" },
             Case { "1e6", "quality guided" } }) {
        SCOPED_TRACE(std::string(c.value) + ", " + c.method);
        const std::vector<float> clean = stiffness(mag, phase, c.method);
        ASSERT_EQ(clean.size(), region.size());
        EXPECT_EQ(status().find("left out"), std::string::npos) << status();
        spoil("phase_bad.nii.gz", c.value);
        const std::string bad = open("phase_bad.nii.gz");
        const std::vector<float> got = stiffness(mag, bad, c.method);
        ASSERT_EQ(got.size(), region.size());
        // The samples are judged on the user's array, before the unwrap touches it.
        EXPECT_EQ(status(),
            "1 sample left out of " + bad + ": "
                + (std::string(c.value) == "np.nan" ? "not finite"
                                                    : "far from its neighbours"));
        EXPECT_EQ(got[at], 0.0f);
        size_t compared = 0;
        for (int y = 0; y < p.ny; ++y)
            for (int x = 0; x < p.nx; ++x) {
                const size_t i = size_t(y) * p.nx + x;
                ASSERT_TRUE(std::isfinite(got[i])) << x << "," << y;
                if (!region[i] || (std::abs(x - 24) <= rx && std::abs(y - 20) <= ry))
                    continue;
                ASSERT_NEAR(got[i], clean[i], 0.05 * clean[i]) << x << "," << y;
                ++compared;
            }
        const size_t object
            = size_t(std::count_if(region.begin(), region.end(), [](uint8_t r) { return r != 0; }));
        EXPECT_GT(compared, object / 2);
        globalDataSpace().DelData(bad.c_str());
    }
    EXPECT_TRUE(messages_.empty());
}

// A correctly unwrapped wave of a large amplitude keeps every sample: a 2-D phantom of
// 96 x 80 pixels of 2 x 2 mm, 50 Hz, 8 offsets (along z), a 9 kPa object (an ellipse of
// magnitude 1000 in a background of 100) with an oblique wave of 2.5 pi on a static phase of
// 2.5 rad, wrapped to -pi ... pi and saved with nibabel. Unwrapped by the quality-guided
// method under "-pi ... +pi", LFE gives about 9 kPa with no sample left out; a 1e6 sample
// leaves one sample out and the map beyond its neighbourhood as the clean run's.
TEST_P(BadSampleProgram, ALargeUnwrappedWaveKeepsEverySample)
{
    const std::vector<char> inside = largePhantom(
        "save('phase_large.nii.gz', np.angle(np.exp(1j * series(2.5 * np.pi, 2.5))))\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const Phantom& p = phantom;
    const std::string mag = open("mag_large.nii.gz");
    const std::string phase = open("phase_large.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);

    const std::vector<float> clean = stiffness(mag, phase, "quality guided");
    ASSERT_EQ(clean.size(), inside.size());
    EXPECT_EQ(status().find("left out"), std::string::npos) << status();
    std::vector<float> object;
    for (size_t i = 0; i < clean.size(); ++i) {
        if (inside[i])
            object.push_back(clean[i]);
        else
            ASSERT_EQ(clean[i], 0.0f) << i;
    }
    EXPECT_EQ(std::count(object.begin(), object.end(), 0.0f), 0);
    EXPECT_NEAR(median(object), 9.0, 0.5);

    const PeerResult spoilt = runPython(std::string("import nibabel as nb, numpy as np\n")
        + "img = nb.load('" + (dir / "phase_large.nii.gz").string() + "')\n"
        + "a = np.asarray(img.dataobj, dtype=np.float32).copy()\n" + "a[48, 40, 1] = 1e6\n"
        + "nb.save(nb.Nifti1Image(a, img.affine, img.header), '"
        + (dir / "phase_large_bad.nii.gz").string() + "')\n");
    ASSERT_EQ(spoilt.exitCode, 0) << spoilt.err;
    const std::string bad = open("phase_large_bad.nii.gz");
    const std::vector<float> got = stiffness(mag, bad, "quality guided");
    ASSERT_EQ(got.size(), clean.size());
    EXPECT_EQ(status().rfind("1 sample left out of ", 0), 0u) << status();
    const size_t at = size_t(40) * p.nx + 48;
    EXPECT_EQ(got[at], 0.0f);
    const int reach = 30; // a wavelength, in pixels
    for (int y = 0; y < p.ny; ++y)
        for (int x = 0; x < p.nx; ++x) {
            const size_t i = size_t(y) * p.nx + x;
            if (!inside[i] || (std::abs(x - 48) <= reach && std::abs(y - 40) <= reach))
                continue;
            ASSERT_NEAR(got[i], clean[i], 0.05 * clean[i]) << x << "," << y;
        }
    EXPECT_TRUE(messages_.empty());
}

// Bad samples that are not alone, through the whole program: the 9 kPa phantom's clean
// wave (96 x 80 pixels, 8 offsets) with a 3 x 3 and a 5 x 5 block of one offset set to 500
// (the wave is 1.2 rad), the image's first column of one offset set to 300, and one pixel
// bad in every offset (500 + 37 t), each saved with nibabel and opened: exactly the bad
// samples are left out (the status line counts them), their pixels read 0 in the map, and
// beyond a wavelength of them the map is the clean run's within 5 %.
TEST_P(BadSampleProgram, PatchesLinesAndAPixelBadInEveryOffsetAreLeftOut)
{
    const std::vector<char> inside = largePhantom("save('phase_wave.nii.gz', series(1.2, 0.0))\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const Phantom& p = phantom;
    const std::string mag = open("mag_large.nii.gz");
    const std::string phase = open("phase_wave.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);
    const std::vector<float> clean = stiffness(mag, phase, "no unwrapping");
    ASSERT_EQ(clean.size(), inside.size());
    EXPECT_EQ(status().find("left out"), std::string::npos) << status();
    struct Case {
        const char* name;
        const char* spoil; // Python on a (x, y, t)
        int x0, x1, y0, y1; // the bad pixels, inclusive
        int samples;
    };
    const Case cases[] = {
        { "a 3 x 3 block", "a[47:50, 39:42, 1] = 500", 47, 49, 39, 41, 9 },
        { "a 5 x 5 block", "a[46:51, 38:43, 1] = 500", 46, 50, 38, 42, 25 },
        { "the first column", "a[0, :, 1] = 300", 0, 0, 0, 79, 80 },
        { "a pixel bad in every offset", "a[48, 40, :] = 500 + 37 * np.arange(8)", 48, 48, 40, 40,
            8 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "phase_patch" + std::to_string(n++) + ".nii.gz";
        const PeerResult spoilt = runPython(std::string("import nibabel as nb, numpy as np\n")
            + "img = nb.load('" + (dir / "phase_wave.nii.gz").string() + "')\n"
            + "a = np.asarray(img.dataobj, dtype=np.float32).copy()\n" + c.spoil + "\n"
            + "nb.save(nb.Nifti1Image(a, img.affine, img.header), '" + (dir / file).string()
            + "')\n");
        ASSERT_EQ(spoilt.exitCode, 0) << spoilt.err;
        const std::string bad = open(file);
        const std::vector<float> got = stiffness(mag, bad, "no unwrapping");
        ASSERT_EQ(got.size(), clean.size());
        EXPECT_EQ(status(),
            std::to_string(c.samples) + " samples left out of " + bad + ": far from its neighbours");
        const int reach = 30; // a wavelength, in pixels
        int64_t off = 0;
        for (int y = 0; y < p.ny; ++y)
            for (int x = 0; x < p.nx; ++x) {
                const size_t i = size_t(y) * p.nx + x;
                if (x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) {
                    EXPECT_EQ(got[i], 0.0f) << x << "," << y;
                    continue;
                }
                const int dx = std::max({ c.x0 - x, x - c.x1, 0 }),
                          dy = std::max({ c.y0 - y, y - c.y1, 0 });
                if (!inside[i] || std::max(dx, dy) <= reach)
                    continue;
                off += !(std::fabs(got[i] - clean[i]) <= 0.05 * clean[i]);
            }
        EXPECT_EQ(off, 0);
    }
    EXPECT_TRUE(messages_.empty());
}

// Good samples that stand out are kept with 4 offsets, through the whole program: the
// 9 kPa phantom (96 x 80 pixels of 2 x 2 mm, 50 Hz) with 4 offsets, each file made with
// nibabel and opened by File > Open, "no unwrapping":
// - a 0.5 rad wave with a vessel one pixel wide (column x = 57 of the object, magnitude
//   3000) whose phase carries a static 6 rad of its own (flow), which the time transform
//   removes: no sample is left out, no pixel of the object reads 0, and the map is the run's
//   without the vessel within 5 %;
// - a 1.2 rad wave in a disc (radius 38 pixels about the image's centre, two pixels from
//   its top and bottom edges) over exact zeros, the magnitude 1000 in the disc and 100
//   outside: no sample is left out at the disc's edge, no pixel of the disc reads 0, and
//   its median is the phantom's 9 kPa.
TEST_P(BadSampleProgram, AVesselAndADiscWithFourOffsetsKeepEverySample)
{
    const std::vector<char> object = largePhantom(
        std::string("ix = np.arange(nx)[:, None] + 0 * np.arange(ny)[None, :]\n")
            + "vessel = inside & (ix == 57)\n"
            + "save('phase_plain.nii.gz', series(0.5, 0.0))\n"
            + "save('phase_vessel.nii.gz', series(0.5, 0.0) + 6.0 * vessel[..., None])\n"
            + "mag = np.where(vessel, 3000.0, np.where(inside, 1000.0, 100.0))\n"
            + "save('mag_vessel.nii.gz', np.repeat(mag[..., None], nt, axis=2))\n"
            + "vessel.T.astype(np.uint8).tofile('" + dir.path().string() + "/vessel.u8')\n"
            + "disc = (x / 2.0 - 47.5) ** 2 + (y / 2.0 - 39.5) ** 2 <= 38 ** 2\n"
            + "save('phase_disc.nii.gz', series(1.2, 0.0) * disc[..., None])\n"
            + "save('mag_disc.nii.gz', np.repeat(np.where(disc, 1000.0, 100.0)[..., None], nt, "
              "axis=2))\n"
            + "disc.T.astype(np.uint8).tofile('" + dir.path().string() + "/disc.u8')\n",
        4);
    ASSERT_EQ(object.size(), size_t(phantom.nx) * phantom.ny);
    const std::vector<char> vessel = readFileBytes(dir / "vessel.u8");
    const std::vector<char> disc = readFileBytes(dir / "disc.u8");
    ASSERT_EQ(vessel.size(), object.size());
    ASSERT_EQ(disc.size(), object.size());
    ASSERT_GT(std::count(vessel.begin(), vessel.end(), char(1)), 50);
    const Phantom& p = phantom;
    const std::string mag = open("mag_large.nii.gz");
    const std::string plain = open("phase_plain.nii.gz");
    const std::string vesselMag = open("mag_vessel.nii.gz");
    const std::string vesselPhase = open("phase_vessel.nii.gz");
    const std::string discMag = open("mag_disc.nii.gz");
    const std::string discPhase = open("phase_disc.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);

    const std::vector<float> clean = stiffness(mag, plain, "no unwrapping");
    ASSERT_EQ(clean.size(), object.size());
    EXPECT_EQ(status().find("left out"), std::string::npos) << status();
    {
        SCOPED_TRACE("the vessel");
        const std::vector<float> got = stiffness(vesselMag, vesselPhase, "no unwrapping");
        ASSERT_EQ(got.size(), object.size());
        EXPECT_EQ(status().find("left out"), std::string::npos) << status();
        int64_t zero = 0, off = 0, zeroVessel = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (!object[i])
                continue;
            zero += got[i] == 0.0f;
            zeroVessel += vessel[i] && got[i] == 0.0f;
            off += !(std::fabs(got[i] - clean[i]) <= 0.05 * clean[i]);
        }
        EXPECT_EQ(zero, 0);
        EXPECT_EQ(zeroVessel, 0);
        EXPECT_EQ(off, 0);
    }
    {
        SCOPED_TRACE("the disc");
        const std::vector<float> got = stiffness(discMag, discPhase, "no unwrapping");
        ASSERT_EQ(got.size(), disc.size());
        EXPECT_EQ(status().find("left out"), std::string::npos) << status();
        std::vector<float> inside;
        int64_t zeroEdge = 0;
        for (int y = 0; y < p.ny; ++y)
            for (int x = 0; x < p.nx; ++x) {
                const size_t i = size_t(y) * p.nx + x;
                if (!disc[i])
                    continue;
                inside.push_back(got[i]);
                const bool edge = (x > 0 && !disc[i - 1]) || (x + 1 < p.nx && !disc[i + 1])
                    || (y > 0 && !disc[i - size_t(p.nx)])
                    || (y + 1 < p.ny && !disc[i + size_t(p.nx)]);
                zeroEdge += edge && got[i] == 0.0f;
            }
        EXPECT_EQ(std::count(inside.begin(), inside.end(), 0.0f), 0);
        EXPECT_EQ(zeroEdge, 0);
        EXPECT_NEAR(median(inside), 9.0, 0.5);
    }
    EXPECT_TRUE(messages_.empty());
}

// The wave's amplitude does not change the map: the 9 kPa phantom (96 x 80 pixels of 2 x 2
// mm, 50 Hz, 8 offsets, an oblique wave of wavelength 30 pixels in an ellipse of magnitude
// 1000), unwrapped phase of amplitude 1.2 rad and of 1.2e20, saved with nibabel and taken
// through the window without unwrapping, give the same LFE map; all-zero phase data are
// refused on the status line and leave the last map as it was.
TEST_P(BadSampleProgram, TheWavesAmplitudeDoesNotChangeTheMap)
{
    const std::vector<char> inside = largePhantom(
        std::string("for name, amplitude in (('phase_unit.nii.gz', 1.2), ")
        + "('phase_huge.nii.gz', 1.2e20), ('phase_zero.nii.gz', 0.0)):\n"
        + "    save(name, series(amplitude, 0.0))\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const Phantom& p = phantom;
    const std::string mag = open("mag_large.nii.gz");
    const std::string unit = open("phase_unit.nii.gz");
    const std::string huge = open("phase_huge.nii.gz");
    const std::string zero = open("phase_zero.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);

    const std::vector<float> want = stiffness(mag, unit, "no unwrapping");
    ASSERT_EQ(want.size(), inside.size());
    std::vector<float> object;
    for (size_t i = 0; i < want.size(); ++i)
        if (inside[i])
            object.push_back(want[i]);
    EXPECT_EQ(std::count(object.begin(), object.end(), 0.0f), 0);
    EXPECT_NEAR(median(object), 9.0, 0.5);

    const std::vector<float> got = stiffness(mag, huge, "no unwrapping");
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-4 * want[i]) << i % p.nx << "," << i / p.nx;

    // Refused: the status line says why and the map of the last run stays.
    const std::vector<float> kept = stiffness(mag, zero, "no unwrapping");
    EXPECT_EQ(status(),
        "the wave " + zero + " has no spread (every value is the same): there is no wave to "
                             "estimate");
    EXPECT_EQ(kept, got);
    EXPECT_TRUE(messages_.empty());
}

// The samples are judged once, on the array the user opened, before the unwrap and the
// pre-filter act on it: the 96 x 80 phantom of 2 x 2 mm (50 Hz, 8 offsets, 9 kPa), each
// file made with nibabel and opened by File > Open:
// - an unwrapped 1.2 rad wave with sample [48][40] of offset 1 set to 50 or 500 rad, "no
//   unwrapping": the sample is left out and named, its pixel reads 0, and beyond a
//   wavelength (30 pixels) the map is the clean run's within 5 %;
// - the same with 1e6 and the "gauss LP" pre-filter: the pixel reads 0 in the map and in
//   the stored pre-filter images;
// - a wrapped 2.5 pi wave on 2.5 rad with row 12 of offset 1 NaN, "quality guided": the
//   unwrapper meets filled samples, the row reads 0 and beyond 30 rows the map is the clean
//   run's;
// - 12-bit codes under "-pi ... +pi", "quality guided": the phase-range hint.
TEST_P(BadSampleProgram, OneDecisionOnTheUserArrayBeforeTheUnwrapAndThePreFilter)
{
    const std::vector<char> inside = largePhantom(std::string("u = series(1.2, 0.0)\n")
        + "save('unwrapped.nii.gz', u)\n"
        + "for v in (50, 500, 1e6):\n"
        + "    g = u.copy(); g[48, 40, 1] = v; save('glitch%g.nii.gz' % v, g)\n"
        + "w = np.angle(np.exp(1j * series(2.5 * np.pi, 2.5))).astype(np.float32)\n"
        + "save('wrapped.nii.gz', w)\n"
        + "w[:, 12, 1] = np.nan\n"
        + "save('nanrow.nii.gz', w)\n"
        + "save('codes.nii.gz', np.round(series(2000.0, 2048.0)))\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const Phantom& p = phantom;
    const std::string mag = open("mag_large.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);
    const size_t at = size_t(40) * p.nx + 48;
    // Every pixel of the object farther than a wavelength (30 pixels) along x or y from the
    // bad sample at (48, 40), or along y from the bad row `row`, keeps the clean run's value
    // within 5 %.
    const auto expectCleanBeyond = [&](const std::vector<float>& got,
                                       const std::vector<float>& clean, int row = -1) {
        ASSERT_EQ(got.size(), clean.size());
        size_t compared = 0;
        for (int y = 0; y < p.ny; ++y)
            for (int x = 0; x < p.nx; ++x) {
                const size_t i = size_t(y) * p.nx + x;
                const bool near = row >= 0 ? std::abs(y - row) <= 30
                                           : std::abs(y - 40) <= 30 && std::abs(x - 48) <= 30;
                if (!inside[i] || near)
                    continue;
                ++compared;
                ASSERT_NEAR(got[i], clean[i], 0.05 * clean[i]) << x << "," << y;
            }
        EXPECT_GT(compared, 300u);
    };

    const std::string unwrapped = open("unwrapped.nii.gz");
    const std::vector<float> clean = stiffness(mag, unwrapped, "no unwrapping");
    EXPECT_EQ(status().find("left out"), std::string::npos) << status();
    for (const char* value : { "50", "500" }) {
        SCOPED_TRACE(value);
        const std::string bad = open(std::string("glitch") + value + ".nii.gz");
        const std::vector<float> got = stiffness(mag, bad, "no unwrapping");
        EXPECT_EQ(status(), "1 sample left out of " + bad + ": far from its neighbours");
        ASSERT_EQ(got.size(), clean.size());
        EXPECT_EQ(got[at], 0.0f);
        expectCleanBeyond(got, clean);
    }

    {
        SCOPED_TRACE("gauss LP");
        const std::vector<float> filtered = stiffness(mag, unwrapped, "no unwrapping", "gauss LP");
        EXPECT_EQ(status().find("left out"), std::string::npos) << status();
        const std::string bad = open("glitch1e+06.nii.gz");
        const std::vector<float> got = stiffness(mag, bad, "no unwrapping", "gauss LP");
        EXPECT_EQ(status(), "1 sample left out of " + bad + ": far from its neighbours");
        ASSERT_EQ(got.size(), filtered.size());
        EXPECT_EQ(got[at], 0.0f);
        expectCleanBeyond(got, filtered);
        const COstData* pre = globalDataSpace().FindData("quilvar.pre");
        ASSERT_NE(pre, nullptr);
        ASSERT_EQ(pre->GetCount(), inside.size() * 8);
        const auto* v = static_cast<const float*>(pre->GetBuffer());
        for (size_t t = 0; t < 8; ++t)
            EXPECT_EQ(v[t * inside.size() + at], 0.0f) << "offset " << t;
    }

    {
        SCOPED_TRACE("NaN row, quality guided");
        const std::vector<float> wrappedClean
            = stiffness(mag, open("wrapped.nii.gz"), "quality guided");
        EXPECT_EQ(status().find("left out"), std::string::npos) << status();
        const std::string bad = open("nanrow.nii.gz");
        const std::vector<float> got = stiffness(mag, bad, "quality guided");
        EXPECT_EQ(status(), "96 samples left out of " + bad + ": not finite");
        ASSERT_EQ(got.size(), wrappedClean.size());
        for (int x = 0; x < p.nx; ++x)
            EXPECT_EQ(got[size_t(12) * p.nx + x], 0.0f) << x;
        expectCleanBeyond(got, wrappedClean, 12);
    }

    {
        SCOPED_TRACE("12-bit codes, quality guided");
        const std::string codes = open("codes.nii.gz");
        stiffness(mag, codes, "quality guided");
        EXPECT_NE(status().find("the phase of " + codes
                      + " lies outside -pi ... +pi: check the phase range"),
            std::string::npos)
            << status();
    }
    EXPECT_TRUE(messages_.empty());
}

// No mask setting brings a left-out pixel back: the 96 x 80 phantom of 2 x 2 mm (50 Hz, 8
// offsets, 9 kPa), made with nibabel and opened by File > Open, with sample [48][40] of
// offset 1 set to 500 ("no unwrapping") and with row 12 of offset 1 NaN in a wrapped 2.5 pi
// wave ("quality guided"), under "smooth", "limit regions" (1), "limit voids" (0: every void
// filled) and all three. The status line names what was left out; every map the run wrote
// (each array it changed of the image's size: the stiffness, the certainty, the mask it
// stores as mask_01) reads 0 at every left-out pixel, and beyond a wavelength (30 pixels) the
// stiffness is the clean run's under the same settings.
TEST_P(BadSampleProgram, EveryMaskSettingKeepsTheLeftOutPixelsOut)
{
    const std::vector<char> inside = largePhantom(std::string("u = series(1.2, 0.0)\n")
        + "save('unwrapped.nii.gz', u)\n"
        + "g = u.copy(); g[48, 40, 1] = 500; save('glitch.nii.gz', g)\n"
        + "w = np.angle(np.exp(1j * series(2.5 * np.pi, 2.5))).astype(np.float32)\n"
        + "save('wrapped.nii.gz', w)\n"
        + "w[:, 12, 1] = np.nan\n"
        + "save('nanrow.nii.gz', w)\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const Phantom& p = phantom;
    const size_t N = inside.size();
    const std::string mag = open("mag_large.nii.gz");
    const std::string files[2][2] = { { open("unwrapped.nii.gz"), open("glitch.nii.gz") },
        { open("wrapped.nii.gz"), open("nanrow.nii.gz") } };
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);

    struct Setting {
        const char* what;
        bool smooth, regions, voids;
    };
    const Setting settings[]
        = { { "smooth", true, false, false }, { "limit regions", false, true, false },
              { "limit voids", false, false, true }, { "all three", true, true, true } };
    struct Bad {
        const char* method;
        std::vector<size_t> pixels;
        std::string said;
        int row; // the bad row, or -1
    };
    std::vector<size_t> row12;
    for (int x = 0; x < p.nx; ++x)
        row12.push_back(size_t(12) * p.nx + size_t(x));
    const Bad bads[2] = { { "no unwrapping", { size_t(40) * p.nx + 48 },
                              "1 sample left out of " + files[0][1] + ": far from its neighbours",
                              -1 },
        { "quality guided", row12, "96 samples left out of " + files[1][1] + ": not finite", 12 } };
    for (const Setting& st : settings) {
        maskSettings = [&st](CPageMuMask& page) {
            child<QCheckBox>(&page, 20816)->setChecked(st.smooth);
            child<QCheckBox>(&page, 20697)->setChecked(st.regions);
            child<QCheckBox>(&page, 20699)->setChecked(st.voids);
            if (st.regions)
                child<QLineEdit>(&page, 20694)->setText("1");
            if (st.voids)
                child<QLineEdit>(&page, 20695)->setText("0");
            child<QCheckBox>(&page, 20696)->setChecked(true); // the run's mask kept as mask_01
        };
        for (int b = 0; b < 2; ++b) {
            const Bad& bad = bads[b];
            SCOPED_TRACE(std::string(st.what) + ", " + bad.method);
            const std::vector<float> clean = stiffness(mag, files[b][0], bad.method);
            ASSERT_EQ(clean.size(), N);
            EXPECT_EQ(status().find("left out"), std::string::npos) << status();
            CDataSpace& space = globalDataSpace();
            std::map<std::string, uint64_t> stamps;
            for (int i = 0; i < space.GetCount(); ++i)
                stamps[space.GetData(i)->GetName()] = space.GetData(i)->GetChangeStamp();
            const std::vector<float> got = stiffness(mag, files[b][1], bad.method);
            EXPECT_EQ(status(), bad.said);
            ASSERT_EQ(got.size(), N);
            int maps = 0;
            for (int i = 0; i < space.GetCount(); ++i) {
                const COstData* a = space.GetData(i);
                const auto was = stamps.find(a->GetName());
                // Not maps of the run: the mask page's own mask of the magnitude, made before
                // any wave is read, and the unwrap page's phase, which the run reads (its
                // left-out samples unwrapped from their neighbours' fills).
                const std::string name = a->GetName();
                if ((was != stamps.end() && was->second == a->GetChangeStamp())
                    || name == MuMaskPage::kMaskName || name == MuWrapPage::kFixedNames[0]
                    || a->GetCount() % N != 0 || a->IsComplex()
                    || (a->GetType() != kTypeR4 && a->GetType() != kTypeN1))
                    continue;
                ++maps;
                for (size_t k = 0; k < a->GetCount() / N; ++k)
                    for (const size_t at : bad.pixels) {
                        const size_t e = k * N + at;
                        const double v = a->GetType() == kTypeR4
                            ? static_cast<const float*>(a->GetBuffer())[e]
                            : static_cast<const uint8_t*>(a->GetBuffer())[e];
                        ASSERT_EQ(v, 0.0) << a->GetName() << " image " << k << " pixel "
                                          << at % p.nx << "," << at / p.nx;
                    }
            }
            EXPECT_GE(maps, 2);
            size_t compared = 0;
            for (int y = 0; y < p.ny; ++y)
                for (int x = 0; x < p.nx; ++x) {
                    const size_t i = size_t(y) * p.nx + x;
                    const bool near = bad.row >= 0
                        ? std::abs(y - bad.row) <= 30
                        : std::abs(y - 40) <= 30 && std::abs(x - 48) <= 30;
                    if (!inside[i] || near || clean[i] == 0.0f)
                        continue;
                    ++compared;
                    ASSERT_NEAR(got[i], clean[i], 0.05 * clean[i]) << x << "," << y;
                }
            EXPECT_GT(compared, 300u);
        }
    }
    maskSettings = nullptr;
    EXPECT_TRUE(messages_.empty());
}

// An edited array is judged again: the 96 x 80 phantom of 2 x 2 mm (50 Hz, 8 offsets, 9 kPa)
// with sample [48][40] of offset 1 set to 500, made with nibabel and opened by File > Open,
// "no unwrapping", leaves that sample out. Then the equation bar repairs it and makes two
// new glitches beside it, values chosen so that every sum of the values' bits stays as it
// was. The next run is a run on the edited data: its status line and its map are, bit for
// bit, those of a run on a copy of the edited array under a new name, and the repaired pixel
// has its stiffness again.
TEST_P(BadSampleProgram, AnArrayEditedInPlaceIsJudgedAgain)
{
    const std::vector<char> inside
        = largePhantom("g = series(1.2, 0.0); g[48, 40, 1] = 500; save('g.nii.gz', g)\n");
    ASSERT_EQ(inside.size(), size_t(phantom.nx) * phantom.ny);
    const std::string mag = open("mag_large.nii.gz");
    const std::string g = open("g.nii.gz");
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    QApplication::processEvents();
    ASSERT_NE(muWindow().Form(), nullptr);
    const size_t at = size_t(40) * phantom.nx + 48;

    const std::vector<float> first = stiffness(mag, g, "no unwrapping");
    EXPECT_EQ(status(), "1 sample left out of " + g + ": far from its neighbours");
    ASSERT_EQ(first.size(), inside.size());
    EXPECT_EQ(first[at], 0.0f);

    enterStatement(g + "[48][40][1] = 1.02778196; " + g + "[47][40][1] = 20.086483; " + g
        + "[49][40][1] = 25.3891411;");
    const std::vector<float> edited = stiffness(mag, g, "no unwrapping");
    std::string said = status();
    for (size_t k = said.find(" of " + g); k != std::string::npos; k = said.find(" of " + g, k + 1))
        said.replace(k, 4 + g.size(), " of copy");

    enterStatement("copy = " + g + ";");
    const std::vector<float> fresh = stiffness(mag, "copy", "no unwrapping");
    EXPECT_EQ(said, status());
    ASSERT_EQ(edited.size(), fresh.size());
    EXPECT_TRUE(edited == fresh) << "the map of the old decision";
    EXPECT_GT(edited[at], 0.0f);
    EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(TwoDimensional, BadSampleProgram,
    ::testing::Values(Layout {
        "two dimensional, offsets along z", "mag_2d.nii.gz", "phase_2d.nii.gz", true, false }),
    [](const ::testing::TestParamInfo<Layout>&) { return std::string("phase_2d"); });

const Layout kLayouts[] = {
    { "one offset", "mag.nii.gz", "phase.nii.gz", false, false },
    { "offsets along t", "mag_t.nii.gz", "phase.nii.gz", false, false },
    { "z is offsets x slices", "mag_zt.nii.gz", "phase.nii.gz", false, false },
    { "two dimensional, offsets along z", "mag_2d.nii.gz", "phase_2d.nii.gz", true, false },
    // The phase series is z = offsets x slices too.
    { "DICOM series, one offset", "mag", "phase", false, true },
};

INSTANTIATE_TEST_SUITE_P(Layouts, InversionProgram, ::testing::ValuesIn(kLayouts),
    [](const ::testing::TestParamInfo<Layout>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
} // namespace qv::test
