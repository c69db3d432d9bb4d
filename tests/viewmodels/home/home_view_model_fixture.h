/*
 * Supplies tests of the home view model with server data and with a provider container that is
 * ready to use. The repositories are the network ones, pointed at a loopback server, while the
 * clock is fake and preferences are kept in memory. A test sets answers on f.server, obtains a
 * view model through viewModel() or built(), acts on it, and then reads its state, status() and
 * the requests received.
 */
#pragma once

#include "api/client/network_client_fixture.h"
#include "api/feed/feed_repository_providers.h"
#include "api/feed/network_feed_repository.h"
#include "api/home/home_repository_providers.h"
#include "api/home/network_home_repository.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/home/home_content_cache_providers.h"
#include "stores/home/shared_preferences_home_content_cache_store.h"
#include "support/run_task.h"
#include "viewmodels/home/home_view_model_providers.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// The "data" of GET "/home" with three tabs (recommend, game, art); `tag` marks whose content it is. Creator 3 has
// `followers` followers; creator 4 has none and is followed; creator 99 is the viewer's own creator record.
inline Json homeFixtureData(const std::string &tag, qint64 followers = 10)
{
    // The recommend tab is not in this list; in the loaded state it comes first, so game is index
    // 1 and art index 2. Post 5 belongs to creator 3, so a follow shows in both places, and
    // creator id 0 makes post 6 ownerless.
    return Json { { "categories",
                      Json::array({ Json { { "code", "game" }, { "name", "游戏" } },
                          Json { { "code", "art" }, { "name", "绘画" } } }) },
        { "banners",
            Json::array({ Json { { "id", 1 }, { "title", "横幅" + tag } }, Json { { "id", 2 }, { "title", "b2" } } }) },
        { "featured_creators",
            Json::array({ Json { { "id", 3 }, { "display_name", "创作者" + tag }, { "follower_count", followers },
                              { "is_following", false } },
                Json { { "id", 4 }, { "display_name", "零粉" }, { "follower_count", 0 }, { "is_following", true } },
                Json { { "id", 99 }, { "display_name", "我" }, { "follower_count", 1 } } }) },
        { "new_creator_posts",
            Json::array({ Json { { "id", 5 }, { "creator_id", 3 }, { "title", "帖子" + tag } },
                Json { { "id", 6 }, { "creator_id", 0 }, { "title", "无主" } } }) },
        { "comment_presentation", "v2" } };
}

// A container with the home repository and cache over a loopback server, signed in as " 42 " (stored untrimmed).
class HomeViewModelFixture {
public:
    // Signed in now, or, given a snapshot, restored from it at start-up.
    explicit HomeViewModelFixture(std::optional<AuthTokenSnapshot> restored = std::nullopt)
        : container(overrides(restored))
    {
        // Signing in needs the container, so it happens once that is built; a snapshot is handed
        // over earlier, as an override.
        if (!restored)
            signIn(QStringLiteral(" 42 "));
    }

    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, std::nullopt, QStringLiteral("r-") + userId,
                { .persist = false, .userId = userId });
    }

    // The session key is read on each call. After a sign-in under another id this gives another
    // view model, while a pointer held from before keeps the older one alive.
    std::shared_ptr<HomeViewModel> viewModel()
    {
        return container.read(homeViewModelProvider(container.read(homeSessionKeyProvider)).notifier());
    }
    // Creates the current key's view model and waits for its first result.
    std::shared_ptr<HomeViewModel> built()
    {
        std::shared_ptr<HomeViewModel> model = viewModel();
        // An error ends the loading too, so callers that need content must check hasValue().
        runUntil([&] { return !model->state().isLoading(); });
        return model;
    }
    HomeRefreshStatus status() { return container.read(homeRefreshStatusProvider); }
    // With no argument it counts the requests that have no category or an empty one, which is how
    // the recommend tab is asked for.
    int homeRequests(const QString &category = {}) const
    {
        int count = 0;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == QLatin1String("/api/v1/home")
                && request.queryValue(QStringLiteral("category")).value_or(QString()) == category)
                ++count;
        }
        return count;
    }

    // The order of these members matters: client is made from f, cache from preferences and clock,
    // and the container's initialiser calls overrides(), which uses client, clock and cache. The
    // container must stay last.
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<SharedPreferencesHomeContentCacheStore> cache
        = std::make_shared<SharedPreferencesHomeContentCacheStore>(preferences, clock);
    ProviderContainer container;

private:
    std::vector<ProviderOverride> overrides(const std::optional<AuthTokenSnapshot> &restored)
    {
        std::vector<ProviderOverride> list {
            homeRepositoryProvider.overrideWithValue(std::make_shared<NetworkHomeRepository>(client, clock)),
            homeContentCacheStoreProvider.overrideWithValue(cache),
            feedRepositoryProvider.overrideWithValue(std::make_shared<NetworkFeedRepository>(client)),
            homeViewerCreatorIdProvider.overrideWithValue(std::optional<qint64>(99)),
        };
        if (restored)
            list.push_back(initialAuthTokensProvider.overrideWithValue(restored));
        return list;
    }
};

} // namespace testsupport
