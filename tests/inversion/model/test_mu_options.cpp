// Parameter sets: the built-in defaults and the reader of the preferences block.

#include "inversion/model/mu_options.h"

#include "core/option_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Reads text as a preferences file: every token goes to the sets' reader when it is
// "mu_estimation_options". Returns true when the reading ended at the end of the file
// (the reader's exception) rather than by running out of tokens.
bool readPreferences(CMuOptions& options, const std::string& text)
{
    // The stream reads straight from the string's own buffer, so text has to outlive f. The
    // const_cast is there because fmemopen takes a plain void pointer; mode "r" does not write
    // through it. size() leaves out the terminating zero, so the file ends right after the last
    // character.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    OptionReader r(f, 1);
    bool threw = false;
    try {
        // Tokens other than the keyword are passed over here. ScanfOptions reads its block from
        // the same reader, so the loop goes on behind the block and can meet a second keyword in
        // the same text.
        while (r.NextToken(1))
            if (r.IsKey("mu_estimation_options"))
                options.ScanfOptions(r);
    } catch (int) {
        threw = true;
    }
    std::fclose(f);
    return threw;
}

// Compares a set that was given nothing but a name with a freshly defaulted one. The prefilter,
// postfilter and nphases checks use literal values, so a change in SetDefaults shows up there
// instead of being compared with itself.
void expectDefaultsBesidesName(const MuParamSet& s)
{
    MuParamSet d;
    CMuOptions::SetDefaults(d);
    EXPECT_EQ(s.param_default, d.param_default);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.fov[i], d.fov[i]);
    EXPECT_EQ(s.mech_freq, d.mech_freq);
    EXPECT_EQ(s.wedge_side, d.wedge_side);
    EXPECT_EQ(s.wsum, d.wsum);
    EXPECT_EQ(s.phase_range[1], d.phase_range[1]);
    EXPECT_EQ(s.mask, d.mask);
    EXPECT_EQ(s.r1i1, d.r1i1);
    EXPECT_EQ(s.lfe_nd[0], d.lfe_nd[0]);
    EXPECT_EQ(s.lfe_nd[1], d.lfe_nd[1]);
    EXPECT_EQ(s.lfe_stiff, d.lfe_stiff);
    EXPECT_EQ(s.di_type, d.di_type);
    EXPECT_EQ(s.dirf_2d_nangle, d.dirf_2d_nangle);
    EXPECT_EQ(s.df3d_xyz[2], d.df3d_xyz[2]);
    EXPECT_EQ(s.prefilter.type, -1);
    EXPECT_EQ(s.prefilter.res[2], 5);
    EXPECT_EQ(s.postfilter.cut[1], 40.0f);
    EXPECT_EQ(s.mmdi_threshold, d.mmdi_threshold);
    EXPECT_EQ(s.snr_pdformat, d.snr_pdformat);
    EXPECT_EQ(s.nphases, 8u);
}

TEST(MuOptions, BuiltInSetHoldsThePageDefaults)
{
    CMuOptions o;
    // Index 0 is the built-in set made by the constructor; sets read from a file follow from index
    // 1.
    ASSERT_EQ(o.GetCount(), 1);
    const MuParamSet& s = *o.GetSet(0);
    EXPECT_EQ(s.name, "default");
    EXPECT_FLOAT_EQ(s.fov[0], 0.24f);
    EXPECT_FLOAT_EQ(s.fov[2], 0.1f);
    EXPECT_EQ(s.mech_freq, 60.0f);
    EXPECT_EQ(s.lfe_nbands, 6);
    EXPECT_EQ(s.lfe_base_freq, 1.0f);
    EXPECT_EQ(s.lfe_octave, 2.0f);
    EXPECT_EQ(s.lfe_nd[0], 0);
    EXPECT_EQ(s.lfe_nd[1], 1);
    EXPECT_EQ(s.lfe_stiff_out, 1);
    EXPECT_EQ(s.lfe_stiff, "lfe_stiff%02d");
    EXPECT_EQ(s.wsum, 1);
    EXPECT_EQ(s.dirf_2d_on, 0);
    EXPECT_EQ(s.dirf_space, 1);
    EXPECT_EQ(s.dirf_inc, 90.0f);
    EXPECT_EQ(s.gradient_amp, 1.76f);
    EXPECT_EQ(s.pre_format_z, "pre%02dz");
    EXPECT_EQ(s.prefilter.cut[0], 2.5f);
    // An index outside the range gives null on both sides, so a caller can test the pointer
    // instead of the count.
    EXPECT_EQ(o.GetSet(1), nullptr);
    EXPECT_EQ(o.GetSet(-1), nullptr);
}

