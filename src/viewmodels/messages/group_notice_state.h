#pragma once

#include "api/chat/group_notice_records.h"
#include "platform/session/session_identity.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct SessionState;

// The identity the notice controller loads for: the session identity every screen holder checks, plus whether
// the session holds its tokens (an identity alone cannot tell a session whose tokens were dropped). A new
// sign-in, account or sign-out is another key.
struct GroupNoticeSessionKey final {
    SessionIdentity identity;
    bool authenticated = false;

    [[nodiscard]] static GroupNoticeSessionKey of(const SessionState &state);

    // An authenticated session with a user id that is not blank.
    [[nodiscard]] bool canLoad() const;

    friend bool operator==(const GroupNoticeSessionKey &, const GroupNoticeSessionKey &) = default;
};

// One notice section: what is loaded, where the next page starts and how its last load went. The epoch changes
// whenever the contents are replaced or changed locally, so a next page asked for before never lands after that.
template<typename T> struct GroupNoticeSectionState final {
    QList<T> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    qint64 totalCount = 0;
    bool loadingMore = false;
    std::optional<QString> errorMessage;
    bool loadMoreFailed = false;
    qint64 epoch = 0;
    QSet<QString> consumedCursors;

    friend bool operator==(const GroupNoticeSectionState &, const GroupNoticeSectionState &) = default;
};

using GroupApplicationSectionState = GroupNoticeSectionState<ManagedGroupApplicationNotice>;
using GroupRemovalSectionState = GroupNoticeSectionState<ManagedGroupRemovalNotice>;

// The three sections of the managed groups' notices for one session key.
struct GroupNoticeState final {
    GroupNoticeSessionKey sessionKey;
    GroupApplicationSectionState pending;
    GroupApplicationSectionState processed;
    GroupRemovalSectionState removed;
    // The processing key (group id, ":" and application id) of every decision that runs.
    QSet<QString> processingApplicationKeys;
    // A refresh of all sections runs.
    bool refreshing = false;

    [[nodiscard]] static GroupNoticeState empty(GroupNoticeSessionKey key);

    friend bool operator==(const GroupNoticeState &, const GroupNoticeState &) = default;
};
