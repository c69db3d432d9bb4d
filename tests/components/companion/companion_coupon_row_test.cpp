/*
 * Checks the geometry of a coupon row without painting it. A sample content goes to the delegate's
 * static layoutFor, and the returned boxes are compared with one another and with the card. Three
 * widths, with and without a reason and with and without rules, make twelve layouts.
 */
#include "components/companion/companion_coupon_row_delegate.h"

#include <gtest/gtest.h>

namespace {

// One flag sets both the reason and the button label, so a row with a reason also has the 不可使用
// button.
CompanionCouponRowContent couponRowSample(bool withReason, const QString &rules)
{
    CompanionCouponRowContent content;
    content.id = QStringLiteral("cc-1");
    content.title = QStringLiteral("周末陪伴专享券，限指定套餐与指定服务人员使用");
    content.amount = QStringLiteral("¥30.00");
    content.minimum = QStringLiteral("满¥300.00可用");
    content.validity = QStringLiteral("有效至 2026-12-31 23:59");
    content.rules = rules;
    if (withReason)
        content.reason = QStringLiteral("该券不适用于当前服务");
    content.button = withReason ? QStringLiteral("不可使用") : QStringLiteral("使用此券");
    return content;
}

// The painted elements of a row follow one another from top to bottom, never overlap, stay inside the card, and a
// long rules text or a reason makes the row taller rather than running into the button.
TEST(CompanionCouponRowTest, ElementsStackWithoutOverlapAtEveryWidth)
{
    // Fourteen characters repeated eight times give 112, tags included, enough to wrap at the
    // narrow widths.
    const QString longRules = QStringLiteral("<i>仅限</i>周末使用，").repeated(8);
    for (const int width : { 320, 440, 1000 }) {
        for (const bool withReason : { false, true }) {
            for (const QString &rules : { QString(), longRules }) {
                SCOPED_TRACE(testing::Message() << width << " reason " << withReason << " rules " << rules.size());
                const CompanionCouponRowContent content = couponRowSample(withReason, rules);
                // The height of 10000 leaves ample room, so the boxes are not squeezed by the
                // rectangle.
                const auto layout = CompanionCouponRowDelegate::layoutFor(QRect(0, 0, width, 10000), content);
                EXPECT_FALSE(layout.title.intersects(layout.amount));
                // Optional boxes join the column only when their text exists.
                QList<QRect> column { layout.title, layout.minimum, layout.validity };
                if (!rules.isEmpty())
                    column.append(layout.rules);
                if (withReason)
                    column.append(layout.reason);
                column.append(layout.button);
                // QRect::bottom() is the last row inside the box: top 10 and height 20 give 29, so
                // the next box starts at 30 or later. The amount shares the first line with the
                // title, so the second box must clear both.
                for (qsizetype i = 1; i < column.size(); ++i)
                    EXPECT_GT(column.at(i).top(), std::max(column.at(i - 1).bottom(), i == 1 ? layout.amount.bottom() : 0));
                for (const QRect &box : column)
                    EXPECT_TRUE(layout.card.contains(box)) << box.x() << "," << box.y();
                EXPECT_TRUE(layout.card.contains(layout.amount));
                // The one-line validity box is the yardstick for wrapping; at 1000 wide the rules
                // may need no extra line, so that width is left out.
                if (!rules.isEmpty() && width < 1000)
                    EXPECT_GT(layout.rules.height(), layout.validity.height());
            }
        }
    }
}

} // namespace
