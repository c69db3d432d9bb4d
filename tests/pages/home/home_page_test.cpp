/*
 * Drives the home page with mouse clicks and key presses and checks what it shows, where it leads
 * and what it requests. The fixture answers the home endpoint by category, builds the page on the
 * shared container and gives it a navigator that records locations without opening anything.
 * Loading runs through the event loop, so tests wait for a visible change or a recorded request
 * before they go on. The first load comes with the page, so a test that needs another answer for
 * it registers that answer before building the page.
 */
#include "pages/home/home_page.h"

#include "components/home/hall_creator_card.h"
#include "components/home/hall_creator_card_delegate.h"
#include "components/home/home_activity_banner.h"
#include "components/home/home_header.h"
#include "components/home/industry_tabs.h"
#include "pages/home/home_refresh_notice.h"
#include "pages/home/home_state_card.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/images/image_loader_provider.h"
#include "utils/route_navigator.h"
#include "viewmodels/companion/companion_home_entry_state.h"
#include "viewmodels/home/home_view_model_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Stands in for real navigation: a push is written down and completes at once with an empty
// result, so code awaiting it carries on without a page having opened. The order of pushed is the
// order of the navigations.
class HomePageNavigator final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushed << location;
        co_return QVariant();
    }
    QStringList pushed;
};

// The view model fixture supplies the server, the container and the clock; this class adds the
// widget side. Pages are locals of the tests and so are destroyed before the fixture members they
// point to.
class HomePageTest : public ::testing::Test, protected HomeViewModelFixture {
protected:
    void SetUp() override
    {
        // A request without a category counts as "recommend". The upper-cased first letter goes
        // into the data, "R" for recommend and "G" for game, so answers for different categories
        // are built from different tags.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), [](const RecordedRequest &request) {
            const QString category = request.queryValue(QStringLiteral("category")).value_or(QStringLiteral("recommend"));
            return FakeResponse::envelope(homeFixtureData(category.left(1).toUpper().toStdString()));
        });
    }

    // The navigator, the theme and the image loader are attached before show(), so the first
    // layout and the first image requests already find them. The wait asks for content in the
    // state and for a visible post list, because the state can change before the widgets follow.
    std::unique_ptr<HomePage> shownPage(int width = 390)
    {
        auto page = std::make_unique<HomePage>(container, std::make_unique<HomePageState>(container), companionEntryState(), &clock);
        page->setNavigatorLookup([this](QWidget *) { return &navigator; });
        NuvoTheme::light().apply(page.get());
        ImageLoaderScope::attach(page.get(), container.read(imageLoaderProvider).get());
        page->resize(width, 844);
        page->show();
        runUntil([&] { return page->pageState()->state().hasContent() && page->postList()->isVisible(); });
        // The cards' heights settle after their first layout.
        testsupport::runUntilSettled();
        return page;
    }

    // The page receives a maker and not a finished state, so it decides when the entry state is
    // created. The lambda holds the fixture's this and must not be called after the fixture is
    // gone.
    HomePage::CompanionEntryStateMaker companionEntryState()
    {
        return [this] { return std::make_unique<CompanionHomeEntryState>(container); };
    }

    // A null point means the centre of the widget. QPoint(0, 0) is null as well, so the top left
    // corner cannot be asked for. The guard is reset after each click so that one navigation does
    // not affect the next click in the same test.
    void click(QWidget *widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        navigator.navigationGuard().reset();
    }

    // Saved for a look when MAROVANE_SHOTS_DIR names a folder.
    static void keepShot(QWidget *page, const QString &name)
    {
        // An unset and an empty variable both mean no picture. The result of save() is ignored, so
        // a folder that cannot be written does not fail the test.
        const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        if (!folder.isEmpty())
            page->grab().save(QDir(folder).filePath(name));
    }

    HomePageNavigator navigator;
};

