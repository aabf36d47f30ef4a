// The library's host over a data space: reading the inputs, the store rule (create,
// re-shape, extend with undo, write positions), history and status lines.

#include "tests/inversion/model/inversion_fixture.h"

#include "core/type_convert.h"
#include "inversion/model/page_wrap.h"

#include <cstring>

namespace qv::test {
namespace {

// Runs the host's store, read and status calls on a small grid of 6 by 4 by 1, so one image is 24
// elements and an expected position can be worked out by hand.
class HostTest : public InversionTest {
protected:
    HostTest()
    {
        // The spacings expected below come from these numbers: 0.24 over 6 columns is 0.04, stored
        // as 40, and 0.12 over 4 rows is 0.03, stored as 30.
        rec.nx = 6;
        rec.ny = 4;
        rec.nz = 1;
        rec.fov[0] = 0.24f;
        rec.fov[1] = 0.12f;
        rec.fov[2] = 0.06f;
    }

    // inv keeps to the fixture's space, which the base class has already built; use comes after
    // inv so that it is released first.
    InversionHost inv { &space };
    ScopedMreHost use { inv };
    output_target target;

    int64_t volume() const { return int64_t(rec.nx) * rec.ny * rec.nz; }
    // Element i is first + i, so a value found in an output tells which source element landed
    // there.
    std::vector<float> filled(int64_t n, float first) const
    {
        std::vector<float> v(static_cast<size_t>(n));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = first + float(i);
        return v;
    }
    // Re-initialises the one shared target, so an earlier pointer from here then describes the new
    // output. With outputs.count at 1, "out%02d" names out01. The final 1 sets the target's mask
    // flag. Null is handed on for the caller to check.
    output_target* prepare(const char* pattern, const char* palette, int steps = 1)
    {
        output_target* t = outputs.InitOutputTarget(&target, pattern, palette, 1);
        if (t)
            t->n_steps = steps;
        return t;
    }
};

// nz and steps go in; z and t are the sizes the created array must have.
struct ShapeCase {
    int nz;
    int steps;
    uint64_t z, t;
};

TEST_F(HostTest, StepsLandAtTheirImagesOfANewWindowedOutput)
{
    const ShapeCase cases[] = {
        { 1, 8, 8, 1 }, // 2-D, 8 steps of one image: along z
        { 12, 8, 12, 8 }, // 3-D, 8 steps: along t
        { 12, 1, 12, 1 },
    };
    for (const ShapeCase& c : cases) {
        // Packs both inputs into one number for the failure text: 12 slices and 8 steps show as
        // 1208.
        SCOPED_TRACE(c.nz * 100 + c.steps);
        rec.nz = c.nz;
        host.windows.clear();
        // Without this the second case would find the array of the first, and no new window would
        // open.
        space.DelData("out01");
        output_target* t = prepare("out%02d", "awave", c.steps);
        // Steps are stored last to first, so the very first store must create the array at full
        // size and each position must come from step, not from the order of the calls.
        for (int s = c.steps - 1; s >= 0; --s) {
            t->step = s;
            const auto v = filled(volume(), float(1000 * s));
            host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
        }
        COstData* a = space.FindData("out01");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetType(), kTypeR4);
        EXPECT_EQ(a->GetRes(kAxisX), 6u);
        EXPECT_EQ(a->GetRes(kAxisY), 4u);
        EXPECT_EQ(a->GetRes(kAxisZ), c.z);
        EXPECT_EQ(a->GetRes(kAxisT), c.t);
        EXPECT_FLOAT_EQ(a->GetSpacingOf(0), 40.0f);
        EXPECT_FLOAT_EQ(a->GetSpacingOf(1), 30.0f);
        EXPECT_FLOAT_EQ(a->GetSpacingOf(2), 60.0f / float(c.nz));
        EXPECT_FLOAT_EQ(a->GetSpacingOf(3), 1.0f);
        const float* p = static_cast<const float*>(a->GetBuffer());
        // Step s begins at s * volume(). For 12 slices the volume is 288, so step 3 begins at 864
        // and its element 5 holds 3005.
        for (int s = 0; s < c.steps; ++s)
            EXPECT_EQ(p[s * volume() + 5], float(1000 * s + 5));
        // All steps together open one window, as only the store that creates the array asks for
        // it.
        ASSERT_EQ(host.windows.size(), 1u);
        EXPECT_EQ(host.windows[0].palette, "awave");
        EXPECT_EQ(host.windows[0].component, 0);
        EXPECT_TRUE(a->IsModified());
    }
}

// Identity matters here: views may hold the array's address, so both stores must keep the same
// object and only its content, type or sizes may change.
TEST_F(HostTest, AnExistingOutputIsReshapedInPlaceWithoutANewWindow)
{
    COstData* same = addArray("out01", std::vector<float>(24, -1.0f), 6, 4, 1, 1);
    output_target* t = prepare("out%02d", "grey");
    const auto v = filled(24, 3.0f);
    host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
    EXPECT_EQ(space.FindData("out01"), same);
    // filled(24, 3) ends in 3 + 23 = 26, which replaces the old -1.
    EXPECT_EQ(static_cast<float*>(same->GetBuffer())[23], 26.0f);
    EXPECT_TRUE(host.windows.empty());

    // Another size and type: the same array object takes the new shape.
    t = outputs.InitOutputTarget(&target, "out%02d", "grey", 0);
    // Two complex images of 24 elements take 96 floats. In the source the 24 real parts of an
    // image come first and its 24 imaginary parts follow; the second image stays zero.
    std::vector<float> pairs(96, 0.0f);
    for (size_t i = 0; i < 24; ++i) {
        pairs[i] = float(i);
        pairs[24 + i] = -float(i);
    }
    host_store_complex(pairs.data(), &rec, 2, t);
    ASSERT_EQ(space.FindData("out01"), same);
    EXPECT_EQ(same->GetType(), kTypeComplexR4);
    EXPECT_EQ(same->GetRes(kAxisZ), 2u);
    const float* p = static_cast<const float*>(same->GetBuffer());
    // The stored array interleaves the parts, so element 7 has its real part at 14 and its
    // imaginary part at 15.
    EXPECT_EQ(p[2 * 7], 7.0f);
    EXPECT_EQ(p[2 * 7 + 1], -7.0f);
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(HostTest, ExtendingAddsTheRunAfterTheOldImagesWithUndo)
{
    std::vector<float> old(24 * 8);
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = float(i);
    COstData* a = addArray("out01", old, 6, 4, 8, 1);
    // Must be set before the target is prepared, because the preparation looks up the old array
    // and notes where the new data begins.
    outputs.append = 1;
    output_target* t = prepare("out%02d", "grey", 8);
    ASSERT_NE(t, nullptr);
    // The offset counts bytes: 192 old elements of 4 bytes make 768.
    EXPECT_EQ(t->append_offset, 24u * 8u * 4u);
    for (int s = 0; s < 8; ++s) {
        t->step = s;
        // New values are negative and old ones are not, so a misplaced image is easy to tell.
        // Element 3 of step 0 is -100 + 3 = -97, and of step 7 it is -800 + 3 = -797.
        const auto v = filled(24, float(-100 * (s + 1)));
        host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
    }
    ASSERT_EQ(space.FindData("out01"), a);
    // Eight old images and eight new ones; later steps must not extend the array again.
    ASSERT_EQ(a->GetRes(kAxisZ), 16u);
    const float* p = static_cast<const float*>(a->GetBuffer());
    EXPECT_EQ(p[24 * 7 + 3], float(24 * 7 + 3));
    EXPECT_EQ(p[24 * 8 + 3], -97.0f);
    EXPECT_EQ(p[24 * 15 + 3], -797.0f);
    EXPECT_TRUE(host.windows.empty());
    EXPECT_STREQ(a->GetUndoText(), "undo append");
    // One undo takes back the whole run, although eight stores wrote it.
    a->Undo();
    EXPECT_EQ(a->GetRes(kAxisZ), 8u);
    EXPECT_EQ(static_cast<const float*>(a->GetBuffer())[24 * 7 + 3], float(24 * 7 + 3));

    // A volume output with t above 1 grows along t.
    rec.nz = 2;
    // A volume is now 48 elements and three of them exist. The first store makes room for both
    // steps at once, so t becomes 5, and step 0 lands at 48 * 3. The loop above left step at 7, so
    // this also relies on the preparation to reset it.
    COstData* vol = addArray("vol01", std::vector<float>(48 * 3, 1.0f), 6, 4, 2, 3);
    t = prepare("vol%02d", nullptr, 2);
    const auto v = filled(48, 5.0f);
    host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
    EXPECT_EQ(vol->GetRes(kAxisZ), 2u);
    EXPECT_EQ(vol->GetRes(kAxisT), 5u);
    EXPECT_EQ(static_cast<const float*>(vol->GetBuffer())[48 * 3], 5.0f);
}

// An existing array that a run on the 6 by 4 grid must not be appended to; what names the case in
// a failure.
struct RefusedCase {
    const char* what;
    ElementType type;
    uint64_t nx, ny, nz, nt;
};

TEST_F(HostTest, AppendingToAnArrayOfAnotherShapeOrTypeIsRefused)
{
    // The 4 by 6 array has the same 24 elements as a 6 by 4 image, so comparing element counts
    // would not be enough to refuse it.
    const RefusedCase cases[] = {
        { "another type", kTypeR8, 6, 4, 1, 1 },
        { "another width", kTypeR4, 4, 6, 1, 1 },
        { "another height", kTypeR4, 6, 5, 1, 1 },
        { "volume of other depth", kTypeR4, 6, 4, 3, 2 },
    };
    outputs.append = 1;
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        space.DelData("out01");
        COstData* a = space.NewData(c.type, c.nx, c.ny, c.nz, c.nt, 1, 1, "out01");
        std::memset(a->GetBuffer(), 0, a->GetBytes());
        const uint64_t bytes = a->GetBytes();
        // The depth case runs with two slices against an array of three; the others run with a
        // single slice, so that only the listed property differs.
        rec.nz = c.nz == 3 ? 2 : 1;
        output_target* t = prepare("out%02d", "grey", 2);
        // The preparation still gives a target here; the refusal comes at the store, where the
        // shape of the run is known.
        ASSERT_NE(t, nullptr);
        // Cleared for each case, so that a message left by the one before cannot satisfy the check
        // below.
        host.history.clear();
        const auto v = filled(volume(), 1.0f);
        host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
        // A refusal must leave the array as it was: same size, and no undo step that would suggest
        // a change.
        EXPECT_EQ(a->GetBytes(), bytes);
        EXPECT_FALSE(a->HasUndo());
        EXPECT_TRUE(host.historyContains("append refused: out01"));
    }
    // A missing array to extend: the preparation gives no target.
    space.DelData("out01");
    // With append still on there is nothing to extend, so the caller gets null and must not store.
    EXPECT_EQ(outputs.InitOutputTarget(&target, "out%02d", "grey", 1), nullptr);
}

TEST_F(HostTest, AWriteOutsideTheArrayIsRefused)
{
    // The first store reserves both steps, 48 elements, so the valid values of step are 0 and 1.
    output_target* t = prepare("out%02d", "grey", 2);
    const auto v = filled(24, 0.0f);
    host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
    // Step 2 would begin at element 48, just past the end. The store must report it and not grow
    // the array.
    t->step = 2; // the run reserved two steps
    host.history.clear();
    host_store_planes(v.data(), &rec, 1, nullptr, t, 0, 1);
    EXPECT_TRUE(host.historyContains("store refused: out01"));
    EXPECT_EQ(space.FindData("out01")->GetCount(), 48u);
}

TEST_F(HostTest, RealStoresMaskTheirImagesAndKeepUnitSpacing)
{
    output_target* t = prepare("real%02d", "grey", 1);
    // One mask of 24 bytes serves both images. It acts as a factor, not as a switch: 0 clears a
    // voxel, 1 keeps it and 3 triples it.
    std::vector<unsigned char> mask(24, 1);
    mask[2] = 0;
    mask[21] = 3;
    const auto v = filled(48, 1.0f);
    host_store_real(v.data(), mask.data(), &rec, 2, 1.0f, nullptr, t, 0, 1);
    COstData* a = space.FindData("real01");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSpacingOf(0), 1.0f);
    EXPECT_EQ(a->GetSpacingOf(1), 1.0f);
    const float* p = static_cast<const float*>(a->GetBuffer());
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[24 + 2], 0.0f);
    // The source value at 21 is 22, and 22 * 3 = 66. In the second image, element 5 is source
    // element 29 with value 30 and mask 1.
    EXPECT_EQ(p[21], 66.0f);
    EXPECT_EQ(p[24 + 5], 30.0f);

    // Without the target's mask flag the values stay.
    t = outputs.InitOutputTarget(&target, "real%02d", nullptr, 0);
    // The same name and shape are stored again, so p still reads the array's current values;
    // element 2 now shows its source value 3.
    host_store_real(v.data(), mask.data(), &rec, 2, 1.0f, nullptr, t, 0, 1);
    EXPECT_EQ(p[2], 3.0f);
}

