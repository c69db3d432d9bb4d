#pragma once

#include <QSet>

#include <memory>

class FeedRepository;
class PagedStore;
class ProviderContainer;
struct SessionIdentity;

// The signed-in creator's own published creator posts, paged from "/me/posts" with the post type "creator":
// posts of another type and posts in excluded are left out, and a post that comes again on a later page is
// listed once. A page that says it has more but names no cursor ends the list.
namespace CreatorHomepageWorks {

[[nodiscard]] std::shared_ptr<PagedStore> makeStore(
    std::shared_ptr<FeedRepository> repository, const SessionIdentity &identity, QSet<qint64> excluded = {});
// The same list for the signed-in session of container (its feed repository and identity now).
[[nodiscard]] std::shared_ptr<PagedStore> makeStore(ProviderContainer &container, QSet<qint64> excluded = {});

} // namespace CreatorHomepageWorks
