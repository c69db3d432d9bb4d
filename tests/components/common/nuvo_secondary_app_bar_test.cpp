/*
 * Drives a secondary app bar through its public calls at a width of 390 and checks its tooltips,
 * its reported presses and its layout. Child widgets are read back from the shown bar, so the
 * checks cover what ends up on screen as well as what the getters return.
 */
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_secondary_app_bar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(NuvoSecondaryAppBarTest, BackButtonHasItsTooltipAndReportsPresses)
{
    NuvoSecondaryAppBar bar(QStringLiteral("账号与安全"));
    bar.resize(390, bar.sizeHint().height());
    bar.show();
    EXPECT_EQ(bar.height(), 53);
    EXPECT_EQ(bar.leadingTooltip(), QStringLiteral("返回"));
    EXPECT_EQ(bar.leadingButton()->toolTip(), QStringLiteral("返回"));
    int presses = 0;
    QObject::connect(&bar, &NuvoSecondaryAppBar::leadingPressed, [&] { ++presses; });
    QTest::mouseClick(bar.leadingButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    bar.setLeadingIcon(NuvoIconShape::Close);
    bar.setLeadingTooltip(QStringLiteral("关闭"));
    EXPECT_EQ(bar.leadingButton()->toolTip(), QStringLiteral("关闭"));
}

TEST(NuvoSecondaryAppBarTest, TitleStaysCentredWithActionsAndElidesWhenCrowded)
{
    NuvoSecondaryAppBar bar(QStringLiteral("编辑资料"));
    auto *save = new NuvoAppBarTextAction(QStringLiteral("保存"));
    bar.addAction(save);
    bar.resize(390, 53);
    bar.show();
    auto *title = bar.findChild<QLabel *>(QStringLiteral("nuvo-app-bar-title"));
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->geometry().center().x(), 195, 1);
    EXPECT_GE(save->width(), 48);
    EXPECT_GE(save->height(), 44);
    // QRect::right() is x + width - 1, so 381 means the action ends 8 px short of the bar's 390.
    EXPECT_EQ(save->geometry().right(), 390 - 1 - 8);
    EXPECT_GT(save->x(), title->geometry().right());

    bar.setTitle(QStringLiteral("一个非常非常非常非常非常非常非常非常长的标题"));
    // The label must stay between the leading button and the action. Only the drawn text is
    // elided; title() keeps the full string.
    EXPECT_LT(title->geometry().right(), save->x());
    EXPECT_GT(title->x(), bar.leadingButton()->geometry().right());
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(bar.title(), QStringLiteral("一个非常非常非常非常非常非常非常非常长的标题"));
}

} // namespace