TEST_F(HomePageTest, TheContentShowsBannersChipsCreatorsAndPostsAndTheirControlsNavigate)
{
    const std::unique_ptr<HomePage> page = shownPage();
    EXPECT_TRUE(page->banner()->isVisible());
    EXPECT_EQ(page->banner()->counterText(), QStringLiteral("1/2"));
    EXPECT_GE(page->banner()->height(), 140);
    EXPECT_EQ(page->tabs()->labels(), (QStringList { QStringLiteral("推荐"), QStringLiteral("游戏"), QStringLiteral("绘画") }));
    EXPECT_EQ(page->creatorList()->model()->rowCount(), 3);
    EXPECT_EQ(page->postList()->model()->rowCount(), 2);
    EXPECT_FALSE(page->errorCard()->isVisible());
    EXPECT_FALSE(page->emptyCard()->isVisible());
    EXPECT_FALSE(page->refreshNotice()->isVisible());
    // The page stands in the top inset's background, which a desktop window without an inset does not show.
    auto *inset = page->findChild<QWidget *>(QStringLiteral("top-safe-area-background"));
    ASSERT_TRUE(inset);
    EXPECT_FALSE(inset->isVisible());
    // The viewer's own creator (99) gets no follow button.
    const auto content = [&](int row) {
        // Reads the model afresh on each call, so the same lambda shows the follow state before
        // and after a click.
        return page->creatorList()->model()->index(row, 0).data(HallCreatorCardDelegate::ContentRole).value<HallCreatorCardContent>();
    };
    EXPECT_TRUE(content(0).showFollowButton);
    EXPECT_FALSE(content(2).showFollowButton);
    // Prints geometry for diagnosis only; no check depends on it.
    if (qEnvironmentVariableIsSet("HOME_PAGE_DEBUG")) {
        for (QWidget *w : { (QWidget *)page->banner(), (QWidget *)page->tabs(), (QWidget *)page->postList(),
                 page->scrollArea()->widget(), page->banner()->parentWidget() })
            qInfo() << w->metaObject()->className() << w->geometry() << w->isVisible() << w->minimumHeight() << w->maximumHeight();
        qInfo() << "scroll" << page->scrollArea()->verticalScrollBar()->value() << page->scrollArea()->verticalScrollBar()->maximum();
    }
    keepShot(page.get(), QStringLiteral("homepage-test-390.png"));

    click(page->header()->searchButton());
    click(page->banner(), QPoint(40, 40));
    // Creator cards are painted by a delegate and have no widgets to click. The target is worked
    // out in steps, from the item's visual rectangle to the card to the avatar, and the click goes
    // to the viewport because visualRect() uses its coordinates.
    const QModelIndex first = page->creatorList()->model()->index(0, 0);
    const QRect card = page->creatorDelegate()->cardRect(page->creatorList()->visualRect(first), first);
    click(page->creatorList()->viewport(), HallCreatorCard::avatarRect(card).center());
    // Three clicks give two locations: the one on the banner adds none, and the avatar in row 0
    // leads to creator 3.
    EXPECT_EQ(navigator.pushed, (QStringList { QStringLiteral("/search"), QStringLiteral("/creators/3") }))
        << "a banner without a target opens nothing";

    // Following from the card shows at once and writes once.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/3"),
        FakeResponse::envelope(Json { { "creator_id", 3 }, { "is_following", true }, { "follower_count", 11 }, { "changed", true } }));
    click(page->creatorList()->viewport(), HallCreatorCard::followButtonRect(card, content(0)).center());
    // Checked before the event loop is run again, so the follow shows ahead of the server's
    // answer.
    EXPECT_TRUE(content(0).isFollowing);
    // The emptiness test comes first because back() on an empty list is undefined.
    runUntil([&] { return !f.server.requests().isEmpty() && f.server.requests().back().method == QStringLiteral("PUT"); });
}

// A follow the server does not take, from a featured creator's card or a new creator's post, says so and leaves
// the creator as it was.
TEST_F(HomePageTest, AFailedFollowSaysItFailedAndRollsBack)
{
    const std::unique_ptr<HomePage> page = shownPage();
    // Only the follow write is made to fail; the home data has already loaded. The 503 arrives
    // after the card has changed, which is what makes a rollback necessary.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/3"),
        FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务暂不可用" } }));
    const auto content = [&] {
        return page->creatorList()->model()->index(0, 0).data(HallCreatorCardDelegate::ContentRole).value<HallCreatorCardContent>();
    };
    const HallCreatorCardContent before = content();
    ASSERT_FALSE(before.isFollowing);
    // The count is kept along with the flag, because a follow changes both and both have to return
    // to their old values.
    const qint64 followers = page->pageState()->state().content()->featuredCreators.at(0).followerCount;
    const QModelIndex first = page->creatorList()->model()->index(0, 0);
    const QRect card = page->creatorDelegate()->cardRect(page->creatorList()->visualRect(first), first);
    click(page->creatorList()->viewport(), HallCreatorCard::followButtonRect(card, before).center());
    EXPECT_TRUE(content().isFollowing) << "shown at once";
    // current() is null until a toast is on screen, so it is tested before the message is read.
    runUntil([] { return NuvoToast::current() && NuvoToast::current()->message() == HomePageState::kFollowFailedText; });
    EXPECT_FALSE(content().isFollowing);
    EXPECT_EQ(page->pageState()->state().content()->featuredCreators.at(0).followerCount, followers);
}

