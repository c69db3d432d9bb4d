/*
 * Exercises the pieces of the home screen as shown widgets: the category chips, the header and the
 * creator cards. Clicks are sent to real geometry and the results are read through signal spies.
 * For the tabs the test acts as owner and passes the selected index back through setContent. The
 * cards are drawn by a delegate in a list view, so their click positions come from the same static
 * rectangle functions that the card offers.
 */
#include "components/common/stable_tab_label.h"
#include "components/home/hall_creator_card.h"
#include "components/home/hall_creator_card_delegate.h"
#include "components/home/home_featured_creator_model.h"
#include "components/home/home_header.h"
#include "components/home/home_style.h"
#include "components/home/industry_tabs.h"

#include "support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives 16 labels, where index i above 0 is "分类i"; that is more than a 360 px row can show, so
// there is something to scroll.
QStringList manyCategories()
{
    QStringList labels { QStringLiteral("推荐") };
    for (int i = 1; i < 16; ++i)
        labels << QStringLiteral("分类%1").arg(i);
    return labels;
}

TEST(IndustryTabsTest, TheSelectedChipScrollsToTheMiddleAndTheFirstBackToTheStart)
{
    IndustryTabs tabs;
    tabs.resize(360, IndustryTabs::rowHeight());
    tabs.setContent(manyCategories(), 0);
    tabs.show();
    QScrollBar *bar = tabs.scrollArea()->horizontalScrollBar();
    // Until the layout has run the scroll range is 0, and no selection could move the row.
    testsupport::runUntil([&] { return bar->maximum() > 0; });
    EXPECT_EQ(bar->value(), 0);

    // Selected from elsewhere (the view model), far to the right: it ends in the middle of the row.
    tabs.setContent(manyCategories(), 12);
    // The chip's centre minus the scroll value is its place in the viewport, compared with half
    // the viewport width and 1 px allowed for rounding. Near the right end the row may run out of
    // range first, so the maximum is accepted too.
    testsupport::runUntil([&] {
        const QRect chip = tabs.chips().at(12)->geometry();
        return std::abs(chip.center().x() - bar->value() - tabs.scrollArea()->viewport()->width() / 2) <= 1
            || bar->value() == bar->maximum();
    });
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(tabs.chips().at(12)->isChecked());

    tabs.setContent(manyCategories(), 0);
    // The first chip cannot be centred, since the row does not scroll below 0.
    testsupport::runUntil([&] { return bar->value() == 0; });
    EXPECT_TRUE(tabs.chips().at(0)->isChecked());
}

TEST(IndustryTabsTest, ATapReportsTheIndexAndAChipKeepsItsWidthWhenSelected)
{
    IndustryTabs tabs;
    tabs.resize(360, IndustryTabs::rowHeight());
    tabs.setContent({ QStringLiteral("推荐"), QStringLiteral("美食") }, 0);
    tabs.show();
    QSignalSpy selected(&tabs, &IndustryTabs::selected);
    // Taken while the chip is unselected and compared after it is selected, so a change of font on
    // selection must not shift its neighbours.
    const int widthBefore = tabs.chips().at(1)->width();
    QTest::mouseClick(tabs.chips().at(1), Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().front().toInt(), 1);
    tabs.setContent(tabs.labels(), 1);
    EXPECT_EQ(tabs.chips().at(1)->width(), widthBefore);
    EXPECT_EQ(IndustryTabs::rowHeight(), 48);
}

TEST(IndustryTabsTest, AChipIsAsWideAsItsTextWithAFontSizeForEveryWideCharacter)
{
    IndustryTabs tabs;
    tabs.resize(600, IndustryTabs::rowHeight());
    tabs.setContent({ QStringLiteral("travel"), QStringLiteral("美食"), QStringLiteral("i"), QStringLiteral("UP主") }, 0);
    tabs.show();
    // The chip "i" has no wide character, so its label is just the measured text and the rest of
    // its width is padding. The other chips must show the same padding.
    const int padding = tabs.chips().at(2)->width() - QFontMetrics(HomeStyle::standard().chipSelected.font).horizontalAdvance(QStringLiteral("i"));
    for (QAbstractButton *chip : tabs.chips()) {
        SCOPED_TRACE(chip->text().toStdString());
        const int text = QFontMetrics(HomeStyle::standard().chipSelected.font).horizontalAdvance(chip->text());
        // The floor is rounded up to whole pixels before the comparison. For "美食" at size 14 it is
        // 28, which counts only if the measured text is narrower.
        const int floor = qCeil(StableTabLabel::wideCharacterFloor(chip->text(), HomeStyle::standard().chipBaseFontSize));
        EXPECT_EQ(chip->width() - padding, std::max(text, floor)) << "only the padding beyond the label";
    }
    EXPECT_EQ(StableTabLabel::wideCharacterFloor(QStringLiteral("travel"), 14), 0);
    // Only "主" counts as wide here, giving 1 × 14; in the next line the full-width comma counts as
    // well, giving 3 × 14 = 42.
    EXPECT_EQ(StableTabLabel::wideCharacterFloor(QStringLiteral("UP主"), 14), 14);
    EXPECT_EQ(StableTabLabel::wideCharacterFloor(QStringLiteral("美食，"), 14), 42);
}

