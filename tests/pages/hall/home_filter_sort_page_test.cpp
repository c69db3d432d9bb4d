/*
 * Checks the filter and sort page without a network: first its width and height rules as pure
 * functions, then a full pass by a user. The page starts from a selection held in its state object
 * and is given its categories afterwards. Clicks and typed text change that state, the widgets
 * must follow, and the result leaves through the confirmed signal.
 */
#include "pages/hall/home_filter_sort_page.h"

#include "api/interests/interest_category.h"
#include "components/hall/hall_option_chip.h"
#include "components/hall/hall_option_grid.h"
#include "components/hall/hall_sort_option_row.h"
#include "viewmodels/hall/home_filter_sort_page_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The codes end up in the chips' object names, so "game" is found as "home-filter-category-game".
QList<InterestCategory> hallFilterCategories()
{
    QList<InterestCategory> categories;
    for (const auto &[code, name] : { std::pair { "food", "美食" }, std::pair { "game", "游戏电竞" },
             std::pair { "travel", "旅行" }, std::pair { "music", "音乐" }, std::pair { "pets", "萌宠" } })
        categories.append(InterestCategory { QString::fromUtf8(code), QString::fromUtf8(name), {} });
    return categories;
}

TEST(HomeFilterSortPageTest, GridAndFieldLayoutFollowTheAvailableWidth)
{
    // Cells are 8 apart, so two of 72 need 72 × 2 + 8 = 152 and 151 gives one column. A width of
    // 60 still gives one, and 400 gives four although five would fit in 72 × 5 + 8 × 4 = 392: the
    // count stays between 1 and 4.
    const struct {
        int width;
        int cell;
        int columns;
    } grids[] = { { 60, 72, 1 }, { 151, 72, 1 }, { 152, 72, 2 }, { 400, 72, 4 }, { 1400, 72, 4 }, { 300, 150, 1 },
        { 308, 150, 2 } };
    for (const auto &c : grids)
        EXPECT_EQ(HallOptionGrid::columnsFor(c.width, c.cell), c.columns) << c.width << " / " << c.cell;
    // (5 × 14 + 24) × 2 + 16 = 204.
    EXPECT_TRUE(HomeFilterSortPage::followerFieldsSideBySide(204, 14));
    EXPECT_FALSE(HomeFilterSortPage::followerFieldsSideBySide(203, 14));
    // The needed width grows with the font: (5 × 20 + 24) × 2 + 16 = 264, more than 250.
    EXPECT_FALSE(HomeFilterSortPage::followerFieldsSideBySide(250, 20));
    // 16 × 1.4 + 0 + 160 = 182.4.
    EXPECT_TRUE(HomeFilterSortPage::footerScrolls(182, 16, 0));
    EXPECT_FALSE(HomeFilterSortPage::footerScrolls(183, 16, 0));
}

TEST(HomeFilterSortPageTest, TheUserChoosesAndConfirms)
{
    // Limits, category and the hall flag are set here so that each can be seen arriving in the
    // widgets.
    HomeCreatorFilterSelection fromHall;
    fromHall.minimumFollowers = 10000;
    fromHall.category = QStringLiteral("game");
    fromHall.fromHallOfFame = true;
    HomeFilterSortPage page(std::make_unique<HomeFilterSortPageState>(fromHall));
    page.resize(480, 900);
    page.show();
    // The category chips can only be looked up once the list has been handed over.
    page.setCategories(hallFilterCategories());

    auto *minimum = page.findChild<QLineEdit *>(QStringLiteral("home-filter-minimum"));
    auto *maximum = page.findChild<QLineEdit *>(QStringLiteral("home-filter-maximum"));
    ASSERT_TRUE(minimum && maximum);
    EXPECT_EQ(minimum->text(), QStringLiteral("10000"));
    EXPECT_EQ(minimum->placeholderText(), QStringLiteral("不限"));
    ASSERT_TRUE(page.findChild<QLabel *>(QStringLiteral("home-filter-hall-note")));
    auto *game = page.findChild<HallOptionChip *>(QStringLiteral("home-filter-category-game"));
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->isSelected());
    EXPECT_FALSE(page.findChild<HallOptionChip *>(QStringLiteral("home-filter-category-all"))->isSelected());

    auto *preset = page.findChild<HallOptionChip *>(QStringLiteral("home-filter-preset-2"));
    ASSERT_TRUE(preset);
    EXPECT_FALSE(preset->isSelected());
    QTest::keyClicks(maximum, QStringLiteral("9x9"));
    EXPECT_EQ(maximum->text(), QStringLiteral("99")) << "only digits reach the field";
    // A preset sets both limits: the minimum becomes 50000 and the 99 typed before is cleared.
    QTest::mouseClick(preset, Qt::LeftButton);
    EXPECT_TRUE(preset->isSelected());
    EXPECT_EQ(minimum->text(), QStringLiteral("50000"));
    EXPECT_EQ(maximum->text(), QString());
    // The digit is appended, turning 50000 into 500001. That no longer matches the preset, so its
    // chip is released.
    QTest::keyClicks(minimum, QStringLiteral("1"));
    EXPECT_FALSE(preset->isSelected());

    // Clicking the chosen category again drops it, and the "all" chip takes over.
    QTest::mouseClick(game, Qt::LeftButton);
    EXPECT_TRUE(page.findChild<HallOptionChip *>(QStringLiteral("home-filter-category-all"))->isSelected());
    QTest::mouseClick(page.findChild<HallSortOptionRow *>(QStringLiteral("home-filter-sort-recentActivity")), Qt::LeftButton);
    EXPECT_EQ(page.findChild<HallSortOptionRow *>(QStringLiteral("home-filter-sort-recentActivity"))->text(),
        QStringLiteral("最近更新优先"));

    QSignalSpy confirmed(&page, &HomeFilterSortPage::confirmed);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("home-filter-confirm")), Qt::LeftButton);
    // An assertion rather than an expectation, because front() on an empty spy would be invalid.
    ASSERT_EQ(confirmed.size(), 1);
    const auto selection = confirmed.front().front().value<HomeCreatorFilterSelection>();
    EXPECT_EQ(selection.sort, HomeCreatorSort::recentActivity);
    EXPECT_EQ(selection.category, std::nullopt);
    // The typed value wins over the preset it started from.
    EXPECT_EQ(selection.minimumFollowers, 500001);
    EXPECT_EQ(selection.maximumFollowers, std::nullopt);
    // The flag came in as true but is cleared in the selection handed back.
    EXPECT_FALSE(selection.fromHallOfFame);

    // The spy is in place before the reset, so the single signal counted at the end also shows
    // that resetting does not go back.
    QSignalSpy back(&page, &HomeFilterSortPage::backRequested);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("home-filter-reset")), Qt::LeftButton);
    EXPECT_EQ(minimum->text(), QString());
    EXPECT_TRUE(page.findChild<HallSortOptionRow *>(QStringLiteral("home-filter-sort-comprehensive"))->isChosen());
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(back.size(), 1);
}

} // namespace
