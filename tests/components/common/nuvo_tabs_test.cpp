/*
 * Checks the tab widgets from the inside out: layout arithmetic first, then the strip that shows
 * and scrolls the tabs, the bar around it, and the view that couples a bar to pages. A tap goes
 * from a tab button to a reported index; in the view it also moves the page controller, whose
 * position places the underline. A controller has a position only while a page view is attached to
 * it. Scrolling and page changes are animated, so those tests run the event loop until a condition
 * holds before reading geometry. The last tests cover a label of constant width and the top inset
 * box.
 */
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/nuvo_tab_strip_layout.h"
#include "components/common/nuvo_tab_style.h"
#include "components/common/stable_tab_label.h"
#include "components/common/top_safe_area_background.h"

#include "support/run_task.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The secondary tab bar's strip options, without and with fillWidth; 16 px padding either side of 368.
NuvoTabStripOptions barOptions(bool fillWidth)
{
    // Both variants ask for equal widths. With fillWidth the tabs touch and share the whole width,
    // so the underline gets its own 24 px; without it the underline is as wide as its tab.
    NuvoTabStripOptions options;
    options.paddingLeft = options.paddingRight = 16;
    options.equalWidths = true;
    if (fillWidth) {
        options.spacing = 0;
        options.fillWidth = true;
        options.indicatorWidth = 24;
    } else {
        options.spacing = 24;
        options.minTabWidth = 80;
    }
    return options;
}

// The 32 is the padding of 16 on either side, which leaves 368 for the tabs themselves.
constexpr qreal kStripWidth = 368 + 32;

TEST(NuvoTabStripLayoutTest, TwoNarrowTabsGetEqualMinimumWidthsAndAreCentred)
{
    const NuvoTabStripLayout layout = NuvoTabStripLayout::compute({ 28, 42 }, kStripWidth, barOptions(false));
    EXPECT_DOUBLE_EQ(layout.available(), 368);
    EXPECT_DOUBLE_EQ(layout.width(0), 80);
    EXPECT_DOUBLE_EQ(layout.width(1), 80);
    // Natural widths of 28 and 42 are both raised to 80, so the row is 80 + 24 + 80 = 184 and
    // starts at (368 - 184) / 2 = 92. Positions are measured from inside the padding.
    EXPECT_DOUBLE_EQ(layout.total(), 184);
    EXPECT_DOUBLE_EQ(layout.left(0), 92);
    EXPECT_DOUBLE_EQ(layout.left(1), 92 + 80 + 24);
    EXPECT_FALSE(layout.scrolls());
    EXPECT_DOUBLE_EQ(layout.indicator(1).width, 80);
    EXPECT_DOUBLE_EQ(layout.indicator(1).centre, layout.centre(1));
}

TEST(NuvoTabStripLayoutTest, FourTabsKeepNaturalWidthsFromTheLeftEdge)
{
    // Four tabs of 80 would take 4 * 80 + 3 * 24 = 392, more than the 368 available. The natural
    // widths are expected instead, 226 with the gaps, and the row starts at 0 although there is
    // room to centre it.
    const NuvoTabStripLayout layout = NuvoTabStripLayout::compute({ 28, 28, 42, 56 }, kStripWidth, barOptions(false));
    EXPECT_DOUBLE_EQ(layout.width(0), 28);
    EXPECT_DOUBLE_EQ(layout.width(3), 56);
    EXPECT_DOUBLE_EQ(layout.left(0), 0);
    EXPECT_DOUBLE_EQ(layout.left(1), 28 + 24);
    EXPECT_DOUBLE_EQ(layout.total(), 28 + 28 + 42 + 56 + 3 * 24);
}

TEST(NuvoTabStripLayoutTest, FillWidthSharesTheWidthWithAShortUnderline)
{
    const NuvoTabStripLayout layout = NuvoTabStripLayout::compute({ 28, 42 }, kStripWidth, barOptions(true));
    // 368 / 2 = 184 for each tab, whatever its text needs. The underline keeps its 24 px and sits
    // on the middle of the tab, at 92 for the first.
    EXPECT_DOUBLE_EQ(layout.width(0), 184);
    EXPECT_DOUBLE_EQ(layout.width(1), 184);
    EXPECT_DOUBLE_EQ(layout.left(0), 0);
    EXPECT_DOUBLE_EQ(layout.left(1), 184);
    EXPECT_DOUBLE_EQ(layout.indicator(0).width, 24);
    EXPECT_DOUBLE_EQ(layout.indicator(0).centre, 92);
}

