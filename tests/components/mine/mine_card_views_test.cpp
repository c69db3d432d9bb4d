/*
 * Builds each widget from an options struct, gives it a fixed size, then compares geometry,
 * colours or grabbed pixels with exact numbers. Where positions depend on a finished layout, the
 * widget is shown and the event queue is run before anything is measured. The tests share no
 * state, only the row helper.
 */
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_status_badge.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Returns a row with no parent. The caller hands it to a card through options.children, and
// mapTo() later needs it to be a descendant of that card.
MineSettingRow *makeRow(const QString &title)
{
    MineSettingRowOptions options;
    options.title = title;
    options.onTap = [] { };
    return new MineSettingRow(options);
}

TEST(MineSectionCardTest, StacksChildrenInsideMarginBorderAndInset)
{
    MineSectionCardOptions options;
    auto *first = makeRow(QStringLiteral("编辑资料"));
    auto *divider = new MineCardDivider;
    auto *second = makeRow(QStringLiteral("账号与安全"));
    options.children = { first, divider, second };
    options.margin = QMargins(16, 8, 16, 8);
    options.contentInset = QMargins(0, 4, 0, 4);
    options.key = QStringLiteral("mine-creator-center");
    MineSectionCard card(options);
    // The height comes from sizeHint(), so the height check below measures what the card asks for,
    // not a number picked here.
    card.resize(390, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(card.objectName(), QStringLiteral("mine-creator-center"));
    // Left and right margins leave 390 - 16 - 16 = 358; top and bottom take 8 each from the
    // height.
    EXPECT_EQ(card.cardRect(), QRect(16, 8, 358, card.height() - 16));
    // Natural height: margin, border, inset and the children, nothing more.
    EXPECT_EQ(card.height(), 8 + 1 + 4 + 44 + 1 + 44 + 4 + 1 + 8);
    // Margin plus border plus inset: x is 16 + 1 + 0 = 17 and y is 8 + 1 + 4 = 13.
    const QPoint firstTop = first->mapTo(&card, QPoint(0, 0));
    EXPECT_EQ(firstTop, QPoint(17, 13));
    EXPECT_LT(first->geometry().bottom(), second->geometry().top());
    EXPECT_EQ(divider->height(), 1);

    // The hairline is drawn over the content at the card's edge, outside the content.
    const QImage shot = card.grab().toImage();
    // y = 8 is the first pixel row below the top margin, and x = 200 is far from the rounded
    // corners, where the edge would be blended.
    const QColor edge = shot.pixelColor(200, 8);
    EXPECT_EQ(edge.rgb(), QColor(0xEBEAE6).rgb());
}

TEST(MineSectionCardTest, EmptyCardStillHasItsBorder)
{
    // The braces matter: with empty parentheses this line would declare a function instead of a
    // card.
    MineSectionCard card(MineSectionCardOptions {});
    card.resize(200, card.sizeHint().height());
    // One pixel of border at the top and one at the bottom; without children, nothing else adds
    // height.
    EXPECT_EQ(card.height(), 2);
    EXPECT_EQ(card.options().cornerRadius, 12);
}

TEST(MineCardDividerTest, StartsEighteenFromTheLeft)
{
    MineCardDivider divider;
    divider.resize(100, 1);
    const QImage shot = divider.grab().toImage();
    // Pixel 17 is the last one of the gap and 18 the first of the line; 99 is the last of the 100,
    // so the right side has no gap.
    EXPECT_NE(shot.pixelColor(17, 0).rgb(), QColor(0xEBEAE6).rgb());
    EXPECT_EQ(shot.pixelColor(18, 0).rgb(), QColor(0xEBEAE6).rgb());
    EXPECT_EQ(shot.pixelColor(99, 0).rgb(), QColor(0xEBEAE6).rgb());
}

TEST(MineNoticeAndBadgeTest, TintTheirColour)
{
    MineInlineNoticeOptions options;
    options.message = QStringLiteral("修改后需要重新登录");
    MineInlineNotice notice(options);
    EXPECT_EQ(notice.color().rgb(), QColor(0x1E5E44).rgb()); // brand green unless a page warns
    // The tolerance admits an alpha rounded to 8 bits: 0.08 becomes 20/255, about 0.078.
    EXPECT_NEAR(notice.tint().alphaF(), 0.08, 0.005);
    EXPECT_TRUE(notice.messageLabel()->wordWrap());
    EXPECT_EQ(notice.messageLabel()->accessibleName(), options.message);

    MineStatusBadge badge(QStringLiteral("审核中"), QColor(0xD97706));
    EXPECT_EQ(badge.label(), QStringLiteral("审核中"));
    EXPECT_NEAR(badge.tint().alphaF(), 0.10, 0.005);
    // rgb() leaves the alpha out, so a translucent tint equals its opaque source colour here.
    EXPECT_EQ(badge.tint().rgb(), QColor(0xD97706).rgb());
}

TEST(MineDetailScaffoldTest, AppBarTitleBackActionAndBottomBar)
{
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("编辑个人资料");
    options.body = new QLabel(QStringLiteral("body"));
    options.action = new QToolButton;
    options.bottomBar = new QLabel(QStringLiteral("bottom"));
    MineDetailScaffold page(options);
    page.resize(390, 700);
    page.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(page.title(), QStringLiteral("编辑个人资料"));
    EXPECT_EQ(page.appBar()->height(), 49); // 48 and the hairline
    EXPECT_EQ(page.backButton()->toolTip(), QStringLiteral("返回"));
    EXPECT_FALSE(page.backButton()->isHidden());
    // Default action inset: 8 at the right only.
    const QRect action = options.action->geometry();
    // A QRect's right edge is its last pixel, hence the extra - 1: 381 on a 390 wide bar.
    // geometry() is relative to the action's parent, so the mapping starts there.
    EXPECT_EQ(options.action->parentWidget()->mapTo(page.appBar(), action.topRight()).x(), 390 - 8 - 1);
    // Both sit in the frame's column: the bottom bar ends at the page's bottom, the body starts under the bar.
    EXPECT_EQ(page.bottomBar()->mapTo(&page, QPoint(0, page.bottomBar()->height() - 1)).y(), 699);
    EXPECT_EQ(page.body()->mapTo(&page, QPoint()).y(), 49);

    int backs = 0;
    QObject::connect(&page, &MineDetailScaffold::backRequested, [&] { ++backs; });
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);

    auto *title = page.appBar()->findChild<QLabel *>(QStringLiteral("mine-detail-title"));
    ASSERT_TRUE(title);
    // 195 is half of 390: the title is centred on the whole bar, not in the space left between the
    // back button and the action. The 1 allows for integer rounding.
    EXPECT_NEAR(title->geometry().center().x(), 195, 1);
    EXPECT_EQ(title->font().pixelSize(), 16);

    MineDetailScaffoldOptions root;
    root.title = QStringLiteral("设置");
    root.canPop = false;
    MineDetailScaffold top(root);
    // isHidden() reads the widget's own flag. isVisible() would be false here in any case, since
    // this page is never shown.
    EXPECT_TRUE(top.backButton()->isHidden());

    // On a page, the scaffold fills it.
    QWidget host;
    MineDetailScaffold *onHost = MineDetailScaffold::on(&host, root);
    // The host is sized only after the scaffold is put on it, so the scaffold has to follow the
    // later size.
    host.resize(440, 844);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(onHost->geometry(), host.rect());
}

} // namespace
