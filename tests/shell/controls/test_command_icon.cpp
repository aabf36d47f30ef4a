// The toolbar pictures: every button of every toolbar has one with ink in it, no two commands
// show the same picture unless they mean the same, and the bars show the pictures alone while
// their actions keep texts and tips.

#include "tests/shell/controls/controls_fixture.h"

#include "resources/menu_tables.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"

#include <QImage>
#include <QToolButton>

#include <map>
#include <set>

namespace {

using qv::controls::CommandIcon;
using qv::controls::CommandPicture;
using qv::controls::HasCommandIcon;

// The buttons of the bars the views and tools build themselves (their ids are private to
// their files): the data directory, the edit grid, a view's closing strip, the functions
// dialog and the script form.
constexpr int kToolBarIds[] = { 25179, 25180, 25182, 25177, 25135, 25145, 25144, // directory
    25199, 25200, // edit grid
    25516, 25515, // closing strip
    25450, 25449, 25447, 25448, 25451, 25065, // script form
    25040, 25061, 25047, 25053, 25044, 25051 }; // channel bar

std::set<int> everyToolBarCommand()
{
    std::set<int> ids(std::begin(kToolBarIds), std::end(kToolBarIds));
    for (const auto* table : { &qv::MainFrameResource(), &qv::DesktopResource(),
             &qv::View1dResource(), &qv::View2dResource(), &qv::EditResource(),
             &qv::RgbResource(), &qv::XyResource() })
        ids.insert(table->toolbar.begin(), table->toolbar.end());
    ids.insert(qv::DesktopFormToolBar().begin(), qv::DesktopFormToolBar().end());
    ids.erase(0); // separators
    return ids;
}

QImage picture(int id, int side)
{
    return CommandIcon(id).pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The most common opaque colour: the frame's fill (or a button's background).
QRgb background(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = 0;
    for (const auto& [colour, n] : counts)
        if (n > best)
            best = n, most = colour;
    return most;
}

// Opaque pixels that differ from the background, within the rectangle.
int inked(const QImage& image, QRect within = {})
{
    const QRgb fill = background(image);
    if (within.isNull())
        within = image.rect();
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAlpha(p) > 0 && p != fill;
        }
    return n;
}

// Ink in the middle of the picture, away from the frame: the glyph itself.
int glyphInk(const QImage& image)
{
    const int side = image.width();
    return inked(image, QRect(side / 4, side / 4, side / 2, side / 2));
}

TEST(CommandIcons, EveryToolBarCommandHasAGlyphWithInkAtEachSize)
{
    for (int id : everyToolBarCommand()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(HasCommandIcon(id));
        for (int side : { 16, 24 }) {
            const QImage image = picture(id, side);
            ASSERT_EQ(image.size(), QSize(side, side));
            EXPECT_GT(inked(image), side);
            EXPECT_GT(glyphInk(image), 2);
        }
    }
}

TEST(CommandIcons, DifferentCommandsShowDifferentPicturesUnlessTheyMeanTheSame)
{
    std::map<QByteArray, int> seen; // a picture's bytes -> the command that showed it first
    std::set<int> pictures;
    for (int id : everyToolBarCommand()) {
        const int shown = CommandPicture(id);
        if (!pictures.insert(shown).second)
            continue; // a command that shows another's picture, checked below
        const QImage image = picture(id, 16);
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
            qsizetype(image.sizeInBytes()));
        const auto [it, fresh] = seen.emplace(bytes, id);
        EXPECT_TRUE(fresh) << id << " looks like " << it->second;
    }
    // The meant shares: the script list's views as the desktop's, a view's channels as the
    // channel bar's.
    for (const auto& [id, same] : { std::pair { 25448, 25177 }, { 25451, 25182 },
             { 25271, 25040 }, { 25286, 25061 }, { 25276, 25047 }, { 25282, 25053 } }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CommandPicture(id), same);
        EXPECT_EQ(picture(id, 16), picture(same, 16));
    }
}

TEST(CommandIcons, AnUnknownCommandGetsAPlaceholderNoToolBarShows)
{
    EXPECT_FALSE(HasCommandIcon(1));
    const QImage unknown = picture(1, 16);
    EXPECT_GT(inked(unknown), 16);
    EXPECT_EQ(unknown, picture(2, 16));
    for (int id : everyToolBarCommand())
        EXPECT_NE(picture(id, 16), unknown) << id;
    // Drawn once: the same picture object each time.
    EXPECT_EQ(CommandIcon(25069).cacheKey(), CommandIcon(25069).cacheKey());
}

using qv::test::ControlsTest;

// The bar shows its pictures alone, each action keeping its text, and the rendered buttons
// differ from one another.
void expectPicturedBar(QToolBar& bar)
{
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    std::vector<QImage> shots;
    for (QAction* a : bar.actions()) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(a->text().isEmpty());
        EXPECT_TRUE(HasCommandIcon(a->data().toInt()));
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(a));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        button->resize(button->sizeHint());
        QImage shot(button->size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        button->render(&shot);
        EXPECT_GT(inked(shot), 16);
        for (const QImage& other : shots)
            EXPECT_NE(shot, other);
        shots.push_back(shot);
    }
}

TEST_F(ControlsTest, SiftAndChannelBarsShowPictures)
{
    std::uint32_t mask = 0x1FF;
    CSift sift;
    ASSERT_TRUE(sift.Create(&form, &mask));
    EXPECT_EQ(sift.Button(25145)->text(), QStringLiteral("1"));
    expectPicturedBar(sift);
    CIqmpTool bar;
    ASSERT_TRUE(bar.CreateSave(&form, 5));
    EXPECT_EQ(bar.Button(25051)->text(), QStringLiteral("mag/phase"));
    expectPicturedBar(bar);
}

} // namespace
