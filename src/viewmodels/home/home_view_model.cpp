/*
 * Loads, refreshes and switches the home content of one account and keeps follow changes in it
 * right while loads are running. Three guards sort out late results: a load number that a newer
 * load or disposal replaces, a session check against the live key, and a selection generation for
 * tab switches. A load notes the follow revision before it starts; follow events that arrive later
 * are laid over its result, because the server's answer may predate them. Tab contents are kept in
 * memory, the recommend tab's also in the account's cache. Follows show at once and are taken back
 * when the write fails.
 */
#include "viewmodels/home/home_view_model.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_post.h"
#include "api/home/home_repository.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "platform/logging/named_log.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/home/home_content_cache_store.h"
#include "stores/post/post_interaction_coordinator.h"
#include "viewmodels/home/home_follow_change.h"
#include "viewmodels/home/home_refresh_status_controller.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace {

constexpr QLatin1StringView kHomeRecommendKey("recommend");

// The key of the category a state shows: "recommend" without a state or without tabs.
QString homeSelectedCategoryKey(const std::optional<HomeViewState> &state)
{
    if (!state || state->content.categories.isEmpty())
        return kHomeRecommendKey;
    // A refresh keeps the old index but may bring fewer tabs. With 3 tabs and index 4 the clamp
    // gives 2, the same tab the page shows as selected.
    const int index = std::clamp(state->selectedCategoryIndex, 0, int(state->content.categories.size()) - 1);
    return state->content.categories[index].key;
}

bool isHomeRetryableFailure(const ApiException &failure)
{
    return failure.type() == ApiExceptionType::connection || failure.type() == ApiExceptionType::timeout;
}

} // namespace

// The base is built before the members, so the lambda takes its own copy of currentKey while
// dependencies is still whole; the move into m_deps comes afterwards.
HomeViewModel::HomeViewModel(HomeSessionKey key, Dependencies dependencies)
    : ScreenStateHolder(AsyncValue<HomeViewState> {},
        [currentKey = dependencies.currentKey] { return currentKey ? currentKey().identity() : SessionIdentity {}; })
    , m_key(std::move(key))
    , m_deps(std::move(dependencies))
{
}

HomeViewModel::~HomeViewModel() = default;

void HomeViewModel::dispose()
{
    // Zero is the mark for no load: until a new load begins isSessionCurrent answers false, so
    // refreshes and tab switches still waiting drop their results.
    m_currentLoad = 0;
}

quint64 HomeViewModel::newLoad()
{
    // m_lastLoad is not reset by dispose, so a load from before cannot pass for the current one by
    // having the same number.
    m_currentLoad = ++m_lastLoad;
    return m_currentLoad;
}

bool HomeViewModel::isSessionCurrent() const
{
    if (m_currentLoad == 0)
        return false;
    if (m_deps.terminationBarrierRaised && m_deps.terminationBarrierRaised())
        return false;
    // A missing currentKey counts as not current. Callers rely on that: after a true answer they
    // call m_deps.currentKey() without checking it.
    return m_deps.currentKey && m_deps.currentKey() == m_key;
}

std::optional<QString> HomeViewModel::cacheAccount() const
{
    if (!isSessionCurrent() || !m_deps.authenticated || !m_deps.authenticated())
        return std::nullopt;
    const QString account = Text::trim(m_key.userId.value_or(QString()));
    if (account.isEmpty())
        return std::nullopt;
    return account;
}

void HomeViewModel::writeCache(const HomeContent &content)
{
    const std::optional<QString> account = cacheAccount();
    const std::shared_ptr<HomeContentCacheStore> cache = m_deps.cache ? m_deps.cache() : nullptr;
    if (!account || !cache)
        return;
    // Cache failures never surface.
    fireAndForget(cache->write(*account, content), [](std::exception_ptr) {});
}

qint64 HomeViewModel::followRevision() const
{
    const std::shared_ptr<CreatorFollowCoordinator> coordinator
        = m_deps.followCoordinator ? m_deps.followCoordinator() : nullptr;
    // Taken before a load begins, this is the line between follow events the loaded content is
    // taken to include and those laid over it afterwards.
    return coordinator ? coordinator->state().revision : 0;
}

HomeRefreshStatusController *HomeViewModel::status() const
{
    return m_deps.refreshStatus ? m_deps.refreshStatus().get() : nullptr;
}

