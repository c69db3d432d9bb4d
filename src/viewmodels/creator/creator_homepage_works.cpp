/*
 * Builds a paged list of the user's creator posts by adapting the feed repository's typed pages to
 * the type-erased items of PagedStore. The store calls the load function for each page with its
 * cursor, and the function filters the posts and hands on the next cursor.
 */
#include "viewmodels/creator/creator_homepage_works.h"

#include "api/feed/feed_post.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

std::shared_ptr<PagedStore> CreatorHomepageWorks::makeStore(
    std::shared_ptr<FeedRepository> repository, const SessionIdentity &identity, QSet<qint64> excluded)
{
    PagedStore::Options options;
    options.load = [repository, excluded](PageRequest request) -> QCoro::Task<PagedPage> {
        // Captures live in the lambda object and not in the coroutine frame, so both are copied
        // into locals before the first suspension.
        const auto source = repository;
        const QSet<qint64> skipped = excluded;
        auto fetching = source->fetchMyPosts(request.cursor, QStringLiteral("creator"));
        const CursorPage<FeedPost> page = co_await std::move(fetching);
        PagedPage erased;
        for (const FeedPost &post : page.items) {
            if (post.postType == QLatin1String("creator") && !skipped.contains(post.id))
                erased.items.append(PagedItem { QString::number(post.id), QVariant::fromValue(post) });
        }
        // The cursor is passed on even when the filter dropped the whole page, so an empty page
        // doesn't end the list.
        if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
            erased.nextCursor = page.nextCursor;
        co_return erased;
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*store, identity);
    return store;
}

std::shared_ptr<PagedStore> CreatorHomepageWorks::makeStore(ProviderContainer &container, QSet<qint64> excluded)
{
    return makeStore(container.read(feedRepositoryProvider), container.read(sessionIdentityProvider), std::move(excluded));
}
