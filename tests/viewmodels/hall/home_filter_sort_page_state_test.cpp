/*
 * Checks the state behind a filter and sort page. A page is opened empty or from an earlier
 * selection, edited through sort, category, preset and text calls, read through state(), and
 * turned back into a selection by confirmed(). The two follower limits are text on the page and
 * optional numbers in a selection, so the tests also cover the way from one form to the other.
 */
#include "viewmodels/hall/home_filter_sort_page_state.h"

#include <gtest/gtest.h>

namespace {

// The values are picked for their edge cases: a minimum equal to a preset, a maximum of zero,
// which is not the same as no maximum, and the flag that brings the hall's labels and note.
HomeCreatorFilterSelection hallFilterFromHall()
{
    HomeCreatorFilterSelection selection;
    selection.sort = HomeCreatorSort::posts;
    selection.category = QStringLiteral("gone");
    selection.minimumFollowers = 10000;
    selection.maximumFollowers = 0;
    selection.fromHallOfFame = true;
    return selection;
}

TEST(HomeFilterSortPageStateTest, OpensWithTheHallsChoiceAndItsLabels)
{
    HomeFilterSortPageState fromHall(hallFilterFromHall());
    EXPECT_EQ(fromHall.state().sort, HomeCreatorSort::posts);
    EXPECT_EQ(fromHall.state().minimumText, QStringLiteral("10000"));
    EXPECT_EQ(fromHall.state().maximumText, QStringLiteral("0"));
    EXPECT_EQ(fromHall.state().preset, std::nullopt) << "a minimum equal to a preset highlights none";
    EXPECT_TRUE(fromHall.showsHallNote());
    // Reset keeps the hall's labels and note.
    fromHall.reset();
    // Reset goes to the default state, not back to the selection the page was opened with.
    EXPECT_EQ(fromHall.state(), HomeFilterSortState {});
    EXPECT_EQ(fromHall.sortLabel(HomeCreatorSort::comprehensive), QStringLiteral("综合推荐"));
    EXPECT_EQ(fromHall.sortLabel(HomeCreatorSort::recentActivity), QStringLiteral("最近更新优先"));
    EXPECT_TRUE(fromHall.showsHallNote());

    HomeFilterSortPageState plain;
    EXPECT_EQ(plain.state(), HomeFilterSortState {});
    EXPECT_EQ(plain.sortLabel(HomeCreatorSort::comprehensive), QStringLiteral("综合排序"));
    EXPECT_EQ(plain.sortLabel(HomeCreatorSort::recentActivity), QStringLiteral("最近活跃优先"));
    EXPECT_FALSE(plain.showsHallNote());
    EXPECT_EQ(HomeFilterSortPageState::offeredSorts().size(), 4);
}

TEST(HomeFilterSortPageStateTest, PresetsAndTypingReplaceEachOther)
{
    HomeFilterSortPageState page;
    // A maximum is typed first so that the preset has something to empty.
    page.setMaximumText(QStringLiteral("900"));
    page.choosePreset(2);
    EXPECT_EQ(page.state().minimumText, QStringLiteral("50000"));
    EXPECT_EQ(page.state().maximumText, QString()) << "a preset empties the maximum";
    EXPECT_EQ(page.state().preset, 2);
    page.setMinimumText(QStringLiteral("500001"));
    EXPECT_EQ(page.state().preset, std::nullopt);
    EXPECT_EQ(page.state().minimumText, QStringLiteral("500001"));
    page.choosePreset(0);
    page.setMaximumText(QStringLiteral("1"));
    // A preset stands for both limits, so typing a maximum alone also drops its highlight.
    EXPECT_EQ(page.state().preset, std::nullopt);
    // Pasted text keeps only its ASCII digits.
    page.setMinimumText(QStringLiteral(" 1,2a3４-"));
    // The space, comma, letter and hyphen go, and so does the full-width ４, which Unicode counts
    // as a digit; a filter built on that wider notion would give 1234.
    EXPECT_EQ(page.state().minimumText, QStringLiteral("123"));
}

TEST(HomeFilterSortPageStateTest, ConfirmReturnsTheChoicesAsTyped)
{
    HomeFilterSortPageState unchanged(hallFilterFromHall());
    const HomeCreatorFilterSelection same = unchanged.confirmed();
    EXPECT_EQ(same.sort, HomeCreatorSort::posts);
    EXPECT_EQ(same.category, QStringLiteral("gone")) << "a code the list lacks comes back unchanged";
    EXPECT_EQ(same.minimumFollowers, 10000);
    EXPECT_EQ(same.maximumFollowers, 0);
    // The confirmed selection does not carry the flag on, although the one passed in had it set.
    EXPECT_FALSE(same.fromHallOfFame);

    // Empty text means no limit, while "0" is a limit of zero. The last two rows sit on either
    // side of the largest qint64: one more than it gives no limit, not a clamped value.
    const struct {
        QString text;
        std::optional<qint64> limit;
    } limits[] = {
        { QString(), std::nullopt },
        { QStringLiteral("0"), 0 },
        { QStringLiteral("007"), 7 },
        { QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("9223372036854775808"), std::nullopt },
    };
    for (const auto &c : limits)
        EXPECT_EQ(HomeFilterSortPageState::parseLimit(c.text), c.limit) << c.text.toStdString();

    HomeFilterSortPageState page;
    page.setMinimumText(QStringLiteral("500"));
    page.setMaximumText(QStringLiteral("100"));
    page.chooseSort(HomeCreatorSort::recentActivity);
    const HomeCreatorFilterSelection inverted = page.confirmed();
    EXPECT_EQ(inverted.minimumFollowers, 500) << "no validation of the range";
    EXPECT_EQ(inverted.maximumFollowers, 100);
    EXPECT_EQ(inverted.sort, HomeCreatorSort::recentActivity);
}

TEST(HomeFilterSortPageStateTest, TheChosenChipToggles)
{
    HomeFilterSortPageState page;
    page.tapCategory(QStringLiteral("food"));
    EXPECT_EQ(page.state().category, QStringLiteral("food"));
    page.tapCategory(QStringLiteral("game"));
    EXPECT_EQ(page.state().category, QStringLiteral("game"));
    // Tapping the selected code again clears it, while tapping another one replaces it.
    page.tapCategory(QStringLiteral("game"));
    EXPECT_EQ(page.state().category, std::nullopt);
    page.tapCategory(QStringLiteral("food"));
    page.tapCategory(std::nullopt);
    EXPECT_EQ(page.state().category, std::nullopt);
}

} // namespace