TEST_F(HostTest, MasksAndComplexImagesTakeTheirTypesAndWindows)
{
    output_target* t = prepare("m%02d", "grey");
    std::vector<unsigned char> bytes(24);
    // The bytes run from 0 to 23, so a store that reduced them to 0 and 1 would fail at element
    // 17.
    for (size_t i = 0; i < 24; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    host_store_mask(bytes.data(), &rec, nullptr, t, 0, 1);
    COstData* m = space.FindData("m01");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), kTypeN1);
    EXPECT_EQ(static_cast<unsigned char*>(m->GetBuffer())[17], 17);
    EXPECT_FLOAT_EQ(m->GetSpacingOf(1), 30.0f);

    // A second target, so that this output does not reuse the one that m01 was stored through.
    output_target c;
    outputs.InitOutputTarget(&c, "c%02d", "awave", 0);
    std::vector<float> pairs(24 * 2, 0.0f);
    // Imaginary part of element 4: the imaginary plane starts at 24 in the source, and the value
    // ends up at 2 * 4 + 1 = 9 in the interleaved array.
    pairs[24 + 4] = 2.5f;
    host_store_complex(pairs.data(), &rec, 1, &c);
    COstData* a = space.FindData("c01");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), kTypeComplexR4);
    EXPECT_EQ(static_cast<const float*>(a->GetBuffer())[9], 2.5f);
    ASSERT_EQ(host.windows.size(), 2u);
    EXPECT_EQ(host.windows[1].name, "c01");
    // A complex output opens on component 2, while the real output of the first test opened on 0.
    EXPECT_EQ(host.windows[1].component, 2);
}

