// The registry of the views' link to the tools: a call with no link installed is refused
// loudly, never dropped; a scoped link is in place for its scope and the one before comes
// back after.

#include "tests/views/tool_link_double.h"
#include "views/tool_hooks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// No link at all for the life of the object (the test programs keep one that fails the
// test), the one before put back after.
struct NoLinkInstalled {
    qv::views::ToolLink* previous = qv::views::SetToolLink(nullptr);
    ~NoLinkInstalled() { qv::views::SetToolLink(previous); }
};

TEST(ToolLink, ACallWithNoLinkInstalledIsRefused)
{
    ASSERT_TRUE(qv::views::HasToolLink());
    {
        NoLinkInstalled none;
        EXPECT_FALSE(qv::views::HasToolLink());
        EXPECT_THROW(qv::views::toolLink(), std::logic_error);
        // A view's pipe record goes through the link like every other call.
        EXPECT_THROW(qv::views::pipeRecord("Stat", { 1.0, 2.0 }), std::logic_error);
    }
    EXPECT_TRUE(qv::views::HasToolLink());
}

TEST(ToolLink, AScopedLinkTakesTheCallsAndTheOneBeforeComesBack)
{
    qv::views::ToolLink* before = &qv::views::toolLink();
    std::vector<double> piped;
    {
        qv::test::ToolLinkScope scope;
        scope.link.pipe = [&](const std::string& record, const double* values, int count) {
            EXPECT_EQ(record, "Stat");
            piped.assign(values, values + count);
        };
        EXPECT_EQ(&qv::views::toolLink(), &scope.link);
        qv::views::pipeRecord("Stat", { 3.0, -1.5 });
        {
            NoLinkInstalled none;
            EXPECT_THROW(qv::views::toolLink(), std::logic_error);
        }
        EXPECT_EQ(&qv::views::toolLink(), &scope.link);
    }
    EXPECT_EQ(piped, (std::vector<double> { 3.0, -1.5 }));
    EXPECT_EQ(&qv::views::toolLink(), before);
}

} // namespace
