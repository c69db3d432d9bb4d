#pragma once

#include "models/chat/group_message_role.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// How a group names one of its members in its messages.
struct GroupMessageUserProfile final {
    QString imUserId;
    QString displayName;
    QString avatarUrl;
    std::optional<GroupMessageRole> role;
    qint64 profileVersion = 0;
    qint64 membershipVersion = 0;

    [[nodiscard]] static GroupMessageUserProfile fromJson(const Json &object);

    friend bool operator==(const GroupMessageUserProfile &, const GroupMessageUserProfile &) = default;
};

// The profiles the service resolved for a set of chat user ids; the ids it could not resolve are not kept.
struct GroupMessageProfilesResolution final {
    QList<GroupMessageUserProfile> profiles;

    // The "profiles" objects with a non-empty chat user id, in order.
    [[nodiscard]] static GroupMessageProfilesResolution fromJson(const Json &object);

    // By chat user id; a later profile of the same id replaces the earlier one.
    [[nodiscard]] QHash<QString, GroupMessageUserProfile> profilesByImUserId() const;
};