// A failed creation must leave no trace beyond its message: no array in the space, no window, and
// a target that does not count as written.
TEST_F(HostTest, ACreationFailureWritesNothing)
{
    rec.nx = 2147483647;
    rec.ny = 2147483647;
    // At four bytes an element this is close to 2^65 bytes, more than a 64-bit size can hold, so a
    // wrapped product must not pass for a small request.
    rec.nz = 2; // 2^63 elements: no buffer can be had
    output_target* t = prepare("huge%02d", "grey");
    // One float stands in for the whole source, so the store has to give up before it reads any
    // image data.
    std::vector<float> none(1);
    inv.store_planes(none.data(), &rec, 1, t, 0, 1);
    EXPECT_TRUE(host.historyContains("image alloc failed"));
    EXPECT_EQ(space.FindData("huge01"), nullptr);
    EXPECT_TRUE(host.windows.empty());
    EXPECT_EQ(t->written, 0);
}

// Every reader of an input (the run's wave and magnitude reads and the unwrap page's planes)
// reads a component one way: a real element is its value, imaginary part 0, magnitude
// |value| and phase 0, also when negative; a complex element its parts, modulus and angle.
TEST_F(HostTest, EveryReaderTakesAComponentAlike)
{
    struct Case {
        const char* what;
        ElementType type;
    };
    const Case cases[] = {
        { "i2", kTypeI2 }, { "r4", kTypeR4 }, { "r8", kTypeR8 }, { "complex i2", kTypeComplexI2 },
        { "complex r4", kTypeComplexR4 },
    };
    // Two offsets of 24 elements give the 48 values of n.
    rec.n_offsets = 2;
    const int n = 48;
    for (const Case& c : cases) {
        space.DelData("w");
        COstData* w = space.NewData(c.type, 6, 4, 1, 2, 1, 1, "w");
        ASSERT_NE(w, nullptr);
        // Values -3 ... +4 and parts of both signs, zeros among them.
        std::vector<double> re(n), im(n);
        // The values are laid down once as complex doubles and converted to the type under test,
        // so one filling loop serves all five types.
        COstData values;
        values.SetTypeRes(kTypeComplexR8, 6, 4, 1, 2, 1, 1);
        ASSERT_NE(values.Allocate(), nullptr);
        auto* pairs = static_cast<double*>(values.GetBuffer());
        for (int i = 0; i < n; ++i) {
            // Repeats -3 to 4 every eight elements. The imaginary parts repeat every seven, so the
            // signs of the two parts meet in varying combinations; real types get 0.
            re[size_t(i)] = double(i % 8 - 3);
            im[size_t(i)] = w->IsComplex() ? double((i * 5) % 7 - 3) : 0.0;
            pairs[2 * i] = re[size_t(i)];
            pairs[2 * i + 1] = im[size_t(i)];
        }
        // The destination comes first: values is converted into w.
        TypeConverter().ConvertArray(*w, values);
        values.FreeData();
        for (int selector = 0; selector < 4; ++selector) {
            SCOPED_TRACE(std::string(c.what) + " selector " + std::to_string(selector));
            std::vector<float> expected(n);
            for (int i = 0; i < n; ++i) {
                const float r = float(re[size_t(i)]), q = float(im[size_t(i)]);
                // Selectors 0 to 3 are real part, imaginary part, modulus and phase. A real type
                // needs its own branch for the phase, because atan2(0, -3) would give pi where 0
                // is wanted.
                expected[size_t(i)] = selector == 0 ? r
                    : selector == 1                 ? q
                    : selector == 2                 ? std::sqrt(r * r + q * q)
                                                    : (w->IsComplex() ? std::atan2(q, r) : 0.0f);
            }
            rec.wave_name = "w";
            rec.wave_channel[0] = selector;
            // 9 lies outside the results, whose modulus is at most 5, so an element that a reader
            // leaves unwritten fails the comparison.
            std::vector<float> wave(n, 9.0f), plane(24, 9.0f), all(n, 9.0f);
            host_read_wave(&rec, wave.data());
            rec.mag_name = "w";
            rec.mag_channel = selector;
            host_read_magnitude_all(&rec, all.data());
            // Plane 1 is the second offset, elements 24 to 47 of the array, as the last loop
            // compares them.
            ASSERT_TRUE(MuWrapPage::LoadPlane(w, 1, selector, plane.data()));
            for (int i = 0; i < n; ++i) {
                EXPECT_FLOAT_EQ(wave[size_t(i)], expected[size_t(i)]) << i;
                // The readers must agree exactly with each other; only the comparison with the
                // computed value allows for rounding.
                EXPECT_EQ(all[size_t(i)], wave[size_t(i)]) << i;
            }
            for (int i = 0; i < 24; ++i)
                EXPECT_EQ(plane[size_t(i)], wave[size_t(24 + i)]) << i;
        }
    }
}

