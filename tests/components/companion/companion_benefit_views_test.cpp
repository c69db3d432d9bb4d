/*
 * Lays companion cards out at a wide and a narrow width and checks where their parts land, then
 * reads rendered pixels for what geometry can't tell. The points card, invitation steps and coupon
 * ticket are each run on both sides of the width where they change arrangement; the panel is drawn
 * at one width. Three helpers serve the cases: one sizes and shows a view, one maps a child into
 * the view's coordinates, and one measures how far apart two colours are.
 */
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Lays the view out alone at the width given, as a window would.
void benefitViewsLayOut(QWidget &view, int width)
{
    // The first pass gives the view its width and lets posted layout events run; only then is the
    // height for that width asked for. heightForWidth() is -1 for a widget without such a
    // dependency, and sizeHint() supplies the height then.
    view.resize(width, view.sizeHint().height());
    view.show();
    testsupport::drainEvents();
    view.resize(width, view.heightForWidth(width) > 0 ? view.heightForWidth(width) : view.sizeHint().height());
    testsupport::drainEvents();
}

// mapTo() walks up the parents, so child must lie somewhere below root; nested children can then
// be compared in one coordinate system. QRect's right() and bottom() are the last pixel inside,
// one less than left plus width.
QRect benefitViewsGeometry(const QWidget &root, const QWidget *child)
{
    return QRect(child->mapTo(&root, QPoint()), child->size());
}

// Sums the three channel differences, from 0 for equal to 765 for black against white; alpha is
// left out. For example (200, 30, 30) against (190, 35, 30) gives 10 + 5 + 0 = 15.
int benefitViewsColourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(CompanionBenefitViewsTest, PointsCardPutsDetailsAboveTheCoinWhenWideAndUnderTheNumbersWhenNarrow)
{
    for (const int width : { 408, 220 }) {
        SCOPED_TRACE(width);
        const bool wide = width >= 260;
        CompanionPointsHero hero(1280, 40, 0, [] {});
        benefitViewsLayOut(hero, width);
        EXPECT_EQ(hero.wide(), wide);
        auto *amount = hero.findChild<QWidget *>(QStringLiteral("companion-points-available"));
        auto *details = hero.findChild<QPushButton *>(QStringLiteral("companion-points-details"));
        auto *coin = hero.findChild<QWidget *>(QStringLiteral("companion-points-coin"));
        ASSERT_TRUE(amount && details && coin);
        const QRect numbers = benefitViewsGeometry(hero, amount);
        const QRect button = benefitViewsGeometry(hero, details);
        EXPECT_EQ(coin->isVisible(), wide);
        EXPECT_GT(button.right(), width - 40);
        if (wide) {
            EXPECT_GE(button.left(), numbers.left() + 100);
            EXPECT_LT(button.bottom(), benefitViewsGeometry(hero, coin).top());
        } else {
            EXPECT_GT(button.top(), numbers.bottom());
        }
    }
    // Without a details action there is no button, and the coin stays on a wide card.
    CompanionPointsHero plain(0, 0, 3, {});
    benefitViewsLayOut(plain, 408);
    EXPECT_FALSE(plain.findChild<QPushButton *>(QStringLiteral("companion-points-details")));
    EXPECT_TRUE(plain.findChild<QWidget *>(QStringLiteral("companion-points-coin"))->isVisible());
    // The third argument is 3 here and 0 on the card above; with 3 the debt label has to exist.
    EXPECT_TRUE(plain.findChild<QLabel *>(QStringLiteral("companion-points-debt")));
}

