// The bookings list's status tabs in the real app against the local platform, in a phone-sized window: a link that
// opens the last tab ("已关闭") shows it whole, the strip hints at the tabs before it, and choosing the first tab
// again brings the hint to the other edge.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "pages/companion/companion_bookings_list_page.h"

#include <QAbstractButton>

namespace e2e {
namespace {

class CompanionBookingsTabsJourneyTest : public CompanionJourneyTest {
protected:
    // Whether the tab lies wholly inside the strip's visible width.
    static bool wholeInView(NuvoSlidingTabStrip *strip, int index)
    {
        const QAbstractButton *tab = strip->tab(index);
        if (!tab)
            return false;
        const QRect shown(tab->mapTo(strip, QPoint(0, 0)), tab->size());
        return shown.left() >= 0 && shown.right() < strip->width();
    }

    static bool hintShown(NuvoSlidingTabStrip *strip, const QString &edge)
    {
        auto *hint = strip->findChild<QWidget *>(QStringLiteral("nuvo_sliding_tab_more_") + edge);
        return hint && hint->isVisible();
    }
};

TEST_F(CompanionBookingsTabsJourneyTest, ALinkToTheClosedTabShowsItWholeAndTheStripHintsAtTheRest)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    window->resize(440, 844);
    auto *page = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?status_group=closed"));
    ASSERT_TRUE(page && page->tabs());
    NuvoSlidingTabStrip *strip = page->tabs()->tabBar()->strip();
    ASSERT_EQ(strip->labels().size(), 8);
    EXPECT_EQ(strip->labels().last(), QStringLiteral("已关闭"));
    ASSERT_TRUE(strip->currentLayout().scrolls());
    waitFor([&] { return wholeInView(strip, 7) && hintShown(strip, QStringLiteral("start")); });
    EXPECT_FALSE(hintShown(strip, QStringLiteral("end")));
    screenshot(QStringLiteral("companion-bookings-closed-tab"));

    tap(strip->tab(0));
    waitFor([&] { return page->tabs()->selectedIndex() == 0 && wholeInView(strip, 0) && strip->scrollOffset() == 0; });
    waitFor([&] { return hintShown(strip, QStringLiteral("end")) && !hintShown(strip, QStringLiteral("start")); });
}

} // namespace
} // namespace e2e
