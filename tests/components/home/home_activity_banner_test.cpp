/*
 * Drives the banner carousel with a fake clock, so that five-second periods pass without real
 * waiting. The fixture plays the owner: it records each reported page and hands it back as the
 * selected index. Timed tests wait for the timer to be armed, advance the clock and then let the
 * event loop run until the page has moved. The layout tests at the end call static size functions
 * and need neither clock nor banner.
 */
#include "components/home/home_activity_banner.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Ids run from 1 to count and all banners share one title; a count of 0 gives an empty list.
QList<HomeBanner> homeBanners(int count, const QString &title = QStringLiteral("活动"))
{
    QList<HomeBanner> banners;
    for (int i = 0; i < count; ++i) {
        HomeBanner banner;
        banner.id = i + 1;
        banner.title = title;
        banner.imageUrl = QStringLiteral("assets/images/optimized/figma/home_banner.webp");
        banners << banner;
    }
    return banners;
}

class HomeActivityBannerTest : public testing::Test {
protected:
    void SetUp() override
    {
        banner.resize(358, 160);
        // The owner's side: every reported page becomes the selected index.
        QObject::connect(&banner, &HomeActivityBanner::pageChanged, &banner, [this](int page) {
            reported << page;
            banner.setContent(banner.banners(), page);
        });
    }

    // Both conditions are needed before the clock is advanced. If the timer were not yet
    // registered with the clock, the advance would pass it by and the next period would start
    // late.
    void waitForArmedTimer() const
    {
        testsupport::runUntil([&] { return clock.pendingTimerCount() == 1 && banner.isAutoAdvanceArmed(); });
    }

    // Declared before the banner, which is constructed with it, so the clock also outlives the
    // banner.
    testsupport::FakeClock clock;
    HomeActivityBanner banner { clock };
    QList<int> reported;
};

TEST_F(HomeActivityBannerTest, OneBannerArmsNoTimerAndCountsOneOfOne)
{
    banner.setContent(homeBanners(1), 0);
    banner.show();
    EXPECT_FALSE(banner.isAutoAdvanceArmed());
    EXPECT_EQ(banner.counterText(), QStringLiteral("1/1"));
    // Twenty seconds would be four periods if a timer were running.
    clock.advance(20s);
    testsupport::runUntilSettled();
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(HomeActivityBannerTest, ThreeBannersAdvanceEveryFiveSecondsAndWrapToTheFirst)
{
    banner.setContent(homeBanners(3), 0);
    banner.show();
    waitForArmedTimer();
    for (const int expected : { 1, 2, 0 }) {
        SCOPED_TRACE(expected);
        clock.advance(4900ms);
        // The page shown is still the one before the expected page. For 0 that is 2, because the
        // last step wraps round from the third banner.
        EXPECT_EQ(banner.currentPage(), expected == 0 ? 2 : expected - 1) << "not before 5 s";
        clock.advance(100ms);
        // The report alone does not end the wait: the position must also have arrived, so the next
        // round starts from a resting page.
        testsupport::runUntil([&] { return !reported.isEmpty() && reported.back() == expected
                                       && std::abs(banner.position() - expected) < 1e-6; });
        waitForArmedTimer();
    }
    EXPECT_EQ(reported.last(), 0);
    EXPECT_EQ(banner.counterText(), QStringLiteral("1/3"));
    EXPECT_TRUE(reported.contains(1) && reported.contains(2));
}

TEST_F(HomeActivityBannerTest, ADragStopsAutoAdvanceUntilItsScrollHasSettled)
{
    banner.setContent(homeBanners(3), 0);
    banner.show();
    waitForArmedTimer();
    banner.beginDrag();
    EXPECT_FALSE(banner.isAutoAdvanceArmed());
    banner.dragBy(-200);
    // Two whole periods pass during the drag and must not move the page.
    clock.advance(10s);
    EXPECT_TRUE(banner.isDragging());
    banner.endDrag();
    // Ending the drag does not clear the dragging state at once; it lasts until the scroll has
    // come to rest.
    testsupport::runUntil([&] { return !banner.isDragging(); });
    EXPECT_EQ(reported, QList<int> { 1 });
    waitForArmedTimer();
    // The period starts afresh after the drag: 4999 ms leave page 1 in place and one more
    // millisecond brings page 2.
    clock.advance(4999ms);
    testsupport::runUntilSettled();
    EXPECT_EQ(banner.currentPage(), 1);
    clock.advance(1ms);
    testsupport::runUntil([&] { return reported.size() == 2; });
    EXPECT_EQ(reported.last(), 2);
}

TEST_F(HomeActivityBannerTest, HidingStopsTheTimerAndAnOutsideSelectionJumps)
{
    banner.setContent(homeBanners(3), 0);
    banner.show();
    waitForArmedTimer();
    banner.hide();
    EXPECT_FALSE(banner.isAutoAdvanceArmed());
    banner.show();
    EXPECT_TRUE(banner.isAutoAdvanceArmed());
    banner.setContent(banner.banners(), 2);
    // The position is read without running the event loop in between, so the move from 0 to 2 has
    // to be a jump and not a slide.
    EXPECT_DOUBLE_EQ(banner.position(), 2);
    EXPECT_EQ(banner.counterText(), QStringLiteral("3/3"));
    banner.setContent({}, 0);
    EXPECT_FALSE(banner.isAutoAdvanceArmed());
    // An empty list takes no height at all, so the minimum of 140 applies only when there are
    // banners.
    EXPECT_EQ(banner.heightForWidth(358), 0);
}

TEST(HomeActivityBannerLayoutTest, TheHeightIsAtLeast140AndGrowsOnlyForTallTitles)
{
    EXPECT_EQ(HomeActivityBanner::heightFor(358, homeBanners(3)), 140);
    EXPECT_EQ(HomeActivityBanner::heightFor(358, homeBanners(1, QString())), 140);
    // Two lines of 16 px text plus 67 do not reach 140 at the usual font; a very narrow box still caps at
    // two lines, so the height stays bounded.
    const QString longTitle(200, QChar(0x6D3B));
    const int narrow = HomeActivityBanner::heightFor(60, homeBanners(2, longTitle));
    EXPECT_GE(narrow, 140);
    EXPECT_EQ(narrow, HomeActivityBanner::heightFor(40, homeBanners(2, longTitle)));
}

TEST(HomeActivityBannerLayoutTest, PicturesDecodeAtTheWidthInDevicePixelsUpTo2048)
{
    // Width times pixel ratio, as whole pixels: 359 × 1.5 = 538.5 becomes 539, 1600 × 2 = 3200 is
    // cut to 2048, and a width of 0 still gives 1.
    EXPECT_EQ(HomeActivityBanner::cacheWidthFor(358, 2.0), 716);
    EXPECT_EQ(HomeActivityBanner::cacheWidthFor(359, 1.5), 539);
    EXPECT_EQ(HomeActivityBanner::cacheWidthFor(1600, 2.0), 2048);
    EXPECT_EQ(HomeActivityBanner::cacheWidthFor(0, 1.0), 1);
}

} // namespace
