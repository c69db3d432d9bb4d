/*
 * Checks the switch alone and the settings row that contains one. Both show a value they are given
 * and only report the value a tap asks for; the owner has to call setValue before the display
 * changes. The tests record these requests and click on different spots, to show that each tap is
 * reported once. They also cover the state without a callback, the accessibility node and the busy
 * flag.
 */
#include "components/mine/mine_compact_switch.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MineCompactSwitchTest, StandaloneTogglesAnywhereInItsFootprint)
{
    std::vector<bool> calls;
    MineCompactSwitch toggle(false, [&](bool next) { calls.push_back(next); });
    toggle.show();
    EXPECT_EQ(toggle.size(), QSize(48, 44));
    // Beside the drawn track, in the corners of the footprint.
    ASSERT_FALSE(toggle.trackRect().contains(QPoint(1, 1)));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(1, 1));
    // The footprint is 48 by 44, so this is just inside the opposite corner.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(46, 42));
    EXPECT_EQ(calls, (std::vector<bool> { true, true })); // it shows value and never flips itself
    // Once the owner stores true, the next tap asks for false.
    toggle.setValue(true);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
    EXPECT_EQ(calls.back(), false);
}

TEST(MineCompactSwitchTest, WithoutOnChangedItIsDisabledAndEmbeddedIsSmaller)
{
    MineCompactSwitch inert(true, {});
    EXPECT_FALSE(inert.isEnabled());
    QTest::mouseClick(&inert, Qt::LeftButton); // nothing to call, nothing breaks
    // The last argument selects the embedded form, which takes no keyboard focus of its own.
    MineCompactSwitch embedded(false, [](bool) { }, true);
    EXPECT_EQ(embedded.size(), QSize(40, 28));
    EXPECT_EQ(embedded.focusPolicy(), Qt::NoFocus);
}

TEST(MineSettingSwitchRowTest, TapAnywhereCallsOnceWithOppositeValue)
{
    std::vector<bool> calls;
    MineSettingSwitchRowOptions options;
    options.title = QStringLiteral("新消息通知");
    options.subtitle = QStringLiteral("关闭后不再提醒");
    options.value = true;
    options.onChanged = [&](bool next) { calls.push_back(next); };
    MineSettingSwitchRow row(options);
    row.resize(390, 60);
    row.show();
    EXPECT_TRUE(row.row()->isTappable());
    EXPECT_FALSE(row.row()->showsChevron());
    EXPECT_EQ(row.row()->minimumHeight(), 44);

    // Near the left edge, well away from the switch, so the tap reaches the row itself.
    QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(30, row.row()->height() / 2));
    EXPECT_EQ(calls, (std::vector<bool> { false }));
    // On the switch itself: the switch takes the tap, the row does not run a second time.
    QTest::mouseClick(row.toggleSwitch(), Qt::LeftButton, {}, row.toggleSwitch()->rect().center());
    // Both requests are false because the shown value is still true: nobody has called setValue in
    // between.
    EXPECT_EQ(calls, (std::vector<bool> { false, false }));

    // The new value must reach the inner switch too, and the tap after it asks for true yet leaves
    // the switch at false.
    row.setValue(false);
    QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(30, row.row()->height() / 2));
    EXPECT_EQ(calls.back(), true);
    EXPECT_FALSE(row.toggleSwitch()->value());
}

TEST(MineSettingSwitchRowTest, WithoutOnChangedItIsMutedInertAndReportsDisabled)
{
    MineSettingSwitchRowOptions options;
    options.title = QStringLiteral("允许通过手机号找到我");
    options.value = true;
    MineSettingSwitchRow row(options);
    row.resize(390, 44);
    row.show();
    EXPECT_FALSE(row.row()->isTappable());
    EXPECT_FALSE(row.toggleSwitch()->isEnabled());
    // There is no callback to run, so the click must pass without effect.
    QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(30, 22));

    // Queried on the outer widget: it presents itself as one check box with no children, so
    // assistive tools do not meet the inner row and switch as separate controls. It stays checked
    // while disabled, because the value is still shown.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::CheckBox);
    EXPECT_TRUE(node->state().disabled);
    EXPECT_TRUE(node->state().checked);
    EXPECT_EQ(node->childCount(), 0);
}

// Unlike a plain settings row, where busy blocks taps, this row keeps its switch enabled and still
// calls back while the spinner shows.
TEST(MineSettingSwitchRowTest, BusyOnlyAddsTheSpinner)
{
    int calls = 0;
    MineSettingSwitchRowOptions options;
    options.title = QStringLiteral("点赞通知");
    options.onChanged = [&](bool) { ++calls; };
    options.busy = true;
    MineSettingSwitchRow row(options);
    row.resize(390, 44);
    row.show();
    EXPECT_TRUE(row.showsSpinner());
    EXPECT_TRUE(row.toggleSwitch()->isEnabled());
    QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(30, 22));
    EXPECT_EQ(calls, 1);
    row.setBusy(false);
    EXPECT_FALSE(row.showsSpinner());
}

} // namespace
