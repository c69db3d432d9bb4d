#include "pages/creator/creator_about_section.h"

#include "api/creator/creator_detail.h"
#include "components/creator/creator_achievement_tiles.h"
#include "support/run_task.h"

#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

CreatorDetail creatorAboutDetail(const QStringList &interests)
{
    CreatorDetail detail;
    detail.summary.id = 9;
    detail.summary.displayName = QStringLiteral("阿岚");
    detail.summary.intro = QStringLiteral("记录城市里的小事");
    detail.summary.postCount = 1000;
    detail.summary.featuredCount = 12;
    for (const QString &name : interests)
        detail.summary.mainInterests.append(CreatorTaxonomyItem { name });
    return detail;
}

QRect creatorAboutRect(const QWidget *widget, const QWidget *in)
{
    return QRect(widget->mapTo(in, QPoint()), widget->size());
}

// The about tab at a window's width: the achievement tiles stand side by side while both keep their minimum width,
// else one per row; the interest chips are as wide as their text and wrap onto further rows when they do not fit.
TEST(CreatorAboutSectionTest, TilesAndChipsWrapAtNarrowWidths)
{
    struct Case {
        const char *name;
        int width;
        QStringList interests;
        bool tilesSideBySide;
        bool chipsWrap;
    };
    const QStringList two { QStringLiteral("摄影"), QStringLiteral("travel") };
    const QStringList many { QStringLiteral("摄影"), QStringLiteral("travel"), QStringLiteral("城市漫步"), QStringLiteral("美食探店"),
        QStringLiteral("胶片"), QStringLiteral("建筑与街道"), QStringLiteral("咖啡") };
    const QList<Case> cases {
        { "wide window", 1440, many, true, false },
        { "default window", 440, two, true, false },
        { "default window, many interests", 440, many, true, true },
        { "narrow window", 280, two, false, false },
        { "narrow window, many interests", 280, many, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreatorAboutSection section;
        section.setContent(creatorAboutDetail(c.interests), false);
        section.resize(c.width, 900);
        section.show();
        auto *tiles = section.findChild<CreatorAchievementTiles *>(QStringLiteral("creator-about-achievements"));
        ASSERT_TRUE(tiles);
        QWidget *chips = section.findChild<QWidget *>(QStringLiteral("creator-about-interests"));
        ASSERT_TRUE(chips);
        const QList<QWidget *> tileWidgets = tiles->findChildren<QWidget *>(QStringLiteral("creator-about-tile"), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(tileWidgets.size(), 3);
        QWidget *lead = tileWidgets[0];
        // Laid out at the section's width, and grown to the rows' height there.
        runUntil([&] {
            return tiles->width() > 0 && lead->width() == tiles->width() && chips->width() == tiles->width()
                && tiles->height() == tiles->heightForWidth(tiles->width()) && chips->height() == chips->heightForWidth(chips->width());
        });

        // Side by side from twice the minimum width and the gap; a tile's width is its share of the row.
        const int width = tiles->width();
        EXPECT_EQ(tiles->columnsAt(width), c.tilesSideBySide ? 2 : 1);
        const QRect posts = tileWidgets[1]->geometry();
        const QRect featured = tileWidgets[2]->geometry();
        EXPECT_EQ(posts.top(), lead->geometry().bottom() + 1 + 8);
        if (c.tilesSideBySide) {
            EXPECT_EQ(featured.top(), posts.top());
            EXPECT_EQ(posts.width(), (width - 8) / 2);
            EXPECT_EQ(featured.left(), posts.right() + 1 + 8);
        } else {
            EXPECT_EQ(featured.top(), posts.bottom() + 1 + 8);
            EXPECT_EQ(posts.width(), width);
            EXPECT_EQ(featured.width(), width);
        }
        EXPECT_LE(featured.right(), width - 1);
        EXPECT_GE(tiles->height(), featured.bottom() + 1) << "the card grows with its rows";

        const QList<QLabel *> shown = chips->findChildren<QLabel *>(QStringLiteral("creator-about-interest"));
        ASSERT_EQ(shown.size(), c.interests.size());
        bool wrapped = false;
        for (int i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i]->text().toStdString());
            const QRect chip = shown[i]->geometry();
            EXPECT_EQ(chip.width(), shown[i]->sizeHint().width()) << "as wide as its text";
            EXPECT_GE(chip.left(), 0);
            EXPECT_LE(chip.right(), chips->width() - 1) << "inside the card";
            if (i > 0) {
                const QRect before = shown[i - 1]->geometry();
                wrapped = wrapped || chip.top() > before.top();
                EXPECT_TRUE(chip.top() > before.top() || chip.left() == before.right() + 1 + 8) << "8 apart in a row";
            }
        }
        EXPECT_EQ(wrapped, c.chipsWrap);
        EXPECT_GE(chips->height(), shown.last()->geometry().bottom() + 1);
        // Nothing of the card runs past the section's right edge.
        EXPECT_LE(creatorAboutRect(tiles, &section).right(), c.width - 1);
        // Saved when a folder is named, to look at the tab by eye.
        if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty())
            section.grab().save(QDir(folder).filePath(QStringLiteral("creator-about-%1-%2.png").arg(c.width).arg(c.interests.size())));
    }
}

} // namespace
