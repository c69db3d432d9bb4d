/*
 * Checks a settings row: when it reacts to a tap, what stands at its right edge, and which sizes
 * and colours it takes. Each test fills an options struct, builds the row from it and reads the
 * result through the row's accessors. The tap rule is a table of cases run through one
 * parameterised test, where real clicks must agree with what the row says about itself.
 * Layout-dependent checks resize and show the row first.
 */
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_value_label.h"

#include "components/mine/mine_style.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The flags up to withTap are inputs; tapRuns, chevron and spinner are the expected results.
struct RowCase {
    const char *name;
    bool enabled;
    bool interactive;
    bool busy;
    bool withTap;
    bool tapRuns;
    bool chevron;
    bool spinner;
};

class MineSettingRowTapTest : public ::testing::TestWithParam<RowCase> {
};

TEST_P(MineSettingRowTapTest, TapRuleAndChevronSide)
{
    const RowCase c = GetParam();
    int taps = 0;
    MineSettingRowOptions options;
    options.title = QStringLiteral("黑名单管理");
    options.enabled = c.enabled;
    options.interactive = c.interactive;
    options.busy = c.busy;
    // Without withTap the callback stays unset, which differs from a callback that is set but
    // blocked.
    if (c.withTap)
        options.onTap = [&] { ++taps; };
    MineSettingRow row(options);
    row.resize(390, row.sizeHint().height());
    row.show();

    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(100, row.height() / 2));
    // The click count and isTappable() are checked against the same expectation, so the row cannot
    // claim to be tappable and then ignore the tap, or the reverse.
    EXPECT_EQ(taps, c.tapRuns ? 1 : 0);
    EXPECT_EQ(row.isTappable(), c.tapRuns);
    EXPECT_EQ(row.showsChevron(), c.chevron);
    EXPECT_EQ(row.showsSpinner(), c.spinner);

    const MineStyle &style = MineStyle::standard();
    // The title colour follows enabled alone: busy or non-interactive rows keep the normal ink.
    const QColor expected = c.enabled ? style.ink : style.muted;
    EXPECT_EQ(row.titleLabel()->palette().color(QPalette::WindowText).rgb(), expected.rgb());
}

