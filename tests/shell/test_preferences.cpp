#include "shell/preferences.h"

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
