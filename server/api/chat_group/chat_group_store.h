#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

class Database;
class MediaStore;

// A chat group as the platform keeps it; the chat service holds the same group for messaging.
struct ChatGroupRecord final {
    qint64 id = 0;
    QString name;
    QString description;
    QString pinnedNotice;
    QString avatarPath;
    qint64 ownerId = 0;
    // "active" or "dissolved".
    QString status;
    // "open" (anyone joins) or "approval" (an application waits for an owner or administrator).
    QString joinPolicy;
    qint64 memberLimit = 200;
    QString groupCode;
    bool searchByCodeEnabled = true;
    bool readReceiptsEnabled = true;
    qint64 version = 1;
    qint64 createdAt = 0;
};

// One member of a group: "owner", "admin" or "member"; status "active", "left" or "removed".
struct ChatGroupMemberRecord final {
    qint64 groupId = 0;
    qint64 userId = 0;
    QString role;
    QString status;
    qint64 version = 1;
    std::optional<qint64> muteUntil;
    qint64 joinedAt = 0;
};

// The platform's chat groups: groups, members, join applications and the members' per-group preferences.
class ChatGroupStore final {
public:
    explicit ChatGroupStore(Database &db);

    void createSchema();
    // The groups of the sample chat world (its "groups"), with the members the chat service seeds too.
    void seed(MediaStore &media, const Json &chatWorld, qint64 nowMs);

    [[nodiscard]] std::optional<ChatGroupRecord> group(qint64 id) const;
    void saveGroup(const ChatGroupRecord &group);
    [[nodiscard]] std::optional<ChatGroupMemberRecord> member(qint64 groupId, qint64 userId) const;
    void saveMember(const ChatGroupMemberRecord &member);
    [[nodiscard]] qint64 activeMemberCount(qint64 groupId) const;
    [[nodiscard]] bool isActiveMember(qint64 groupId, qint64 userId) const;
    // Owner or administrator, still active.
    [[nodiscard]] bool manages(qint64 groupId, qint64 userId) const;

private:
    Database &m_db;
};