QCoro::Task<HomeContent> HomeViewModel::loadCategory(QString key)
{
    // Nothing of this object is touched after the wait: a shared category load may outlive it.
    const std::shared_ptr<HomeRepository> repository = m_deps.repository;
    const std::shared_ptr<PostInteractionCoordinator> interactions
        = m_deps.interactions ? m_deps.interactions() : nullptr;
    std::function<QCoro::Task<HomeContent>()> fetch = [repository, key] { return repository->fetchHome(key); };
    if (!interactions) {
        QCoro::Task<HomeContent> fetching = fetch();
        co_return co_await std::move(fetching);
    }
    std::function<QList<FeedPost>(const HomeContent &)> postsOf = [](const HomeContent &content) {
        QList<FeedPost> posts;
        posts.reserve(content.newCreatorPosts.size());
        for (const HomePost &post : content.newCreatorPosts)
            posts.append(post.interactionPost());
        return posts;
    };
    QCoro::Task<HomeContent> loading = interactions->load<HomeContent>(std::move(fetch), std::move(postsOf));
    co_return co_await std::move(loading);
}

QCoro::Task<HomeContent> HomeViewModel::loadRecommendWithRetry()
{
    const QPointer<HomeViewModel> self(this);
    // A handler cannot contain co_await, so the catch block notes the retry and the second load
    // runs after it. A second failure goes to the caller.
    bool retry = false;
    try {
        QCoro::Task<HomeContent> first = loadCategory(kHomeRecommendKey);
        co_return co_await std::move(first);
    } catch (const ApiException &failure) {
        if (!isHomeRetryableFailure(failure))
            throw;
        retry = true;
    }
    // The retry is a member call: nothing to do once the view model is gone.
    if (!self || !retry)
        throw ApiException(ApiExceptionType::cancelled, QStringLiteral("登录会话已结束"));
    QCoro::Task<HomeContent> second = loadCategory(kHomeRecommendKey);
    co_return co_await std::move(second);
}

HomeContent HomeViewModel::withOverridesSince(HomeContent content, qint64 revision) const
{
    // The latest event per creator is enough. For a load begun at revision 7, an event of revision
    // 8 is applied, while one of revision 7 is skipped as already in the content.
    for (const qint64 creatorId : m_followEventOrder) {
        const CreatorFollowEvent &event = m_followEvents[creatorId];
        if (event.revision > revision)
            content = HomeFollowChange::of(event, &content).appliedTo(std::move(content));
    }
    return content;
}

void HomeViewModel::setValue(HomeViewState value)
{
    setState(AsyncValue<HomeViewState>::data(std::move(value)));
}

QCoro::Task<void> HomeViewModel::build()
{
    const QPointer<HomeViewModel> self(this);
    m_followEvents.clear();
    m_followEventOrder.clear();
    m_categoryContent.clear();
    m_categoryLoads.clear();
    // A tab switch still waiting from an earlier build then finds another generation and leaves
    // the screen alone.
    ++m_selectionGeneration;
    const quint64 buildLoad = newLoad();
    const qint64 revision = followRevision();
    QElapsedTimer stopwatch;
    stopwatch.start();
    const auto logDuration = [&stopwatch] {
        NamedLog::startup().line(QStringLiteral("home_initial_state elapsed_ms=%1").arg(stopwatch.elapsed()));
    };
    // Despite the name this takes any content and shows it with the first tab and the first banner
    // selected.
    const auto emptyState = [](HomeContent content) {
        return AsyncValue<HomeViewState>::data(HomeViewState { std::move(content), 0, 0 });
    };

    std::optional<HomeContent> cached;
    const std::optional<QString> account = cacheAccount();
    const std::shared_ptr<HomeContentCacheStore> cache = account && m_deps.cache ? m_deps.cache() : nullptr;
    if (cache) {
        try {
            QCoro::Task<std::optional<HomeContent>> reading = cache->read(*account);
            cached = co_await std::move(reading);
        } catch (...) {
            cached.reset(); // a failed read counts as no content
        }
        if (!self) {
            logDuration();
            co_return;
        }
    }
    // A refresh that took a newer load number during the cache read owns the state now. Zero is
    // excluded because it means disposal, which is settled below.
    if (m_currentLoad != buildLoad && m_currentLoad != 0 && m_refreshStarted && isSessionCurrent()) {
        logDuration(); // the refresh started meanwhile decides the state
        co_return;
    }
    if (m_currentLoad == 0 || !isSessionCurrent()) {
        // The session is no longer current or the view model was disposed. The state is still
        // settled, with cached or blank content, so that it does not stay loading; nothing is
        // fetched.
        setState(emptyState(cached.value_or(HomeContent {})));
        logDuration();
        co_return;
    }
    if (cached) {
        // Cached content ends the build without a fetch; follow events that came in during the
        // read are laid over it first.
        setState(emptyState(withOverridesSince(std::move(*cached), revision)));
        logDuration();
        co_return;
    }

    std::optional<HomeContent> loaded;
    std::exception_ptr failure;
    try {
        QCoro::Task<HomeContent> loading = loadRecommendWithRetry();
        loaded = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        logDuration();
        co_return;
    }
    const bool current = isSessionCurrent();
    if (current && m_currentLoad != buildLoad && m_refreshStarted) {
        logDuration();
        co_return;
    }
    if (!loaded) {
        if (current) {
            if (HomeRefreshStatusController *refreshing = status(); refreshing && refreshing->state().isRefreshing)
                refreshing->finish();
        }
        setState(AsyncValue<HomeViewState>::error(failure));
        logDuration();
        co_return;
    }
    if (!current) {
        setState(emptyState(std::move(*loaded)));
        logDuration();
        co_return;
    }
    // The remembered tab of the offline page cache is not read: that cache is built disabled and never has one.
    HomeContent content = withOverridesSince(std::move(*loaded), revision);
    // Written after the follow events were laid over it, so the next start from the cache does not
    // bring back an older relation.
    writeCache(content);
    if (HomeRefreshStatusController *refreshing = status(); refreshing && refreshing->state().isRefreshing)
        refreshing->succeed();
    setState(emptyState(std::move(content)));
    logDuration();
}