TEST(MuOptions, SetsAreReadAfterTheKeyword)
{
    CMuOptions o;
    const std::string text = "// inversion sets\n"
                             "mu_estimation_options 2\n"
                             "name= liver  60 Hz\n"
                             "fov= 0.3 0.25 0.05\n"
                             "mech_freq= 90\n"
                             "wedge_side= bottomside\n"
                             "magmask= m_%s_%02d\n"
                             "mask= k%02d\n"
                             "lfe_nd= 2 0\n"
                             "unknown_key= 5\n"
                             "prefilter= 1\n"
                             "filter_res= 3 4 5\n"
                             "filter_cut= 1.5 30\n"
                             "end_filter\n"
                             "postfilter= 1 filter_type= 7 filter_order= 2 end_filter\n"
                             "dirf_2d_on= 1\n"
                             "snr_pdformat= p%02d\n"
                             "end_mu\n"
                             "name= plain\n"
                             "end_mu\n"
                             "other_block= 1\n";
    readPreferences(o, text);
    // One built-in set plus the two announced ones.
    ASSERT_EQ(o.GetCount(), 3);
    const MuParamSet& a = *o.GetSet(1);
    // The name runs to the end of its line and keeps the double space inside it; the blank after
    // "name=" is dropped.
    EXPECT_EQ(a.name, "liver  60 Hz");
    EXPECT_FLOAT_EQ(a.fov[1], 0.25f);
    EXPECT_FLOAT_EQ(a.fov[2], 0.05f);
    EXPECT_EQ(a.mech_freq, 90.0f);
    // The value is cut to its first seven characters: "bottomside" is stored as "bottoms".
    EXPECT_EQ(a.wedge_side, "bottoms");
    EXPECT_EQ(a.magmask, "m_%s_%02d");
    EXPECT_EQ(a.mask, "k%02d");
    EXPECT_EQ(a.lfe_nd[0], 2);
    EXPECT_EQ(a.lfe_nd[1], 0);
    EXPECT_EQ(a.prefilter_flag, 1);
    EXPECT_EQ(a.prefilter.type, -1); // no "filter_type=" in the block
    EXPECT_EQ(a.prefilter.res[0], 3);
    EXPECT_EQ(a.prefilter.res[2], 5);
    EXPECT_EQ(a.prefilter.cut[0], 1.5f);
    EXPECT_EQ(a.postfilter_flag, 1);
    EXPECT_EQ(a.postfilter.type, 7);
    EXPECT_EQ(a.postfilter.order, 2);
    EXPECT_EQ(a.midfilter_flag, 0);
    // This key stands right after a filter block written on a single line, so it arrives only if
    // "end_filter" hands the reading back to the set's own keys.
    EXPECT_EQ(a.dirf_2d_on, 1);
    EXPECT_EQ(a.snr_pdformat, "p%02d");
    EXPECT_EQ(a.lfe_stiff, "lfe_stiff%02d"); // untouched keys keep their defaults

    const MuParamSet& b = *o.GetSet(2);
    EXPECT_EQ(b.name, "plain");
    // The second set follows one that changed many fields; starting from the defaults again is
    // what keeps those values out of it.
    expectDefaultsBesidesName(b);
    // The built-in set is not touched.
    EXPECT_EQ(o.GetSet(0)->name, "default");
    EXPECT_EQ(o.GetSet(0)->mech_freq, 60.0f);
}

TEST(MuOptions, CountsOutsideTheirRangeAddNoSet)
{
    // Zero, a negative count, a count far too large and the largest int are all refused. The lines
    // of the refused block then go by as unknown tokens, so "name= x" must not rename the built-in
    // set either.
    for (const char* count : { "0", "-3", "100000", "2147483647" }) {
        SCOPED_TRACE(count);
        CMuOptions o;
        readPreferences(o, std::string("mu_estimation_options ") + count + "\nname= x\nend_mu\n");
        EXPECT_EQ(o.GetCount(), 1);
        EXPECT_EQ(o.GetSet(0)->name, "default");
    }
}

TEST(MuOptions, AShortBlockEndsTheReadingKeepingWhatWasRead)
{
    CMuOptions o;
    // Three sets are announced, but the text stops inside the second, before its "end_mu". The end
    // of the file then arrives as an exception, which readPreferences reports as true.
    EXPECT_TRUE(readPreferences(
        o, "mu_estimation_options 3\nname= first\nwsum= 0\nend_mu\nname= second\nmenc= 2.5\n"));
    // The announced sets count even where their text is missing: 1 built-in + 3 = 4, the last one
    // without any text of its own.
    ASSERT_EQ(o.GetCount(), 4);
    EXPECT_EQ(o.GetSet(1)->name, "first");
    EXPECT_EQ(o.GetSet(1)->wsum, 0);
    EXPECT_EQ(o.GetSet(2)->name, "second");
    EXPECT_EQ(o.GetSet(2)->menc, 2.5f);
    // The first set's wsum of 0 does not carry over; the unfinished set still has the default 1
    // here.
    EXPECT_EQ(o.GetSet(2)->wsum, 1);

    // A second block adds its own sets after the first block's.
    CMuOptions two;
    readPreferences(two,
        "mu_estimation_options 1\nname= a\nend_mu\nmu_estimation_options 1\nname= b\nend_mu\n");
    ASSERT_EQ(two.GetCount(), 3);
    EXPECT_EQ(two.GetSet(1)->name, "a");
    EXPECT_EQ(two.GetSet(2)->name, "b");
}

} // namespace
