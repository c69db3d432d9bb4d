// Search in the real app against the local platform's sample world: from the home tab's search entry, the hot
// keywords and the device's history; a keyword's results on the four tabs; following a creator and joining a
// community from the results.
#include "e2e/platform/flow_journey.h"

#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_summary_card.h"
#include "components/search/search_field.h"
#include "components/search/search_result_cards.h"
#include "pages/search/search_page.h"
#include "pages/search/search_results_page.h"
#include "pages/search/search_results_tab.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/search/search_results_tab_view_model.h"
#include "viewmodels/search/search_view_model.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

namespace e2e {
namespace {

class SearchPlatformJourneyTest : public FlowJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        FlowJourneyTest::SetUp();
    }

    // How many searches the platform answered.
    [[nodiscard]] int searchesAnswered()
    {
        int count = 0;
        for (const QByteArray &line : platform.output().split('\n'))
            if (line.startsWith("GET /api/v1/search/results 200 "))
                ++count;
        return count;
    }

    SearchPage *loadedSearch() const
    {
        auto *page = currentPage<SearchPage>();
        const std::shared_ptr<SearchViewModel> model = container().read(searchViewModelProvider.notifier());
        return page && model->state().hasValue() && !model->state().isLoading() ? page : nullptr;
    }

    // The tab of the scope once its first page is in.
    SearchResultsTab *loadedTab(SearchScope scope) const
    {
        auto *page = currentPage<SearchResultsPage>();
        SearchResultsTab *tab = page ? page->tab(scope) : nullptr;
        return tab && tab->viewModel()->store()->firstPageLoaded() && !tab->viewModel()->store()->firstPageLoading()
            ? tab
            : nullptr;
    }

    template<typename W> [[nodiscard]] static QList<W *> visible(QWidget *root)
    {
        QList<W *> out;
        for (W *widget : root->findChildren<W *>())
            if (widget->isVisible())
                out << widget;
        return out;
    }

    void openTab(SearchResultsPage *page, SearchScope scope)
    {
        auto *strip = page->tabs()->findChild<NuvoSlidingTabStrip *>();
        ASSERT_TRUE(strip);
        click(strip->tab(searchScope::indexOf(scope)));
        // The pager has come to rest on the tab.
        waitFor([&] {
            return loadedTab(scope) != nullptr && page->tabs()->selectedIndex() == searchScope::indexOf(scope)
                && page->tabs()->controller()->page() == qreal(searchScope::indexOf(scope));
        });
    }
};