TEST_F(HomePageTest, AChipLoadsItsCategoryAndTheHallLinkFollowsTheSelection)
{
    const std::unique_ptr<HomePage> page = shownPage();
    click(page->tabs()->chips().at(1));
    // The request is counted before its answer has been applied, so the wait also asks for the
    // refresh to be over. Chip 1 is "游戏", whose key is "game".
    runUntil([&] { return homeRequests(QStringLiteral("game")) == 1 && !page->pageState()->state().status.isRefreshing; });
    EXPECT_EQ(page->pageState()->state().selectedCategoryKey, QStringLiteral("game"));
    // Several sections may use this object name; front() takes the first in the object tree, the
    // one whose link carries the category.
    auto *viewAll = page->findChildren<QPushButton *>(QStringLiteral("home-section-action")).front();
    EXPECT_EQ(viewAll->text(), QStringLiteral("查看全部"));
    click(viewAll);
    EXPECT_EQ(navigator.pushed.back(), QStringLiteral("/home/hall-of-fame?category=game"));
}

TEST_F(HomePageTest, AFailedFirstLoadShowsTheErrorCardOverTheSkeletonsAndRetryRepairsIt)
{
    int calls = 0;
    // Replaces the fixture's answer: call 1 fails, later calls succeed. The counter is captured by
    // reference and declared before the page, so it outlives it.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), [&](const RecordedRequest &) {
        if (++calls == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        return FakeResponse::envelope(homeFixtureData("R"));
    });
    // Built by hand because shownPage() waits for content, which a failed first load does not
    // bring.
    HomePage page(container, std::make_unique<HomePageState>(container), companionEntryState(), &clock);
    page.setNavigatorLookup([this](QWidget *) { return &navigator; });
    page.resize(390, 844);
    page.show();
    runUntil([&] { return page.errorCard()->isVisible(); });
    EXPECT_EQ(page.errorCard()->titleLabel()->text(), QStringLiteral("首页暂时开了个小差"));
    // Without data there are no categories from the server, so only the "推荐" chip stands.
    EXPECT_EQ(page.tabs()->labels(), QStringList { QStringLiteral("推荐") });
    EXPECT_FALSE(page.banner()->isVisible());
    click(page.tabs()->chips().front());
    click(page.errorRetryButton());
    runUntil([&] { return page.pageState()->state().hasContent(); });
    EXPECT_FALSE(page.errorCard()->isVisible());
    EXPECT_TRUE(page.banner()->isVisible());
}

// F5 and Ctrl+R are the desktop's pull-to-refresh, a control of the page holding the focus or not.
TEST_F(HomePageTest, F5OrCtrlRRefreshesWhileAControlOfThePageHasTheFocus)
{
    const std::unique_ptr<HomePage> page = shownPage();
    // Each comparison adds 0 or 1, so the sum is the number of home reads so far, whatever their
    // category.
    const auto homeReads = [&] {
        int reads = 0;
        for (const RecordedRequest &request : f.server.requests())
            reads += request.method == QStringLiteral("GET") && request.path == QStringLiteral("/api/v1/home");
        return reads;
    };
    // A widget has the focus only while its window is active, so the window is activated and
    // waited for before setFocus().
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QToolButton *search = page->header()->searchButton();
    search->setFocus();
    ASSERT_TRUE(search->hasFocus());
    const QKeyCombination refreshKeys[] = { QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::ControlModifier, Qt::Key_R),
        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R) };
    for (const QKeyCombination keys : refreshKeys) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        const int before = homeReads();
        QTest::keyClick(search, keys.key(), keys.keyboardModifiers());
        // Waits for a new read and for the end of the refresh, so the next key combination does
        // not fall into one still running.
        runUntil([&] { return homeReads() > before && !page->pageState()->state().status.isRefreshing; });
    }
    const int settled = homeReads();
    // The counter-check: R without Ctrl starts no read. Events are drained so that a refresh
    // queued by the key would get its turn before the count is compared.
    QTest::keyClick(search, Qt::Key_R);
    testsupport::drainEvents();
    EXPECT_EQ(homeReads(), settled);
    EXPECT_TRUE(navigator.pushed.isEmpty());
}

TEST_F(HomePageTest, AWideWindowKeepsTheSameSections)
{
    const std::unique_ptr<HomePage> page = shownPage(1440);
    // At a window width of 1440 this leaves less than 140 pixels for margins, so a banner held to
    // a narrow column would fail.
    EXPECT_GT(page->banner()->width(), 1300) << "the carousel takes the width";
    keepShot(page.get(), QStringLiteral("homepage-test-1440.png"));
}

} // namespace