QCoro::Task<void> HomeViewModel::refresh(bool background)
{
    const QPointer<HomeViewModel> self(this);
    if (!isSessionCurrent())
        co_return;
    // The indicator also runs during a tab load, so a refresh is dropped then too. A quiet refresh
    // does not set it and can be overtaken by a foreground one.
    if (HomeRefreshStatusController *refreshing = status(); refreshing && refreshing->state().isRefreshing)
        co_return;
    const HomeSessionKey sessionKey = m_deps.currentKey();
    const std::optional<HomeViewState> remembered = state().maybeValue();
    if (!background) {
        if (HomeRefreshStatusController *refreshing = status())
            refreshing->start();
    }
    // From here earlier loads are outdated, and a build still waiting sees m_refreshStarted and
    // leaves the state to this refresh.
    const quint64 load = newLoad();
    m_refreshStarted = true;
    const QString categoryKey = homeSelectedCategoryKey(remembered);
    const qint64 revision = followRevision();

    std::optional<HomeContent> loaded;
    std::exception_ptr failure;
    try {
        QCoro::Task<HomeContent> loading = loadCategory(categoryKey);
        loaded = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A tab switch takes a number as well: if this refresh holds 5 and a switch takes 6, the
    // result for the old tab is dropped and the indicator is left to the switch.
    if (!self || load != m_currentLoad || !isSessionCurrent() || m_deps.currentKey() != sessionKey)
        co_return;
    if (loaded) {
        HomeContent content = withOverridesSince(std::move(*loaded), revision);
        m_categoryContent.insert(categoryKey, content);
        // build shows the cached content with the first tab selected, so content of other tabs
        // must not get into the cache.
        if (categoryKey == kHomeRecommendKey)
            writeCache(content);
        setValue(HomeViewState { std::move(content), remembered ? remembered->selectedCategoryIndex : 0,
            remembered ? remembered->selectedBannerIndex : 0 });
        if (HomeRefreshStatusController *refreshing = status())
            refreshing->succeed();
        co_return;
    }
    // With nothing to fall back on, the failure itself becomes the state and the error card speaks
    // for it; hence finish, which adds no notice.
    if (!remembered) {
        setState(AsyncValue<HomeViewState>::error(failure));
        if (HomeRefreshStatusController *refreshing = status())
            refreshing->finish();
        co_return;
    }
    // What is shown now is the remembered value plus what happened meanwhile (a follow, another banner): putting
    // the remembered value back would undo those.
    if (!state().hasValue())
        setValue(*remembered);
    if (!background) {
        if (HomeRefreshStatusController *refreshing = status())
            refreshing->fail(QStringLiteral("刷新失败，当前展示上次内容"));
    }
}

QCoro::Task<void> HomeViewModel::selectCategory(int index)
{
    const QPointer<HomeViewModel> self(this);
    const std::optional<HomeViewState> shown = state().maybeValue();
    if (!shown || index == shown->selectedCategoryIndex || index < 0 || index >= shown->content.categories.size()
        || !isSessionCurrent())
        co_return;
    const QString categoryKey = shown->content.categories[index].key;
    const HomeSessionKey sessionKey = m_deps.currentKey();
    HomeRefreshStatusController *refreshing = status();
    // Content shown after a failed switch belongs to another tab than the selected one: never file it.
    if (!refreshing || (!refreshing->state().isRefreshing && !refreshing->state().errorMessage))
        m_categoryContent.insert(homeSelectedCategoryKey(shown), shown->content);
    // The generation tells this switch from later ones; the new load number makes a refresh still
    // running for the old tab drop its result.
    const quint64 generation = ++m_selectionGeneration;
    (void)newLoad();

    const auto remembered = m_categoryContent.constFind(categoryKey);
    const bool known = remembered != m_categoryContent.constEnd();
    // A tab not loaded yet keeps showing the old rows under the new index until its content
    // arrives. Banners are carried over in both cases, so the carousel does not change with the
    // tab.
    HomeContent immediate = known ? *remembered : shown->content;
    immediate.banners = shown->content.banners;
    setValue(HomeViewState { std::move(immediate), index, shown->selectedBannerIndex });
    if (known) {
        if (refreshing)
            refreshing->succeed();
        co_return;
    }
    if (refreshing)
        refreshing->start(true);
    const qint64 revision = followRevision();
    // Tapping B, then C, then B again while B still loads joins the running load instead of
    // starting a second one.
    std::shared_ptr<SharedTask<HomeContent>> running = m_categoryLoads.value(categoryKey);
    if (!running) {
        running = std::make_shared<SharedTask<HomeContent>>(loadCategory(categoryKey));
        m_categoryLoads.insert(categoryKey, running);
    }
    std::optional<HomeContent> loaded;
    try {
        QCoro::Task<HomeContent> waiting = running->wait();
        loaded = co_await std::move(waiting);
    } catch (...) {
        loaded.reset();
    }
    if (!self || !isSessionCurrent() || m_deps.currentKey() != sessionKey)
        co_return;
    // Another waiter may have removed the entry, or a rebuild replaced it, so it is removed only
    // while it is still this load.
    if (m_categoryLoads.value(categoryKey) == running)
        m_categoryLoads.remove(categoryKey);
    if (loaded) {
        HomeContent content = withOverridesSince(std::move(*loaded), revision);
        // Filed even when the user has moved on, so that returning to the tab needs no load; the
        // screen is left to the latest switch.
        m_categoryContent.insert(categoryKey, content);
        if (generation != m_selectionGeneration)
            co_return;
        const std::optional<HomeViewState> now = state().maybeValue();
        if (now)
            content.banners = now->content.banners;
        setValue(HomeViewState { std::move(content), index, now ? now->selectedBannerIndex : 0 });
        if (HomeRefreshStatusController *settled = status())
            settled->succeed();
        co_return;
    }
    // fail keeps the retaining flag, so the old rows stay locked; a successful pull loads the
    // selected tab and releases them.
    if (generation == m_selectionGeneration) {
        if (HomeRefreshStatusController *settled = status())
            settled->fail(QStringLiteral("分类加载失败，暂时保留上次内容，请下拉刷新重试"));
    }
}

void HomeViewModel::selectBanner(int index)
{
    const std::optional<HomeViewState> &shown = state().maybeValue();
    if (!shown || shown->selectedBannerIndex == index)
        return;
    HomeViewState next = *shown;
    // Stored unchecked; the page clamps it when it opens a banner.
    next.selectedBannerIndex = index;
    setValue(std::move(next));
}

QCoro::Task<bool> HomeViewModel::toggleCreatorFollow(qint64 creatorId)
{
    const std::optional<HomeViewState> &shown = state().maybeValue();
    if (!shown)
        co_return true;
    for (const HomeCreator &creator : shown->content.featuredCreators) {
        if (creator.id == creatorId) {
            QCoro::Task<bool> writing = setCreatorFollow(creatorId, !creator.isFollowing);
            co_return co_await std::move(writing);
        }
    }
    // True means no failed write, not that something was written: a creator no longer shown is
    // passed over without a message.
    co_return true;
}

QCoro::Task<bool> HomeViewModel::togglePostFollow(qint64 postId)
{
    const std::optional<HomeViewState> &shown = state().maybeValue();
    if (!shown)
        co_return true;
    for (const HomePost &post : shown->content.newCreatorPosts) {
        if (post.id == postId && post.creatorId > 0) {
            QCoro::Task<bool> writing = setCreatorFollow(post.creatorId, !post.isFollowing);
            co_return co_await std::move(writing);
        }
    }
    co_return true;
}

void HomeViewModel::applyCreatorFollow(qint64 creatorId, bool following, std::optional<qint64> count)
{
    if (!isSessionCurrent())
        return;
    const HomeFollowChange change { creatorId, following, count };
    // Filed tabs change too, otherwise switching back would show the old relation.
    for (auto it = m_categoryContent.begin(); it != m_categoryContent.end(); ++it)
        *it = change.appliedTo(std::move(*it));
    const std::optional<HomeViewState> &shown = state().maybeValue();
    if (!shown)
        return;
    HomeViewState next = *shown;
    next.content = change.appliedTo(std::move(next.content));
    setValue(std::move(next));
}

void HomeViewModel::creatorFollowChanged(const CreatorFollowEvent &event)
{
    if (!m_key.matches(event.session))
        return;
    // A creator keeps the place of its first event while the event itself is replaced by the
    // newest. Events are kept even before content exists, as a running load needs them when it
    // ends.
    if (!m_followEvents.contains(event.creatorId))
        m_followEventOrder.append(event.creatorId);
    m_followEvents.insert(event.creatorId, event);
    const std::optional<HomeViewState> &shown = state().maybeValue();
    const HomeFollowChange change = HomeFollowChange::of(event, shown ? &shown->content : nullptr);
    applyCreatorFollow(change.creatorId, change.following, change.followerCount);
}

QCoro::Task<bool> HomeViewModel::setCreatorFollow(qint64 creatorId, bool following)
{
    if (!isSessionCurrent())
        co_return true;
    const std::optional<qint64> viewer = m_deps.viewerCreatorId ? m_deps.viewerCreatorId() : std::nullopt;
    if (viewer && *viewer == creatorId)
        co_return true;
    // Shared with the action, which may end after this coroutine was dropped.
    const auto failed = std::make_shared<bool>(false);
    // The key is per creator, as in follow:42, so a card and a post of the same creator share it.
    auto running = runKeyedAction(QStringLiteral("follow:%1").arg(creatorId),
        [this, creatorId, following, failed](ScreenAction &action) -> QCoro::Task<void> {
            // Copied, because applying the change replaces the state these entries come from.
            const std::optional<HomeViewState> shown = state().maybeValue();
            std::optional<HomeCreator> card;
            std::optional<HomePost> post;
            if (shown) {
                for (const HomeCreator &creator : shown->content.featuredCreators) {
                    if (creator.id == creatorId) {
                        card = creator;
                        break;
                    }
                }
                for (const HomePost &candidate : shown->content.newCreatorPosts) {
                    if (candidate.creatorId == creatorId) {
                        post = candidate;
                        break;
                    }
                }
            }
            // The relation to return to on failure: the card's, else the post's, else the opposite
            // of what was asked.
            const bool previousRelation = card ? card->isFollowing : post ? post->isFollowing : !following;
            const std::optional<qint64> previousCount
                = card ? std::optional<qint64>(card->followerCount) : std::nullopt;
            const std::optional<qint64> optimistic = previousCount
                ? std::optional<qint64>(HomeFollowChange::moved(*previousCount, following))
                : std::nullopt;
            // Taken before the wait, so the published event names the account that made the
            // change.
            const HomeSessionKey sessionKey = m_deps.currentKey();
            applyCreatorFollow(creatorId, following, optimistic);

            // A failed write is rolled back below; the caller says it failed.
            const std::optional<HomeFollowState> answer
                = co_await action.attempt(m_deps.repository->setCreatorFollow(creatorId, following));
            if (!answer) {
                applyCreatorFollow(creatorId, previousRelation, previousCount);
                *failed = true;
                co_return;
            }
            // If the server says nothing changed, the optimistic count does not hold: a card that
            // had 10 goes back to 10. Without a card there is no earlier count to work from.
            const std::optional<qint64> shownCount = answer->changed ? optimistic : previousCount;
            applyCreatorFollow(answer->creatorId, answer->isFollowing, shownCount);
            // The event carries a plain number, so without a shown count the server's own is
            // published.
            const qint64 publishedCount = shownCount.value_or(answer->followerCount);
            if (const std::shared_ptr<CreatorFollowCoordinator> coordinator
                = m_deps.followCoordinator ? m_deps.followCoordinator() : nullptr)
                coordinator->publish(answer->creatorId, sessionKey.identity(), publishedCount, answer->isFollowing);
        });
    (void)co_await std::move(running);
    co_return !*failed;
}
