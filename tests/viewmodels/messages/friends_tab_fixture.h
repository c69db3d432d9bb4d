#pragma once

#include "api/im/friend_summary.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "support/run_task.h"

#include <memory>
#include <vector>

namespace friendstabtest {

// A friend with the given name; its chat user id is "im-<id>" unless given ("" for none).
inline FriendSummary friendNamed(qint64 id, const QString &nickname, const QString &sortKey = {},
    const QString &imUserId = QStringLiteral("im"))
{
    FriendSummary summary;
    summary.userId = id;
    summary.nickname = nickname;
    summary.nicknameSortKey = sortKey;
    summary.imUserId = imUserId == QLatin1String("im") ? QStringLiteral("im-%1").arg(id) : imUserId;
    return summary;
}

// A container whose friend list holds these friends.
struct FriendsTabFixture {
    std::unique_ptr<ProviderContainer> container;

    explicit FriendsTabFixture(QList<FriendSummary> friends)
    {
        CursorPage<FriendSummary> page;
        page.items = std::move(friends);
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { friendsProvider.overrideWithValue(page) });
    }

    ~FriendsTabFixture()
    {
        container.reset();
        testsupport::drainEvents();
    }
};

// Five friends under each of eight letters, then one under "#".
inline QList<FriendSummary> manyFriends()
{
    QList<FriendSummary> friends;
    qint64 id = 1;
    for (const char letter : { 'A', 'B', 'C', 'K', 'M', 'S', 'W', 'Z' }) {
        for (int i = 0; i < 5; ++i)
            friends << friendNamed(id++, QStringLiteral("%1友%2").arg(QLatin1Char(letter)).arg(i));
    }
    friends << friendNamed(id, QStringLiteral("无名"));
    return friends;
}

} // namespace friendstabtest