TEST_F(SearchPlatformJourneyTest, AHotKeywordAndTheHistoryLeadToResultsOnFourTabsWithFollowAndJoin)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return showsHome(); });
    click(shownButtonNamed(window.get(), QStringLiteral("home-search")));
    waitFor([&] { return loadedSearch() != nullptr; });
    SearchPage *search = loadedSearch();
    waitFor([&] { return search->field()->lineEdit()->hasFocus(); });
    EXPECT_FALSE(shownButtonNamed(search, QStringLiteral("search-clear-history"))->isEnabled());
    const auto hotChips = [&] {
        return visible<QPushButton>(search->findChild<QWidget *>(QStringLiteral("search-hot-keywords")));
    };
    waitFor([&] { return !hotChips().isEmpty(); });
    QList<QPushButton *> chips = hotChips();
    EXPECT_EQ(chips.first()->text(), QStringLiteral("猫"));
    screenshot(QStringLiteral("search-page"));

    // A hot keyword searches at once and lands on the combined tab.
    click(chips.first());
    waitFor([&] { return loadedTab(SearchScope::All) != nullptr; });
    auto *results = currentPage<SearchResultsPage>();
    EXPECT_EQ(results->field()->text(), QStringLiteral("猫"));
    SearchResultsTab *all = loadedTab(SearchScope::All);
    EXPECT_GE(all->viewModel()->store()->indexOfKey(QStringLiteral("header:creators")), 0);
    EXPECT_GE(all->viewModel()->store()->indexOfKey(QStringLiteral("header:contents")), 0);
    waitFor([&] { return !visible<SearchContentCard>(all).isEmpty(); });
    screenshot(QStringLiteral("search-results-all"));

    openTab(results, SearchScope::Content);
    waitFor([&] { return !visible<SearchContentCard>(results->tab(SearchScope::Content)).isEmpty(); });
    screenshot(QStringLiteral("search-results-content"));

    // The creators tab: following 团子的猫日记 turns the button to "已关注".
    openTab(results, SearchScope::Creators);
    SearchResultsTab *creators = loadedTab(SearchScope::Creators);
    waitFor([&] { return !visible<SearchCreatorCard>(creators).isEmpty(); });
    QList<SearchCreatorCard *> cards = visible<SearchCreatorCard>(creators);
    const qint64 creatorId = cards.first()->creatorId();
    ASSERT_TRUE(cards.first()->followButton());
    const QString before = cards.first()->followButton()->text();
    click(cards.first()->followButton());
    waitFor([&] {
        for (SearchCreatorCard *card : visible<SearchCreatorCard>(creators))
            if (card->creatorId() == creatorId && card->followButton() && card->followButton()->text() != before)
                return true;
        return false;
    });
    screenshot(QStringLiteral("search-results-creators"));

    // The communities tab: 猫咪星球, which 林小雨 has joined, shows its chevron.
    openTab(results, SearchScope::Communities);
    waitFor([&] { return !visible<CommunitySummaryCard>(results->tab(SearchScope::Communities)).isEmpty(); });
    EXPECT_TRUE(visible<CommunitySummaryCard>(results->tab(SearchScope::Communities)).first()->showsChevron());
    screenshot(QStringLiteral("search-results-communities"));

    // A new search on the page keeps the visible tab; 插画练习室 is joined in place.
    results->field()->lineEdit()->clear();
    commitWithInputMethod(results->field()->lineEdit(), QStringLiteral("  插画 "));
    QTest::keyClick(results->field()->lineEdit(), Qt::Key_Return);
    SearchResultsTab *communities = nullptr;
    waitFor([&] {
        communities = loadedTab(SearchScope::Communities);
        return communities && communities->viewModel()->state().keyword == QStringLiteral("插画")
            && !visible<CommunitySummaryCard>(communities).isEmpty();
    });
    EXPECT_EQ(results->tabs()->selectedIndex(), searchScope::indexOf(SearchScope::Communities));
    CommunitySummaryCard *joinable = visible<CommunitySummaryCard>(communities).first();
    ASSERT_FALSE(joinable->showsChevron());
    const qint64 communityId = joinable->community().id;
    click(joinable->joinButton());
    waitFor([&] {
        const qsizetype row = communities->viewModel()->store()->indexOfKey(QStringLiteral("community:%1").arg(communityId));
        const SearchResultRow *shown
            = row < 0 ? nullptr : pagedValue<SearchResultRow>(communities->viewModel()->store()->at(row).value);
        return shown && shown->community.viewer.isJoined;
    });
    waitFor([&] {
        const QList<CommunitySummaryCard *> cards = visible<CommunitySummaryCard>(communities);
        return !cards.isEmpty() && cards.first()->showsChevron();
    });
    screenshot(QStringLiteral("search-results-communities-joined"));

    // Back on the search page its history holds the keyword searched there (the results page's own search is
    // read when the page loads again), and tapping the entry searches it again.
    click(shownButtonNamed(results, QStringLiteral("search-results-cancel")));
    waitFor([&] { return loadedSearch() != nullptr; });
    search = loadedSearch();
    EXPECT_EQ(container().read(searchViewModelProvider.notifier())->state().value().history.first(), QStringLiteral("猫"));
    EXPECT_TRUE(shownButtonNamed(search, QStringLiteral("search-clear-history"))->isEnabled());
    QList<QWidget *> rows = search->findChildren<QWidget *>(QStringLiteral("search-history-row"));
    ASSERT_FALSE(rows.isEmpty());
    screenshot(QStringLiteral("search-page-history"));
    // A tap within the double-tap interval of the last push is absorbed (a quick machine gets back here that
    // soon): tapped again while the search page is still shown a while later.
    QElapsedTimer sinceTap;
    waitFor([&] {
        auto *page = currentPage<SearchResultsPage>();
        if (page)
            return page->field()->text() == QStringLiteral("猫") && loadedTab(SearchScope::All) != nullptr;
        SearchPage *shownSearch = loadedSearch();
        const QList<QWidget *> entries = shownSearch
            ? shownSearch->findChildren<QWidget *>(QStringLiteral("search-history-row"))
            : QList<QWidget *> {};
        if (!entries.isEmpty() && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
            QTest::mouseClick(entries.first(), Qt::LeftButton, Qt::NoModifier, QPoint(40, entries.first()->height() / 2));
            sinceTap.start();
        }
        return false;
    });
}

// A results location naming a later tab opens on it and searches for it alone: the other tabs are built, and
// search, when first shown.
TEST_F(SearchPlatformJourneyTest, AResultsLocationOnALaterTabLoadsThatTabOnly)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return showsHome(); });
    router()->go(QStringLiteral("/search/results?keyword=%E7%8C%AB&scope=communities"));
    waitFor([&] { return loadedTab(SearchScope::Communities) != nullptr; });
    auto *results = currentPage<SearchResultsPage>();
    ASSERT_TRUE(results);
    EXPECT_EQ(results->tabs()->selectedIndex(), searchScope::indexOf(SearchScope::Communities));
    waitFor([&] { return !visible<CommunitySummaryCard>(results->tab(SearchScope::Communities)).isEmpty(); });
    for (const SearchScope other : { SearchScope::All, SearchScope::Content, SearchScope::Creators })
        EXPECT_EQ(results->tab(other), nullptr) << searchScope::apiValue(other).toStdString();
    EXPECT_EQ(searchesAnswered(), 1);
    screenshot(QStringLiteral("search-results-opened-on-communities"));

    openTab(results, SearchScope::Creators);
    EXPECT_EQ(results->tab(SearchScope::All), nullptr);
    waitFor([&] { return searchesAnswered() == 2; });
}

} // namespace
} // namespace e2e
