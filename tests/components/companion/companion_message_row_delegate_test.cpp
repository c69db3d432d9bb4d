#include "components/companion/companion_message_row_delegate.h"

#include <gtest/gtest.h>

namespace {

constexpr int kMessageRowTestWidth = 408;

CompanionMessageRowContent messageRowOf(const QString &text, bool mine)
{
    return { mine ? QStringLiteral("我") : QStringLiteral("旅行者苏苏"), text, QStringLiteral("12月20日 10:00"), mine };
}

// 2,000 characters without a space: Latin runs longer than a bubble, with Chinese between them.
QString messageRowUnbrokenText()
{
    QString text;
    while (text.size() < 2000)
        text += QString(150, QLatin1Char('m')) + QStringLiteral("武康大楼");
    return text.left(2000);
}

// Own messages sit on the right, the other side's on the left; a bubble never passes its share of the row and a
// long text wraps to more lines there rather than running past it, a word longer than the bubble too.
TEST(CompanionMessageRowDelegateTest, BubblesKeepToTheirSideAndWrapWithinTheirShare)
{
    const CompanionMessageRowDelegate delegate;
    const QRect row(0, 0, kMessageRowTestWidth, 0);
    const QString shortText = QStringLiteral("好的，到时见。");
    const QString longText = QStringLiteral("我们十点前到武康大楼，").repeated(12);
    for (const bool mine : { true, false }) {
        SCOPED_TRACE(mine ? "own" : "other");
        const auto small = delegate.layoutFor(row, messageRowOf(shortText, mine));
        const auto large = delegate.layoutFor(row, messageRowOf(longText, mine));
        const auto unbroken = delegate.layoutFor(row, messageRowOf(messageRowUnbrokenText(), mine));
        for (const auto &layout : { small, large, unbroken }) {
            EXPECT_GE(layout.bubble.left(), row.left());
            EXPECT_LE(layout.bubble.right(), row.right());
            EXPECT_LE(layout.bubble.width(), int(kMessageRowTestWidth * 0.86));
            EXPECT_TRUE(layout.bubble.contains(layout.text));
            EXPECT_LT(layout.sender.bottom(), layout.bubble.top());
            EXPECT_GT(layout.time.top(), layout.bubble.bottom());
            EXPECT_GT(layout.height, layout.time.bottom() - row.top());
            if (mine) {
                EXPECT_EQ(layout.bubble.right(), layout.time.right());
                EXPECT_GT(layout.bubble.left(), row.width() / 10);
            } else {
                EXPECT_EQ(layout.bubble.left(), layout.time.left());
                EXPECT_LT(layout.bubble.right(), row.width() * 9 / 10);
            }
        }
        EXPECT_LT(small.bubble.width(), large.bubble.width());
        EXPECT_GT(large.text.height(), 2 * small.text.height());
        EXPECT_GT(large.height, small.height);
        // Some 14 px Latin letters fill a line of the bubble: 2,000 characters take well over fifty lines.
        EXPECT_GT(unbroken.text.height(), 50 * small.text.height());
        EXPECT_GT(unbroken.text.width(), small.text.width());
    }
}

} // namespace
