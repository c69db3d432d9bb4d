#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

// A member of a group, from the member lists and the member-update answers.
struct ChatGroupMember final {
    qint64 userId = 0;
    QString nickname = QStringLiteral("社群成员");
    QString role = QStringLiteral("member");
    QString status = QStringLiteral("active");
    qint64 version = 0; // sent in If-Match
    QString avatarUrl;
    QString nicknameSortKey;
    QString imUserId; // the member's chat service id
    std::optional<Instant> muteUntil;

    [[nodiscard]] static ChatGroupMember fromJson(const Json &object);

    [[nodiscard]] bool isMutedAt(Instant now) const;
    [[nodiscard]] bool isMuted() const;
    // This member's identity fields with the updated role, status, version and mute: an update answer that lacks
    // a nickname or avatar never blanks them.
    [[nodiscard]] ChatGroupMember mergeState(const ChatGroupMember &updated) const;

    friend bool operator==(const ChatGroupMember &, const ChatGroupMember &) = default;
};

// Members key provider families by value.
[[nodiscard]] size_t qHash(const ChatGroupMember &member, size_t seed = 0);

Q_DECLARE_METATYPE(ChatGroupMember)
