/*
 * Renders and clicks the membership card and the navigation row to check what a user sees: fill,
 * margins and rounded corners, the chevron, taps and the subtitle's font. The widgets are built
 * directly and read back through accessors, a grabbed image or their labels, which
 * membershipRowLabel finds by text.
 */
#include "components/membership/membership_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_view_style.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives the first label anywhere below the row whose text matches exactly, or null when none does,
// so callers assert on the result before using it.
QLabel *membershipRowLabel(const QWidget &row, const QString &text)
{
    for (QLabel *label : row.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

TEST(MembershipCardTest, AHighlightedCardIsTintedAndBothKeepTheirSpacingAndCorners)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    // Were the two colours equal, the loop could not tell a tinted card from a plain one.
    EXPECT_NE(style.highlightedSurface, style.surface);
    for (const bool highlighted : { false, true }) {
        SCOPED_TRACE(highlighted);
        MembershipCard card(new QLabel(QStringLiteral("会员权益")), highlighted);
        const QColor fill = highlighted ? style.highlightedSurface : style.surface;
        EXPECT_EQ(card.background(), fill);
        EXPECT_EQ(card.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
        card.resize(240, 120);
        const QImage shot = card.grab().toImage();
        // The points are image pixels, which match widget coordinates at a device pixel ratio of
        // 1: (120, 100) is at mid-width and 20 above the bottom edge, while (1, 1) lies outside
        // the corner's curve.
        EXPECT_EQ(shot.pixelColor(120, 100), fill) << "inside, below the text";
        EXPECT_NE(shot.pixelColor(1, 1), fill) << "the corner is rounded off";
    }
}

TEST(MembershipNavigationRowTest, OnlyARowWithAnActionShowsTheChevronAndAnswersTaps)
{
    struct Case {
        const char *name;
        bool settingsStyle;
        bool withAction;
    };
    const Case cases[] = {
        { "plain without an action", false, false },
        { "plain with an action", false, true },
        { "settings style", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        MembershipNavigationRow row({ .title = QStringLiteral("订阅管理"), .subtitle = QStringLiteral("查看已有订阅的管理说明"),
            .onTap = c.withAction ? std::function<void()>([&taps] { ++taps; }) : std::function<void()>(),
            .settingsStyle = c.settingsStyle });
        row.resize(360, 72);
        row.show();
        EXPECT_EQ(row.showsChevron(), c.withAction);
        // QTest sends the click to the very widget it is given, not to a child under the point, so
        // the settings style needs its inner row as the target.
        QWidget *target = c.settingsStyle ? static_cast<QWidget *>(row.settingRow()) : &row;
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(40, 20));
        EXPECT_EQ(taps, c.withAction ? 1 : 0);
        if (c.settingsStyle)
            EXPECT_GE(row.settingRow()->minimumHeight(), 44);
    }
}

TEST(MembershipNavigationRowTest, ThePlainSubtitleTakesTheGivenStyleOrTheSmallBodyStyle)
{
    const NuvoTheme theme = NuvoTheme::light();
    NuvoTextStyle large = theme.text(NuvoTextRole::BodyLarge);
    large.color = QColor(QStringLiteral("#c0392b"));
    const QString subtitle = QStringLiteral("使用有效的已购权益");

    MembershipNavigationRow styled({ .title = QStringLiteral("头像装扮"), .subtitle = subtitle, .subtitleStyle = large });
    QLabel *styledSubtitle = membershipRowLabel(styled, subtitle);
    ASSERT_NE(styledSubtitle, nullptr);
    EXPECT_EQ(styledSubtitle->font().pixelSize(), large.font.pixelSize());
    // HexArgb puts the alpha first, so the opaque #c0392b is looked for as #ffc0392b.
    EXPECT_TRUE(styledSubtitle->styleSheet().contains(large.color.name(QColor::HexArgb)));

    MembershipNavigationRow plain({ .title = QStringLiteral("头像装扮"), .subtitle = subtitle });
    QLabel *plainSubtitle = membershipRowLabel(plain, subtitle);
    ASSERT_NE(plainSubtitle, nullptr);
    EXPECT_EQ(plainSubtitle->font().pixelSize(), theme.text(NuvoTextRole::BodySmall).font.pixelSize());
    EXPECT_NE(plainSubtitle->font().pixelSize(), large.font.pixelSize());
}

} // namespace
