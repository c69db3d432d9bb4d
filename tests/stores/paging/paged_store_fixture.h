/*
 * Shared helpers for the PagedStore and PagedListModel tests: a small Post type, a source whose
 * loads the test settles by number, and a store wired to both. The store calls the loader,
 * ScriptedSource keeps the request with an open completer, and answer or fail settles it and
 * drains the event loop. A test can therefore check the store right after either call. The source
 * must outlive the store, since the loader points back to it.
 */
#pragma once

#include "async/completer.h"
#include "providers/changes/entity_change.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace pagedtest {

struct Post {
    QString id;
    QString author;
    int likes = 0;
};

// hasMore follows from whether a cursor is given. Without an author each post gets its own, such
// as "u-a" for a, so blocking one user does not remove unrelated posts.
inline CursorPage<Post> postPage(const QStringList &ids, std::optional<QString> next, const QString &author = {})
{
    CursorPage<Post> page;
    for (const QString &id : ids)
        page.items.append(Post { id, author.isEmpty() ? QStringLiteral("u-") + id : author, 0 });
    page.hasMore = next.has_value();
    page.nextCursor = std::move(next);
    return page;
}

// Each load waits until the test answers it, so every state in between can be looked at.
class ScriptedSource {
public:
    struct Call {
        PageRequest request;
        Completer<CursorPage<Post>> answer;
    };

    PagedStore::Loader loader()
    {
        return pagedLoader<Post>(
            [this](const PageRequest &request) -> QCoro::Task<CursorPage<Post>> {
                // Calls are kept after they are answered, so an index keeps naming the same
                // request for the whole test and count gives the total made.
                m_calls.append(Call { request, Completer<CursorPage<Post>>() });
                return m_calls.back().answer.future();
            },
            [](const Post &post) { return post.id; });
    }

    void answer(qsizetype call, CursorPage<Post> page)
    {
        m_calls[call].answer.complete(std::move(page));
        testsupport::drainEvents();
    }
    void fail(qsizetype call)
    {
        m_calls[call].answer.fail(std::runtime_error("boom"));
        testsupport::drainEvents();
    }
    [[nodiscard]] qsizetype count() const { return m_calls.size(); }
    [[nodiscard]] const PageRequest &request(qsizetype call) const { return m_calls.at(call).request; }

private:
    QList<Call> m_calls;
};

// Likes set the count; a block of the author removes the posts.
inline PagedChangeOf<Post> postChanges()
{
    return [](const Post &post, const EntityChange &change) {
        if (change.is(EntityChange::kPost, EntityChange::kLiked) && change.id == post.id) {
            Post liked = post;
            // The payload is the new total, not a step: a change carrying 3 sets likes to 3
            // whatever they were before.
            liked.likes = change.payload.toInt();
            return PagedItemEdit<Post>::update(liked);
        }
        if (change.is(EntityChange::kUser, EntityChange::kBlocked) && change.id == post.author)
            return PagedItemEdit<Post>::remove();
        return PagedItemEdit<Post>::keep();
    };
}

inline std::shared_ptr<PagedStore> makeStore(ScriptedSource &source)
{
    PagedStore::Options options;
    options.load = source.loader();
    options.applyChange = pagedChangeApplier<Post>(postChanges());
    return std::make_shared<PagedStore>(std::move(options));
}

inline QStringList shownIds(const PagedStore &store)
{
    QStringList ids;
    // The pointer is used unchecked, so the store must hold Post items.
    for (qsizetype i = 0; i < store.count(); ++i)
        ids.append(pagedItem<Post>(store, i)->id);
    return ids;
}

} // namespace pagedtest
