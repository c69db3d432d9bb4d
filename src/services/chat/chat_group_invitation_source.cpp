/*
 * Gathers the groups a user may invite from by walking cursor pages, starting with the page the
 * bootstrap already holds and fetching further ones from the repository. Each item is filtered
 * again here, so a row that is inactive or not managed is dropped even if the server sends it.
 */
#include "services/chat/chat_group_invitation_source.h"

#include "api/chat/chat_group_repository.h"
#include "models/chat/chat_group_creation_bootstrap.h"
#include "models/chat/chat_group_summary.h"
#include "utils/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

bool isManagedActiveChatGroup(const ChatGroupSummary &summary)
{
    return summary.status == QLatin1String("active") && summary.myStatus == QLatin1String("active")
        && (summary.myRole == QLatin1String("owner") || summary.myRole == QLatin1String("admin"));
}

QCoro::Task<QList<ChatGroupSummary>> collectManagedChatGroups(
    std::shared_ptr<ChatGroupRepository> repository, ChatGroupCreationBootstrap bootstrap)
{
    QList<ChatGroupSummary> groups;
    // Maps a group id to its index in groups; the indexes hold because the list only grows until
    // the final sort.
    QHash<qint64, qsizetype> at;
    QSet<QString> seen;
    CursorPage<ChatGroupSummary> page = bootstrap.managedGroups;
    for (;;) {
        for (const ChatGroupSummary &item : page.items) {
            if (item.id <= 0 || !isManagedActiveChatGroup(item))
                continue;
            if (const auto found = at.find(item.id); found != at.end()) {
                // A repeated group takes the newer data but keeps its place.
                groups[*found] = item;
            } else {
                at.insert(item.id, groups.size());
                groups.append(item);
            }
        }
        const QString cursor = Text::trim(page.nextCursor.value_or(QString()));
        // With next cursors a, b, a the walk fetches two pages after the bootstrap and stops at
        // the second a.
        if (!page.hasMore || cursor.isEmpty() || seen.contains(cursor))
            break;
        seen.insert(cursor);
        ChatGroupMineQuery query;
        query.cursor = cursor;
        query.managedOnly = true;
        page = co_await repository->fetchMine(QStringLiteral("active"), query);
    }
    std::stable_sort(groups.begin(), groups.end(),
        [](const ChatGroupSummary &a, const ChatGroupSummary &b) { return a.id > b.id; });
    co_return groups;
}