TEST_F(HostTest, InputsAreReadThroughTheirComponents)
{
    // A complex phase array of two offsets: the phase component is read.
    COstData* w = space.NewData(kTypeComplexR4, 6, 4, 1, 2, 1, 1, "cw");
    auto* wp = static_cast<float*>(w->GetBuffer());
    // Each element is -i or +i by turns, so its phase is -pi/2 at even and pi/2 at odd positions.
    // Reading any other component could not give these values.
    for (int i = 0; i < 48; ++i) {
        wp[2 * i] = 0.0f;
        wp[2 * i + 1] = i % 2 ? 1.0f : -1.0f;
    }
    rec.wave_name = "cw";
    rec.n_offsets = 2;
    rec.wave_channel[0] = 3;
    std::vector<float> buf(48, 9.0f);
    host_read_wave(&rec, buf.data());
    EXPECT_FLOAT_EQ(buf[0], -float(std::numbers::pi / 2));
    EXPECT_FLOAT_EQ(buf[47], float(std::numbers::pi / 2));

    // Complex harmonic input: real parts to the second image, imaginary to the third.
    for (int i = 0; i < 24; ++i) {
        wp[2 * i] = float(i);
        wp[2 * i + 1] = float(-i);
    }
    rec.harmonic_input = 1;
    rec.wave_complex = 1;
    // Room for three images. The first must be left alone, which the 9 that stays in it proves.
    std::vector<float> three(72, 9.0f);
    host_read_wave(&rec, three.data());
    EXPECT_EQ(three[5], 9.0f);
    EXPECT_EQ(three[24 + 5], 5.0f);
    EXPECT_EQ(three[48 + 5], -5.0f);

    // Magnitude of four offsets: the smallest per voxel.
    std::vector<float> mag(96);
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 24; ++i)
            mag[size_t(o * 24 + i)] = float((i + 7 * o) % 11);
    addArray("mag4", mag, 6, 4, 1, 4);
    rec.mag_name = "mag4";
    rec.n_mag = 4;
    std::vector<float> m(24);
    host_read_magnitude(&rec, m.data());
    for (int i = 0; i < 24; ++i) {
        float lo = mag[size_t(i)];
        for (int o = 1; o < 4; ++o)
            lo = std::min(lo, mag[size_t(o * 24 + i)]);
        EXPECT_EQ(m[size_t(i)], lo) << i;
    }
    // All offsets as they are.
    rec.harmonic_input = 0;
    // The wave reads above left this at 2, while the magnitude array holds four offsets.
    rec.n_offsets = 4;
    std::vector<float> all(96);
    host_read_magnitude_all(&rec, all.data());
    EXPECT_EQ(all, mag);
}

