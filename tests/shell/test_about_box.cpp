/*
 * Checks the about box at two levels: the free functions that draw a frame and build the notice
 * text, and the box itself, whose timer handler is called by hand so that its frames do not depend
 * on real time.
 */
#include "shell/about_box.h"
#include "shell/modal.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(AboutBox, ThirtyTwoFramesCycle)
{
    const QImage f0 = qv::aboutFrame(0);
    EXPECT_EQ(f0.width(), 743);
    EXPECT_EQ(f0.height(), 130);
    EXPECT_NE(f0, qv::aboutFrame(1));
    EXPECT_NE(f0, qv::aboutFrame(16));
    EXPECT_EQ(f0, qv::aboutFrame(32)); // one wavelength per cycle
}

TEST(AboutBox, AnimationStartsAtFrameZeroAndWraps)
{
    CAboutQuilvar box;
    EXPECT_EQ(box.FrameCount(), 32);
    EXPECT_EQ(box.CurrentFrame(), 0);
    EXPECT_TRUE(box.TimerRunning());
    // 31 ticks lead from frame 0 to 31, the last of the 32; the next one must wrap.
    for (int i = 0; i < 31; ++i)
        box.OnTimer();
    EXPECT_EQ(box.CurrentFrame(), 31);
    box.OnTimer();
    EXPECT_EQ(box.CurrentFrame(), 0);
}

TEST(AboutBox, RunsModallyUntilClosed)
{
    // No hook: the real modal loop, closed from inside it.
    qv::setModalHooks({});
    CAboutQuilvar box;
    // The zero timer fires once execModal's loop handles events, so the box is closed from inside;
    // without it the call would not return.
    QTimer::singleShot(0, &box, [&box] { box.accept(); });
    EXPECT_EQ(qv::execModal(box), QDialog::Accepted);
}

TEST(AboutBox, NoticeEndsItsYearsWithTheCurrentYear)
{
    const std::string n = qv::makerNotice(2031);
    EXPECT_NE(n.find("-2031 "), std::string::npos);
    EXPECT_EQ(n.substr(n.size() - 2), "\r\n");
    EXPECT_GE(qv::currentUtcYear(), 2024);
}

TEST(AboutBox, NoticeAndCitationCarryTheProjectVersion)
{
    EXPECT_EQ(qv::makerNotice(2031).rfind("Quilvar " QV_VERSION "\r\n", 0), 0u);
    CAboutQuilvar box;
    const auto* cite = box.findChild<QLabel*>("about_citation");
    ASSERT_NE(cite, nullptr);
    EXPECT_TRUE(cite->text().endsWith("version " QV_VERSION ".")) << cite->text().toStdString();
}

} // namespace