TEST(NuvoTabStripLayoutTest, HalfwayThroughASwipeEverythingIsHalfway)
{
    NuvoTabStripOptions options;
    options.spacing = 24;
    const NuvoTabStripLayout layout = NuvoTabStripLayout::compute({ 40, 80 }, 400, options);
    const auto half = layout.indicator(0.5);
    // Width and centre are interpolated between the neighbouring tabs: (40 + 80) / 2 = 60.
    EXPECT_DOUBLE_EQ(half.width, 60);
    EXPECT_DOUBLE_EQ(half.centre, (layout.centre(0) + layout.centre(1)) / 2);
    // Emphasis falls linearly with the distance from the position and stops at 0: tabs 0 and 1 are
    // both 0.5 away, tab 2 is 1.5 away.
    EXPECT_DOUBLE_EQ(NuvoTabStripLayout::emphasis(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(NuvoTabStripLayout::emphasis(0.5, 1), 0.5);
    EXPECT_DOUBLE_EQ(NuvoTabStripLayout::emphasis(0.5, 2), 0);

    const NuvoTabStyle &style = NuvoTabStyle::standard();
    const QColor mid = style.labelColor(0.5);
    // The tolerance covers rounding to an 8-bit channel: half of 1/255 is just under 0.002.
    EXPECT_NEAR(mid.redF(), (style.selected.redF() + style.unselected.redF()) / 2, 0.002);
    EXPECT_NEAR(mid.greenF(), (style.selected.greenF() + style.unselected.greenF()) / 2, 0.002);
    EXPECT_EQ(style.labelColor(1).rgba(), 0xFF1E5E44u);
    EXPECT_EQ(style.labelColor(0).rgba(), 0xFF6C726Eu);
    // Out of range positions are clamped to the tabs.
    EXPECT_DOUBLE_EQ(layout.indicator(5).centre, layout.centre(1));
}

TEST(NuvoTabStripLayoutTest, SingleTabAndNoTabs)
{
    const NuvoTabStripLayout one = NuvoTabStripLayout::compute({ 50 }, 400, NuvoTabStripOptions {});
    EXPECT_DOUBLE_EQ(one.total(), 50);
    EXPECT_DOUBLE_EQ(one.indicator(0).width, 50);
    EXPECT_DOUBLE_EQ(one.indicator(0).centre, 25);
    // With no tabs there is no index to look up, yet asking for the indicator must still work and
    // give a width of 0.
    const NuvoTabStripLayout none = NuvoTabStripLayout::compute({}, 400, NuvoTabStripOptions {});
    EXPECT_EQ(none.count(), 0);
    EXPECT_DOUBLE_EQ(none.indicator(0).width, 0);

    NuvoSlidingTabStrip empty;
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_EQ(empty.height(), 0);
}

TEST(NuvoSlidingTabStripTest, TapsReportTheIndexAndTheUnderlineFollowsTheController)
{
    NuvoSlidingTabStrip strip;
    strip.setLabels({ QStringLiteral("收到的"), QStringLiteral("发出的") });
    strip.resize(400, 48);
    strip.show();
    QSignalSpy tapped(&strip, &NuvoSlidingTabStrip::tabSelected);
    auto *second = strip.findChild<QAbstractButton *>(QStringLiteral("nuvo_sliding_tab_1"));
    ASSERT_TRUE(second);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.at(0).at(0).toInt(), 1);
    // Tapping only reports: what is selected is the owner's call.
    EXPECT_EQ(strip.selectedIndex(), 0);

    // A controller not attached to a page view: the strip shows selectedIndex.
    NuvoPageController controller(1);
    // The controller starts at page 1 but has no position until a view is attached, so the strip
    // stays at 0. Attaching the view below moves the strip to 1 without any call on the strip
    // itself.
    strip.setController(&controller);
    EXPECT_DOUBLE_EQ(strip.position(), 0);

    // Declared after the controller, so it is destroyed first, while the controller it uses still
    // exists.
    NuvoPageView view;
    view.resize(400, 300);
    view.setPages(2, [](int) { return new QWidget; });
    view.setController(&controller);
    EXPECT_DOUBLE_EQ(strip.position(), 1);
    const QRect underline = strip.findChild<QWidget *>(QStringLiteral("nuvo_sliding_tab_indicator"))->geometry();
    EXPECT_NEAR(underline.center().x(), second->geometry().center().x(), 1);
}

TEST(NuvoSlidingTabStripTest, ManyTabsScrollToRevealTheSelectedOne)
{
    NuvoSlidingTabStrip strip;
    QStringList labels;
    for (int i = 0; i < 12; ++i)
        labels << QStringLiteral("分类%1").arg(i);
    strip.setLabels(labels);
    strip.resize(200, 48);
    strip.show();
    ASSERT_TRUE(strip.currentLayout().scrolls());
    // Tab 8 of 12 has enough tabs on both sides to be scrolled to the exact middle; a tab near
    // either end would stop at the scroll limit.
    strip.setSelectedIndex(8);
    // The scroll animates; once it has ended the tab is in the middle.
    testsupport::runUntil(
        [&] {
            const QList<QAbstractAnimation *> animations = strip.findChildren<QAbstractAnimation *>();
            // The offset has to be tested too: before the scroll starts no animation is running,
            // and all_of is true for an empty list, so the wait could end at once.
            return strip.scrollOffset() > 0
                && std::all_of(animations.cbegin(), animations.cend(),
                    [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Stopped; });
        },
        2s);
    testsupport::runUntilIdle();
    const QAbstractButton *tab = strip.tab(8);
    // mapTo gives the place in the strip's visible area with the scroll included, so the middle of
    // a 200 px strip is 100.
    const int centre = tab->mapTo(&strip, tab->rect().center()).x();
    EXPECT_NEAR(centre, 100, 2);
}

// Whether the strip's tab lies wholly inside its visible width.
bool tabWhollyShown(const NuvoSlidingTabStrip &strip, int index)
{
    const QAbstractButton *tab = strip.tab(index);
    const QRect shown(tab->mapTo(&strip, QPoint(0, 0)), tab->size());
    // QRect::right() is the last pixel column inside the tab, so it may be at most width() - 1.
    return shown.left() >= 0 && shown.right() < strip.width();
}

// True when no animation below the strip is running, which includes a strip that has none yet.
// Callers pair it with a condition on the result they wait for, because on its own it also holds
// before a scroll has begun.
bool stripSettled(const NuvoSlidingTabStrip &strip)
{
    const QList<QAbstractAnimation *> animations = strip.findChildren<QAbstractAnimation *>();
    return std::all_of(animations.cbegin(), animations.cend(),
        [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Stopped; });
}

TEST(NuvoSlidingTabStripTest, AtPhoneWidthTheChosenTabIsWhollyShownAndTheEdgesHintAtMoreOnlyWhereThereIs)
{
    // The bookings list's eight status tabs in the secondary bar of a 440-px window, the last one chosen from code
    // before the bar has its size (a link opening "已关闭").
    NuvoSecondaryTabBar bar({ QStringLiteral("全部"), QStringLiteral("待匹配"), QStringLiteral("待付款"),
        QStringLiteral("待出行"), QStringLiteral("服务中"), QStringLiteral("已完成"), QStringLiteral("售后"),
        QStringLiteral("已关闭") });
    NuvoSlidingTabStrip &strip = *bar.strip();
    // Chosen while the strip has no final width, so the scroll needed to reveal the tab can only
    // be worked out after the resize below.
    bar.setSelectedIndex(7);
    bar.resize(440, 49);
    bar.show();
    ASSERT_TRUE(strip.currentLayout().scrolls());
    testsupport::runUntil([&] { return stripSettled(strip) && tabWhollyShown(strip, 7); }, 2s);
    // The last tab is in view, so there is more to the left and nothing to the right. Selecting
    // tab 0 further down turns this round.
    EXPECT_TRUE(strip.startHint()->isVisible());
    EXPECT_FALSE(strip.endHint()->isVisible());

    // A window made narrower keeps it in view.
    bar.resize(300, 49);
    testsupport::runUntilIdle();
    EXPECT_TRUE(tabWhollyShown(strip, 7));

    bar.resize(440, 49);
    bar.setSelectedIndex(0);
    testsupport::runUntil([&] { return stripSettled(strip) && strip.scrollOffset() == 0; }, 2s);
    EXPECT_TRUE(tabWhollyShown(strip, 0));
    EXPECT_FALSE(strip.startHint()->isVisible());
    EXPECT_TRUE(strip.endHint()->isVisible());
    // The hint scrolls towards the tabs it stands for.
    QTest::mouseClick(static_cast<QAbstractButton *>(strip.endHint()), Qt::LeftButton);
    testsupport::runUntil([&] { return stripSettled(strip) && strip.scrollOffset() > 0; }, 2s);
    EXPECT_TRUE(strip.startHint()->isVisible());

    // Tabs that fit show no hint at all.
    bar.setLabels({ QStringLiteral("收到的"), QStringLiteral("发出的") });
    // The hint click left the strip scrolled. With two short labels that offset no longer applies,
    // so the start hint has to go as well as the end one.
    testsupport::runUntilIdle();
    EXPECT_FALSE(strip.startHint()->isVisible());
    EXPECT_FALSE(strip.endHint()->isVisible());
}

TEST(NuvoSecondaryTabViewTest, TapAnimatesToThePageWhichIsBuiltOnceAndKept)
{
    // Records each call of the page builder in order, which shows both which pages were built and
    // whether one was built twice.
    QList<int> built;
    NuvoSecondaryTabView view(
        { QStringLiteral("帖子"), QStringLiteral("评论"), QStringLiteral("社区") }, [&built](int index) {
            built.append(index);
            return new QLabel(QString::number(index));
        });
    view.resize(390, 600);
    view.show();
    testsupport::drainEvents();
    EXPECT_EQ(built, QList<int> { 0 });
    // A QPointer turns null when its widget is deleted, so the later check tells a page that is
    // merely hidden from one that was destroyed.
    QPointer<QWidget> first = view.pageView()->page(0);
    QSignalSpy changed(&view, &NuvoSecondaryTabView::currentChanged);

    auto *tab = view.findChild<QAbstractButton *>(QStringLiteral("nuvo_sliding_tab_1"));
    ASSERT_TRUE(tab);
    QTest::mouseClick(tab, Qt::LeftButton);
    // page() is fractional while the pages slide, so exactly 1.0 means the animation has arrived.
    // Reading visibility earlier could find both pages on screen.
    testsupport::runUntil([&] { return view.controller()->page() == 1.0; }, 2s);
    EXPECT_EQ(view.selectedIndex(), 1);
    EXPECT_EQ(view.tabBar()->selectedIndex(), 1);
    // One tap gives one report, although the tap, the tab bar and the controller all take part in
    // the change.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(built.contains(1));
    EXPECT_FALSE(built.contains(2));
    EXPECT_TRUE(first) << "a page once shown stays alive";
    EXPECT_FALSE(first->isVisible());

    // Switching from outside through the controller reports each page passed.
    view.controller()->animateToPage(2);
    // Only the last report is checked, as the selected index may reach 2 before the slide has
    // ended.
    testsupport::runUntil([&] { return view.selectedIndex() == 2; }, 2s);
    EXPECT_EQ(changed.last().at(0).toInt(), 2);
}

// Opened on a later tab, the view builds that tab alone; the others are built when first shown.
TEST(NuvoSecondaryTabViewTest, AViewOpenedOnALaterTabBuildsThatTabOnly)
{
    QList<int> built;
    NuvoSecondaryTabView view(
        { QStringLiteral("综合"), QStringLiteral("内容"), QStringLiteral("UP主"), QStringLiteral("社区") },
        [&built](int index) {
            built.append(index);
            return new QLabel(QString::number(index));
        },
        3);
    view.resize(390, 600);
    view.show();
    testsupport::drainEvents();
    EXPECT_EQ(built, QList<int> { 3 });
    EXPECT_EQ(view.selectedIndex(), 3);
    ASSERT_TRUE(view.pageView()->page(3));
    EXPECT_TRUE(view.pageView()->page(3)->isVisible());

    // A jump goes straight to its page, so pages 2 and 1 in between are not built; the list grows
    // by 0 alone.
    view.controller()->jumpToPage(0);
    testsupport::runUntil([&] { return view.selectedIndex() == 0; }, 2s);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(built, (QList<int> { 3, 0 }));
}

TEST(NuvoSecondaryTabViewTest, CallersControllerOutlivesTheViewAndItsOwnDoesNot)
{
    NuvoPageController mine(1);
    // Watches the controller the second view makes for itself; it must turn null when the block
    // below ends and that view is destroyed.
    QPointer<NuvoPageController> own;
    {
        NuvoSecondaryTabView withMine(
            { QStringLiteral("A"), QStringLiteral("B") }, [](int) { return new QWidget; }, 1, &mine);
        EXPECT_EQ(withMine.controller(), &mine);
        EXPECT_EQ(mine.page(), 1.0);
        NuvoSecondaryTabView withOwn({ QStringLiteral("A"), QStringLiteral("B") }, [](int) { return new QWidget; });
        own = withOwn.controller();
        EXPECT_TRUE(own);
    }
    EXPECT_TRUE(own.isNull());
    // The caller's controller survives but has lost its view, so it has no clients and reports no
    // page instead of keeping the last one.
    EXPECT_FALSE(mine.hasClients());
    EXPECT_EQ(mine.page(), std::nullopt);
}

TEST(NuvoSecondaryTabBarTest, FillWidthBarIsAtLeast44High)
{
    NuvoSecondaryTabBar bar({ QStringLiteral("综合"), QStringLiteral("内容") }, true);
    bar.resize(400, bar.sizeHint().height());
    EXPECT_EQ(bar.strip()->height(), 44);
    NuvoSecondaryTabBar plain({ QStringLiteral("综合"), QStringLiteral("内容") });
    EXPECT_EQ(plain.strip()->height(), 48);
    // The bar is 1 px higher than its strip of 48.
    EXPECT_EQ(plain.sizeHint().height(), 49);
}

TEST(StableTabLabelTest, TwoCharactersAtFifteenPixelsAreAtLeastThirtyWide)
{
    StableTabLabel label(QStringLiteral("推荐"), 15);
    EXPECT_GE(label.sizeHint().width(), 30);
    // The width is taken in the regular weight and must not change in bold, so a label that turns
    // bold does not push its neighbours aside. Two characters of 15 px give the lower bound of 30.
    const int regular = label.sizeHint().width();
    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
    EXPECT_EQ(label.sizeHint().width(), regular);
}

TEST(TopSafeAreaBackgroundTest, CoversOnlyTheTopInsetAndLetsClicksThrough)
{
    // The background becomes the page's parent, as childAt() below shows, and so deletes it.
    auto *page = new QWidget;
    TopSafeAreaBackground background(Qt::white, page);
    background.resize(390, 800);
    background.show();
    auto *box = background.findChild<QWidget *>(QStringLiteral("top-safe-area-background"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isVisible()) << "a window without a top inset gets no box";
    EXPECT_EQ(page->geometry(), QRect(0, 0, 390, 800)) << "the page fills the space";

    // The inset lays a box over the page and does not push the page down, so the page still lies
    // beneath those 44 px.
    background.setTopInset(44);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(0, 0, 390, 44));
    EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::white));
    background.resize(1440, 800);
    EXPECT_EQ(box->geometry(), QRect(0, 0, 1440, 44)) << "full width after a resize";
    // childAt() skips widgets with WA_TransparentForMouseEvents, so it finds the page although the
    // box covers that point.
    EXPECT_EQ(background.childAt(10, 10), page) << "clicks in the inset reach the page";
}

} // namespace