TEST_F(HostTest, StatusLineReplacesOrAppends)
{
    // A local object whose address the host keeps, so it has to be deregistered before the test
    // ends.
    StatusWindowRecorder window;
    host_set_status_window(&window);
    host_status_clear();
    host_status_text("LFE ");
    host_status_int("%d%%", 40);
    EXPECT_EQ(host_status_line(), "LFE 40%");
    // A leading carriage return drops the line so far; text without one is added to its end.
    host_status_int("\r%d min", 3);
    EXPECT_EQ(host_status_line(), "3 min");
    host_status_int2(" step %d of %d", 2, 8);
    EXPECT_EQ(host_status_line(), "3 min step 2 of 8");
    host_status_int2("\rstep %d of %d", 3, 8);
    EXPECT_EQ(host_status_line(), "step 3 of 8");
    host_status_int2("%s%n", 1, 2); // not a format of two integers: nothing shown
    EXPECT_EQ(host_status_line(), "step 3 of 8");
    // 2.25 is exact in binary, so one decimal is a tie, and the expected text takes the even
    // digit: 2.2, not 2.3.
    host_status_float(" %.1f", 2.25);
    EXPECT_EQ(host_status_line(), "step 3 of 8 2.2");
    EXPECT_EQ(window.shown.back(), "step 3 of 8 2.2");
    host_status_clear();
    EXPECT_EQ(window.shown.back(), "");
    // From here on text must no longer reach the recorder, so its last entry stays the empty one
    // from the clear above.
    host_set_status_window(nullptr);
    host_status_text("unseen");
    EXPECT_EQ(window.shown.back(), "");
    host_status_clear();

    host_print_int2("%d of %d", 1, 2);
    // back() on an empty vector is undefined, hence the assertion first. The print call adds the
    // line end itself, as the format has none.
    ASSERT_FALSE(host.history.empty());
    EXPECT_EQ(host.history.back(), "1 of 2\r\n");
}

} // namespace
} // namespace qv::test
