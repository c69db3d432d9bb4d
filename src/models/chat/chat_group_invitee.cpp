/*
 * Carries invitees from JSON to request bodies under one rule: a friend has no source group, and a
 * managed-group pick has one with an id of at least 1. tryParse applies the rule to incoming JSON
 * and isValid to records built in any other way. The request list is normalised first, so
 * toRequestJson receives valid records there.
 */
#include "models/chat/chat_group_invitee.h"

#include "utils/json_read.h"

#include <QSet>

#include <algorithm>

QString chatGroupInvitationSourceWire(ChatGroupInvitationSourceType type)
{
    return type == ChatGroupInvitationSourceType::managedGroup ? QStringLiteral("managed_group")
                                                               : QStringLiteral("friend");
}

std::optional<ChatGroupInvitationSourceType> chatGroupInvitationSourceFromWire(const Json &value)
{
    // The comparison is case-sensitive, so "Friend" gives none.
    const QString text = JsonRead::lenientText(value);
    if (text == QLatin1String("friend"))
        return ChatGroupInvitationSourceType::friendOf;
    if (text == QLatin1String("managed_group"))
        return ChatGroupInvitationSourceType::managedGroup;
    return std::nullopt;
}

ChatGroupInvitee ChatGroupInvitee::friendOf(qint64 userId)
{
    return ChatGroupInvitee { userId, ChatGroupInvitationSourceType::friendOf, std::nullopt };
}

std::optional<ChatGroupInvitee> ChatGroupInvitee::tryParse(const Json &value)
{
    const Json &object = JsonRead::lenientObject(value);
    const qint64 userId = JsonRead::lenientParsedInt(object, "user_id");
    const std::optional<ChatGroupInvitationSourceType> source
        = chatGroupInvitationSourceFromWire(JsonRead::fieldOrNull(object, "source_type"));
    if (userId < 1 || !source)
        return std::nullopt;
    const qint64 sourceGroup = JsonRead::lenientParsedInt(object, "source_chat_group_id");
    // An id below 1 counts as no source group: a friend with 0 is accepted, a friend with 12 is
    // refused.
    const bool hasSourceGroup = sourceGroup >= 1;
    if (*source == ChatGroupInvitationSourceType::managedGroup && hasSourceGroup)
        return ChatGroupInvitee { userId, *source, sourceGroup };
    if (*source == ChatGroupInvitationSourceType::friendOf && !hasSourceGroup)
        return friendOf(userId);
    return std::nullopt;
}

bool ChatGroupInvitee::isValid() const
{
    if (userId < 1)
        return false;
    if (sourceType == ChatGroupInvitationSourceType::managedGroup)
        return sourceChatGroupId && *sourceChatGroupId >= 1;
    // Stricter than tryParse: a stored 0 is still a value and makes a friend invalid.
    return !sourceChatGroupId;
}

Json ChatGroupInvitee::toRequestJson() const
{
    Json json = Json::object();
    json["user_id"] = userId;
    json["source_type"] = JsonRead::toStd(chatGroupInvitationSourceWire(sourceType));
    if (sourceType == ChatGroupInvitationSourceType::managedGroup)
        json["source_chat_group_id"] = sourceChatGroupId.value_or(0);
    return json;
}

QList<ChatGroupInvitee> normalizeChatGroupInvitees(const QList<ChatGroupInvitee> &invitees, bool sortByUserId)
{
    QList<ChatGroupInvitee> normalized;
    QSet<qint64> seen;
    for (const ChatGroupInvitee &invitee : invitees) {
        // Validity is tested before the id is recorded, so an invalid entry does not hide a later
        // valid one for the same user. Valid entries for 7, 3, 7 give 7, 3, or 3, 7 when sorted.
        if (!invitee.isValid() || seen.contains(invitee.userId))
            continue;
        seen.insert(invitee.userId);
        normalized.append(invitee);
    }
    if (sortByUserId) {
        std::stable_sort(normalized.begin(), normalized.end(),
            [](const ChatGroupInvitee &a, const ChatGroupInvitee &b) { return a.userId < b.userId; });
    }
    return normalized;
}

Json chatGroupInviteesRequestJson(const QList<ChatGroupInvitee> &invitees)
{
    Json list = Json::array();
    // Sorting gives the same array for the same distinct invitees, whatever order they were picked
    // in.
    for (const ChatGroupInvitee &invitee : normalizeChatGroupInvitees(invitees, true))
        list.push_back(invitee.toRequestJson());
    return list;
}