TEST(CompanionBenefitViewsTest, InvitationStepsStandSideBySideCentredOrOneUnderAnotherFromTheStart)
{
    for (const int width : { 408, 240 }) {
        SCOPED_TRACE(width);
        const bool sideBySide = width >= 270;
        CompanionInvitationSteps steps;
        benefitViewsLayOut(steps, width);
        EXPECT_EQ(steps.sideBySide(), sideBySide);
        const QList<QLabel *> circles = steps.findChildren<QLabel *>(QStringLiteral("companion-invitation-step-circle"));
        ASSERT_EQ(circles.size(), 3);
        QList<QLabel *> titles;
        // Titles are picked by text among all labels. They are paired with the circles by index
        // below, so both searches have to return the steps in the same order.
        for (QLabel *label : steps.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("分享邀请") || label->text() == QStringLiteral("首次打开")
                || label->text() == QStringLiteral("审核发放"))
                titles.append(label);
        }
        ASSERT_EQ(titles.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QRect circle = benefitViewsGeometry(steps, circles[i]);
            const QRect title = benefitViewsGeometry(steps, titles[i]);
            EXPECT_EQ(circle.width(), 34);
            if (sideBySide) {
                EXPECT_EQ(circle.top(), benefitViewsGeometry(steps, circles[0]).top());
                EXPECT_GT(title.top(), circle.bottom());
                // Two pixels of slack absorb the rounding of integer centres.
                EXPECT_NEAR(circle.center().x(), title.center().x(), 2);
                EXPECT_TRUE(titles[i]->alignment() & Qt::AlignHCenter);
            } else {
                EXPECT_EQ(circle.left(), 0);
                EXPECT_GT(title.left(), circle.right());
                // The title starts above the circle's last row, so both share a line.
                EXPECT_LT(title.top(), circle.bottom());
                EXPECT_TRUE(titles[i]->alignment() & Qt::AlignLeft);
                if (i > 0)
                    EXPECT_GT(circle.top(), benefitViewsGeometry(steps, circles[i - 1]).bottom());
            }
        }
    }
}

TEST(CompanionBenefitViewsTest, CouponTicketPunchesItsStubAtTheStubsLeftAndRightEdges)
{
    for (const int width : { 408, 240 }) {
        SCOPED_TRACE(width);
        CompanionCouponTicketOptions options;
        options.title = QStringLiteral("满300减30 服务券");
        options.amount = QStringLiteral("¥30.00");
        options.condition = QStringLiteral("满¥300.00可用");
        options.validity = QStringLiteral("有效至 待确认");
        CompanionCouponTicket ticket(std::move(options));
        benefitViewsLayOut(ticket, width);
        EXPECT_EQ(ticket.stubBeside(), width >= 300);
        auto *stub = ticket.findChild<QWidget *>(QStringLiteral("companion-coupon-stub"));
        ASSERT_TRUE(stub);
        // geometry() is relative to the stub's parent, and these numbers index the ticket's image
        // below, so that parent must start at the ticket's origin and the image must have one
        // pixel per logical pixel.
        const QRect box = stub->geometry();
        if (ticket.stubBeside())
            EXPECT_EQ(box.width(), 82);
        else
            EXPECT_GT(box.width(), width - 4);
        const QImage image = ticket.grab().toImage();
        const QColor hole = CompanionStyle::standard().pageBackground;
        // Just inside each edge of the stub, at its middle: the page shows through.
        EXPECT_LT(benefitViewsColourDistance(image.pixelColor(box.left() + 2, box.center().y()), hole), 30);
        EXPECT_LT(benefitViewsColourDistance(image.pixelColor(box.right() - 2, box.center().y()), hole), 30);
        // The stub's green between them.
        EXPECT_GT(benefitViewsColourDistance(image.pixelColor(box.center().x(), box.top() + 4), hole), 60);
    }
}

TEST(CompanionBenefitViewsTest, EdgeRowKeepsThePanelsHairlineInSight)
{
    CompanionPanel panel;
    MineSettingRowOptions row;
    row.title = QStringLiteral("招商银行（尾号 6688）");
    row.subtitle = QStringLiteral("已核验");
    row.onTap = [] {};
    panel.addEdgeRow(new MineSettingRow(row));
    benefitViewsLayOut(panel, 320);
    const QImage image = panel.grab().toImage();
    const CompanionStyle &style = CompanionStyle::standard();
    // Looks at the first and last pixel column at mid-height, where a row reaching the edges could
    // paint over the border; a distance under 40 still admits some blending.
    for (const int x : { 0, image.width() - 1 }) {
        SCOPED_TRACE(x);
        EXPECT_LT(benefitViewsColourDistance(image.pixelColor(x, image.height() / 2), style.surfaceBorder), 40);
    }
}

} // namespace
