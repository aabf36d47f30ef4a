#include "shell/preferences.h"

#include "core/option_reader.h"

#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using qv::PrefComponent;
using qv::PreferencesRegistry;

PreferencesRegistry::Writer block(const char* text)
{
    return [text](std::FILE* f) { std::fputs(text, f); };
}

TEST(Preferences, WritersRunInTheirOrder)
{
    PreferencesRegistry r;
    r.set(PrefComponent::Format, {}, block("F\n"));
    r.set(PrefComponent::Units, {}, block("U\n"));
    r.set(PrefComponent::Open, {}, block("O\n"));
    r.set(PrefComponent::Load, {}, block("L\n"));
    r.set(PrefComponent::MainFrame, {}, block("M\n"));
    r.set(PrefComponent::History, {}, block("H\n"));
    r.set(PrefComponent::DataSpace, {}, block("D\n"));
    EXPECT_EQ(r.compose(), "M\nL\nO\nH\nU\nF\nD\n");
}

TEST(Preferences, FileIsWrittenWithCrLfLineEnds)
{
    qv::test::TempDir dir;
    PreferencesRegistry r;
    r.set(PrefComponent::MainFrame, {}, block("\n// main frame options\nmain_full= 1\n"));
    const std::string path = (dir / "prefs.txt").string();
    ASSERT_TRUE(r.write(path));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\r\n// main frame options\r\nmain_full= 1\r\n");
    // A folder that does not exist: nothing written, no failure beyond the answer.
    EXPECT_FALSE(r.write((dir / "missing" / "prefs.txt").string()));
    EXPECT_EQ(qv::fromCrLf("a\r\nb\r\n"), "a\nb\n");
    EXPECT_EQ(qv::toCrLf("a\r\nb\n"), "a\r\nb\r\n");
}

} // namespace

namespace {

// A component that reads one integer key and writes it back, or writes nothing.
struct IntOption {
    const char* key;
    int value = 0;
    bool writes = true;
    std::vector<std::string>* seen = nullptr;
    const char* tag = "";

    PreferencesRegistry::Reader reader()
    {
        return [this](OptionReader& r) {
            if (seen)
                seen->push_back(std::string(tag) + ":" + r.GetToken());
            r.ScanInt(key, value);
        };
    }
    PreferencesRegistry::Writer writer()
    {
        if (!writes)
            return {};
        return [this](std::FILE* f) { std::fprintf(f, "%s %d\n", key, value); };
    }
};

TEST(Preferences, EveryTokenGoesToEveryReaderInOrder)
{
    std::vector<std::string> seen;
    IntOption a { "a=", 0, true, &seen, "main" };
    IntOption z { "z=", 0, true, &seen, "zoom" };
    PreferencesRegistry r;
    r.set(PrefComponent::Zoom, z.reader(), z.writer());
    r.set(PrefComponent::MainFrame, a.reader(), a.writer());
    r.readText("// words a= 3\r\nz= 4");
    EXPECT_EQ(a.value, 3);
    EXPECT_EQ(z.value, 4);
    const std::vector<std::string> expected = { "main://", "zoom://", "main:words", "zoom:words",
        "main:a=", "zoom:a=", "main:z=", "zoom:z=" };
    EXPECT_EQ(seen, expected);
}

TEST(Preferences, ReadingStopsAtATokenTooLongAndKeepsWhatWasRead)
{
    IntOption a { "a=" };
    IntOption b { "b=" };
    PreferencesRegistry r;
    r.set(PrefComponent::MainFrame, a.reader(), a.writer());
    r.set(PrefComponent::History, b.reader(), b.writer());
    r.readText("a= 1 a= 2 " + std::string(127, 'x') + " b= 5");
    EXPECT_EQ(a.value, 2); // repeated: the later wins
    EXPECT_EQ(b.value, 0); // after the long token: not read
    // A key at the very end: its value stays.
    r.readText("b=");
    EXPECT_EQ(b.value, 0);
    // A value that does not convert: unchanged, and the word is an unclaimed token.
    r.readText("b= seven a= 9");
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(a.value, 9);
}

TEST(Preferences, SettingsReadButNotWrittenAreKept)
{
    IntOption frame { "main_full=" };
    IntOption xyLock { "lock_xy_axis=", 0, false };
    IntOption pipe { "pipe_1d=", 0, false };
    PreferencesRegistry r;
    r.set(PrefComponent::MainFrame, frame.reader(), frame.writer());
    r.set(PrefComponent::KindXy, xyLock.reader(), xyLock.writer());
    r.set(PrefComponent::Pipe, pipe.reader(), pipe.writer());
    r.set(PrefComponent::History, {}, block("\n// history options\nview_history= 1\n"));
    // A component that writes a block but leaves a key out (its array was deleted, say).
    IntOption bins { "histogram_bins=", 0, false };
    r.set(PrefComponent::DataSpace, bins.reader(), block("\n//data space options\n"));
    // Two parameter sets, the second with a filter block: both survive, and the keys inside
    // them (lock_xy_axis= in "hard") are not taken for settings.
    r.readText("pipe_1d= 3\r\nunknown= 5\r\nmu_estimation_options 2\r\nname= soft\r\n"
               "freq= 60\r\nend_mu\r\nname= hard\r\nfreq= 90\r\nlock_xy_axis= 7\r\n"
               "prefilter= 1\r\nfilter_order= 3\r\nend_filter\r\nend_mu\r\n"
               "lock_xy_axis= 1\r\nlock_xy_axis= 2\r\nmain_full= 1\r\nhistogram_bins= 64\r\n");
    EXPECT_EQ(bins.value, 64);
    EXPECT_EQ(xyLock.value, 2);
    EXPECT_EQ(pipe.value, 3);
    EXPECT_EQ(frame.value, 1);
    // Kept in their component's place; the unknown key is dropped; the parameter sets'
    // words were not taken for settings.
    EXPECT_EQ(r.compose(),
        "main_full= 1\n"
        "lock_xy_axis= 2\n"
        "\n// history options\nview_history= 1\n"
        "pipe_1d= 3\n"
        "\n//data space options\n"
        "mu_estimation_options 2\nname= soft\nfreq= 60\nend_mu\nname= hard\nfreq= 90\n"
        "lock_xy_axis= 7\nprefilter= 1\nfilter_order= 3\nend_filter\nend_mu\n");
    // Read back again, the file is the same.
    const std::string once = r.compose();
    r.readText(once);
    EXPECT_EQ(r.compose(), once);
}

} // namespace
