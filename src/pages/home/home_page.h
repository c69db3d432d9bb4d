/*
 * Lays out a widget that is filled from one HomePageView at a time. render() hands that view in
 * turn to the offline notice, renderEntry, renderOperations, renderFeatured and renderPosts, which
 * switch prebuilt parts on or off and refill them. The parts must therefore exist before the first
 * render, since their pointers start as null and are used there unchecked. Between renders the
 * page keeps the operations it last drew, so that the row buttons are rebuilt when that list
 * changes and not on each view.
 */
#pragma once

#include "viewmodels/home/home_page_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppRouter;
class CompanionHomeEntry;
class CompanionHomeEntryState;
class Clock;
class HallCreatorCardDelegate;
class HomeActivityBanner;
class HomeEmptySection;
class HomeFeaturedCreatorModel;
class HomeHeader;
class HomeImagePlaceholder;
class HomeLoadingCard;
class HomeNewCreatorPostModel;
class HomePostListView;
class HomeRefreshNotice;
class HomeSectionHeader;
class HomeStateCard;
class IndustryTabs;
class MessageTimelineImages;
class PostFeedCardList;
class PrimaryOfflineNotice;
class PostListActions;
class ProviderContainer;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RouteNavigator;
struct FeedPost;

// The home tab of the main shell ("/home"): the pinned header, then in one scrolling column the refresh notice,
// the error or empty card, the banner carousel, the category chips and operation rows, the featured creators
// and the new creators' posts. Everything it shows comes from HomePageState; it only draws and forwards input.
// F5 (or Ctrl+R) is the desktop's pull-to-refresh.
class HomePage final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;
    // Makes the companion entry's holder as the page builds the entry.
    using CompanionEntryStateMaker = std::function<std::unique_ptr<CompanionHomeEntryState>()>;

    // clock: the banner carousel's timers (the system clock when none). Both must outlive the page.
    HomePage(ProviderContainer &container, std::unique_ptr<HomePageState> state, CompanionEntryStateMaker companionEntryState,
        Clock *clock = nullptr, QWidget *parent = nullptr);
    ~HomePage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    // The lookup is moved in and replaces the one held before, so a caller that still needs its
    // function must pass a copy.
    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    [[nodiscard]] RouteNavigator *navigator();

    // The page keeps ownership through m_state, so the returned pointer must not be deleted or
    // used after the page is gone.
    [[nodiscard]] HomePageState *pageState() const { return m_state.get(); }
    [[nodiscard]] HomeHeader *header() const { return m_header; }
    [[nodiscard]] HomeActivityBanner *banner() const { return m_banner; }
    [[nodiscard]] IndustryTabs *tabs() const { return m_tabs; }
    [[nodiscard]] CompanionHomeEntry *companionEntry() const { return m_companionEntry; }
    [[nodiscard]] QListView *creatorList() const;
    [[nodiscard]] HallCreatorCardDelegate *creatorDelegate() const { return m_creatorDelegate; }
    // Defined out of line because HomePostListView is just forward declared here, and converting
    // its pointer to QListView needs the full class.
    [[nodiscard]] QListView *postList() const;
    [[nodiscard]] PostFeedCardList *postCards() const { return m_postCards; }
    [[nodiscard]] HomeStateCard *errorCard() const { return m_errorCard; }
    [[nodiscard]] QPushButton *errorRetryButton() const { return m_errorRetry; }
    [[nodiscard]] HomeStateCard *emptyCard() const { return m_emptyCard; }
    [[nodiscard]] HomeRefreshNotice *refreshNotice() const { return m_notice; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // Returns a copy of the list, but the buttons in it are the live ones. A render with different
    // operations deletes them, so fetch the list again after a render instead of keeping it.
    [[nodiscard]] QList<QPushButton *> operationRows() const { return m_operationRows; }

    // Runs the page's refresh as pull-to-refresh does.
    void pullToRefresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildEntrySection(QVBoxLayout *column);
    void buildFeaturedSection(QVBoxLayout *column);
    void buildPostsSection(QVBoxLayout *column);
    // Needs the widgets of the build functions in place. The four functions below take the same
    // view, so the sections of one pass agree on content and on the locked flag.
    void render(const HomePageView &view);
    void renderEntry(const HomePageView &view);
    void renderOperations(const HomePageView &view);
    void renderFeatured(const HomePageView &view);
    void renderPosts(const HomePageView &view);
    void push(const QString &location);
    void openBanner(const HomeBanner &banner);
    void askStartupPermissions();

    ProviderContainer &m_container;
    Clock &m_clock;
    NavigatorLookup m_navigatorOf;
    // Being a member, the state is destroyed before the QWidget base deletes the remaining child
    // widgets, so a child's destructor must not reach for it.
    std::unique_ptr<HomePageState> m_state;
    CompanionEntryStateMaker m_companionEntryState;
    HomeHeader *m_header = nullptr;
    PrimaryOfflineNotice *m_offlineNotice = nullptr;
    QScrollArea *m_scroll = nullptr;
    HomeRefreshNotice *m_notice = nullptr;
    HomeStateCard *m_errorCard = nullptr;
    QPushButton *m_errorRetry = nullptr;
    HomeStateCard *m_emptyCard = nullptr;
    QProgressBar *m_progress = nullptr;
    HomeImagePlaceholder *m_bannerPlaceholder = nullptr;
    HomeActivityBanner *m_banner = nullptr;
    HomeEmptySection *m_bannerEmpty = nullptr;
    CompanionHomeEntry *m_companionEntry = nullptr;
    IndustryTabs *m_tabs = nullptr;
    QWidget *m_operations = nullptr;
    QList<QPushButton *> m_operationRows;
    // The operations behind m_operationRows, in the same order: row 0 was built from entry 0. Both
    // lists must change together, because renderOperations compares against this one to decide
    // whether the rows are still right.
    QList<HomeBanner> m_shownOperations;
    QWidget *m_featured = nullptr;
    HomeSectionHeader *m_featuredHeader = nullptr;
    QWidget *m_creatorSkeletons = nullptr;
    QListView *m_creatorList = nullptr;
    HomeEmptySection *m_creatorEmpty = nullptr;
    MessageTimelineImages *m_creatorImages = nullptr;
    HomeFeaturedCreatorModel *m_creatorModel = nullptr;
    HallCreatorCardDelegate *m_creatorDelegate = nullptr;
    QWidget *m_posts = nullptr;
    HomeLoadingCard *m_postSkeleton = nullptr;
    HomePostListView *m_postList = nullptr;
    HomeEmptySection *m_postEmpty = nullptr;
    HomeNewCreatorPostModel *m_postModel = nullptr;
    PostListActions *m_postActions = nullptr;
    PostFeedCardList *m_postCards = nullptr;
    bool m_permissionsAsked = false;
};