TEST(HomeHeaderTest, TheSearchButtonHasItsTooltipAndTouchArea)
{
    HomeHeader header;
    header.resize(390, 56);
    header.show();
    QSignalSpy search(&header, &HomeHeader::searchRequested);
    EXPECT_EQ(header.searchButton()->toolTip(), QStringLiteral("搜索"));
    EXPECT_GE(header.searchButton()->width(), 44);
    EXPECT_GE(header.searchButton()->height(), 44);
    EXPECT_EQ(header.brandLabel()->text(), QStringLiteral("MaroVane"));
    QTest::mouseClick(header.searchButton(), Qt::LeftButton);
    EXPECT_EQ(search.size(), 1);
}

// The parts listed below add up to 229.4, so the expected height is 230. The button rectangle is
// measured from the card's bottom edge and is empty when the content hides the button.
TEST(HallCreatorCardTest, ThePreferredHeightIsTheFixedPartsPlusTheMeasuredLines)
{
    // 19.6 (14 px × 1.4) + 126 + 15.4 (11 px) + 2 × 18.2 (13 px) + the 32 px button, rounded up.
    EXPECT_EQ(HallCreatorCard::preferredHeight(), 230);
    EXPECT_EQ(HallCreatorCard::buttonHeight(), 32);
    const QRect card(0, 0, HallCreatorCard::kWidth, HallCreatorCard::preferredHeight());
    HallCreatorCardContent content;
    content.showFollowButton = false;
    EXPECT_TRUE(HallCreatorCard::followButtonRect(card, content).isEmpty());
    content.showFollowButton = true;
    const QRect button = HallCreatorCard::followButtonRect(card, content);
    EXPECT_GE(button.width(), 64);
    // Both values are QRect bottoms, which are top + height - 1: the card ends at 229 and the
    // button at 213.
    EXPECT_EQ(button.bottom(), card.bottom() - 16);
}

TEST(HallCreatorCardTest, AClickOnTheFollowButtonFollowsAndElsewhereOpensTheCreator)
{
    HomeFeaturedCreatorModel model;
    HallCreatorCardContent own;
    own.name = QStringLiteral("我自己");
    own.showFollowButton = false;
    HallCreatorCardContent other;
    other.name = QStringLiteral("小林");
    other.tag = QStringLiteral("摄影 · 旅行");
    // The number before each content is the creator's id, and it is what the delegate's signals
    // carry.
    model.setRows({ { 7, own }, { 9, other } });
    QListView view;
    view.setFlow(QListView::LeftToRight);
    view.setModel(&model);
    // The view does not take ownership of its delegate or model, so both can be locals.
    HallCreatorCardDelegate delegate(nullptr);
    view.setItemDelegate(&delegate);
    view.resize(420, HallCreatorCard::preferredHeight() + 4);
    view.show();
    QSignalSpy opened(&delegate, &HallCreatorCardDelegate::cardClicked);
    QSignalSpy followed(&delegate, &HallCreatorCardDelegate::followClicked);

    const QModelIndex second = model.index(1);
    // The item rectangle is in viewport coordinates, and so are the clicks, which go to the
    // viewport and not to the view.
    const QRect card = delegate.cardRect(view.visualRect(second), second);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, HallCreatorCard::followButtonRect(card, other).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, HallCreatorCard::avatarRect(card).center());
    const QModelIndex first = model.index(0);
    const QRect ownCard = delegate.cardRect(view.visualRect(first), first);
    // Aims at the place where the button would be: it would cover 32 px upward from 16 px above
    // the bottom, and 20 px above lies inside. With the button hidden the click opens the creator.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(ownCard.center().x(), ownCard.bottom() - 20));

    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed.front().front().toLongLong(), 9);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).front().toLongLong(), 9);
    EXPECT_EQ(opened.at(1).front().toLongLong(), 7) << "no follow button on the viewer's own card";

    // A busy follow button takes no clicks.
    other.followBusy = true;
    // Ids and order stay the same, so the card rectangle computed earlier still fits the second
    // row.
    model.setRows({ { 7, own }, { 9, other } });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, HallCreatorCard::followButtonRect(card, other).center());
    EXPECT_EQ(followed.size(), 1);
}

} // namespace