// A row that is only non-interactive ignores taps but keeps its chevron, while a disabled one
// loses both. Busy puts the spinner in place of the chevron, with or without a callback. The names
// become part of the test names, where GoogleTest accepts no spaces or dashes, hence
// "busyWithTap".
INSTANTIATE_TEST_SUITE_P(Rows, MineSettingRowTapTest,
    ::testing::Values(RowCase { "plain", true, true, false, true, true, true, false },
        RowCase { "disabled", false, true, false, true, false, false, false },
        RowCase { "notInteractive", true, false, false, true, false, true, false },
        RowCase { "busyWithTap", true, true, true, true, false, false, true },
        RowCase { "busyWithoutTap", true, true, true, false, false, false, true },
        RowCase { "noTap", true, true, false, false, false, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MineSettingRowTest, SizesFollowCompactAndAiryModes)
{
    // Compact mode is the default, as the options are used here without setting it.
    MineSettingRowOptions compact;
    compact.title = QStringLiteral("账号与安全");
    MineSettingRow dense(compact);
    EXPECT_EQ(dense.minimumHeight(), 44);
    EXPECT_EQ(dense.titleLabel()->font().pixelSize(), 14);

    MineSettingRowOptions airy = compact;
    airy.compact = false;
    airy.subtitle = QStringLiteral("管理登录设备");
    MineSettingRow loose(airy);
    EXPECT_EQ(loose.minimumHeight(), 58);
    EXPECT_EQ(loose.titleLabel()->font().pixelSize(), 16);
    ASSERT_TRUE(loose.subtitleLabel());
    EXPECT_EQ(loose.subtitleLabel()->font().pixelSize(), 12);

    MineSettingRowOptions custom = compact;
    // An explicit minimum height wins over the 44 of compact mode.
    custom.minHeight = 60;
    custom.subtitle = QString();
    MineSettingRow tall(custom);
    EXPECT_EQ(tall.minimumHeight(), 60);
    EXPECT_FALSE(tall.subtitleLabel()); // an empty subtitle shows nothing
}

TEST(MineSettingRowTest, DestructiveTitleIsDangerRed)
{
    MineSettingRowOptions options;
    options.title = QStringLiteral("注销账号");
    options.destructive = true;
    MineSettingRow row(options);
    row.show();
    // Compared through rgb(), which leaves out alpha, so only the red itself is tested.
    EXPECT_EQ(row.titleLabel()->palette().color(QPalette::WindowText).rgb(), QColor(0xEF4444).rgb());
}

TEST(MineSettingRowTest, LongCompactValueTakesAtMostFortyPercentWithEllipsisAndTooltip)
{
    MineSettingRowOptions options;
    options.title = QStringLiteral("个性签名");
    // Eighty full-width characters are far more than the row can show, so the cut must happen.
    options.value = QString(80, QChar(u'长'));
    options.onTap = [] { };
    MineSettingRow row(options);
    row.resize(400, 44);
    row.show();
    // Lets pending layout and resize events run before widths are read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(row.valueLabel());
    // Forty percent of the row's 400 is 160.
    EXPECT_LE(row.rightSide()->width(), 160);
    EXPECT_TRUE(row.valueLabel()->isElided());
    // U+2026 is the single ellipsis character, not three dots. The tooltip below carries the full
    // value, so cutting loses nothing for the user.
    EXPECT_TRUE(row.valueLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.valueLabel()->toolTip(), options.value);

    MineSettingRowOptions empty = options;
    // With an empty value the right side is not created at all, even though the row has a tap
    // callback.
    empty.value = QString();
    MineSettingRow bare(empty);
    EXPECT_FALSE(bare.rightSide());
    EXPECT_FALSE(bare.valueLabel());
}

TEST(MineSettingRowTest, TrailingViewReplacesValueWithoutTooltip)
{
    MineSettingRowOptions options;
    options.title = QStringLiteral("通知");
    options.value = QStringLiteral("已开启");
    // The label is created without a parent. The row places it inside its right side, checked
    // below with isAncestorOf, so Qt's parent ownership deletes it along with the row.
    options.trailing = new QLabel(QStringLiteral("自定义"));
    MineSettingRow row(options);
    EXPECT_TRUE(row.rightSide());
    // A value is set as well, but the custom view takes its place and no value label is built.
    EXPECT_FALSE(row.valueLabel());
    EXPECT_TRUE(row.rightSide()->isAncestorOf(options.trailing));
    EXPECT_TRUE(row.rightSide()->toolTip().isEmpty());
}

TEST(MineSettingRowTest, DisabledValueIsMutedAtReducedOpacity)
{
    MineSettingRowOptions options;
    options.title = QStringLiteral("手机号");
    options.value = QStringLiteral("138****0000");
    options.enabled = false;
    MineSettingRow row(options);
    row.show();
    const QColor shown = row.valueLabel()->palette().color(QPalette::WindowText);
    // The tolerance allows for the rounding of a stored alpha. The colour itself is compared
    // separately, because rgb() ignores alpha.
    EXPECT_NEAR(shown.alphaF(), 0.65, 0.01);
    EXPECT_EQ(shown.rgb(), MineStyle::standard().muted.rgb());
}

TEST(MineSettingRowTest, SetBusySwapsChevronForSpinnerAndBlocksTaps)
{
    int taps = 0;
    MineSettingRowOptions options;
    options.title = QStringLiteral("退出登录");
    options.onTap = [&] { ++taps; };
    MineSettingRow row(options);
    row.resize(390, 44);
    row.show();
    row.setBusy(true);
    EXPECT_TRUE(row.showsSpinner());
    EXPECT_FALSE(row.showsChevron());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(50, 22));
    EXPECT_EQ(taps, 0);
    // The callback was only held back, not dropped: the same click works again once busy ends, and
    // the blocked one is not replayed, so the count is 1.
    row.setBusy(false);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(50, 22));
    EXPECT_EQ(taps, 1);
}

} // namespace
