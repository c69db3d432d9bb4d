/*
 * Keeps a group creation resumable by converting its draft to and from JSON and by deriving
 * changed copies of it. The request body is built in one function, which payloadSignature also
 * uses, so a stored signature can be compared with what the draft would send now. Invitees are
 * normalised on decoding and on each copy. Reading tolerates damaged fields by falling back to
 * defaults, and every copy takes a new update time, which restarts its expiry.
 */
#include "models/chat/chat_group_creation_draft.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <QSet>

QString chatGroupJoinPolicyWire(ChatGroupJoinPolicy policy)
{
    return policy == ChatGroupJoinPolicy::open ? QStringLiteral("open") : QStringLiteral("approval");
}

ChatGroupJoinPolicy chatGroupJoinPolicyFromWire(const Json &value)
{
    return JsonRead::lenientText(value) == QLatin1String("open") ? ChatGroupJoinPolicy::open
                                                                 : ChatGroupJoinPolicy::approval;
}

// Name, description and join policy are not part of this body, so changing them does not alter
// payloadSignature.
Json chatGroupCreationBody(const std::optional<QString> &avatarAssetId, const QList<ChatGroupInvitee> &invitees)
{
    Json body = Json::object();
    const QString asset = avatarAssetId ? Text::trim(*avatarAssetId) : QString();
    // A blank asset id is left out, which gives a blank avatar and no avatar the same body and
    // signature.
    if (!asset.isEmpty())
        body["avatar_asset_id"] = JsonRead::toStd(asset);
    body["initial_invitees"] = chatGroupInviteesRequestJson(invitees);
    return body;
}

ChatGroupCreationDraft ChatGroupCreationDraft::empty(qint64 ownerUserId, Instant now)
{
    ChatGroupCreationDraft draft;
    draft.ownerUserId = ownerUserId;
    draft.updatedAt = now;
    return draft;
}

ChatGroupCreationDraft ChatGroupCreationDraft::fromJson(const Json &value)
{
    const Json &object = JsonRead::lenientObject(value);
    ChatGroupCreationDraft draft;
    draft.ownerUserId = JsonRead::lenientParsedInt(object, "owner_user_id");
    QList<ChatGroupInvitee> friends;
    // These bare ids serve only when "selected_invitees" is absent or not an array. Non-positive
    // and repeated ids are skipped: 5, 0, 5, 7 gives friends 5 and 7.
    if (const Json *ids = JsonRead::find(object, "selected_user_ids"); ids && ids->is_array()) {
        QSet<qint64> seen;
        for (const Json &element : *ids) {
            const qint64 id = JsonRead::lenientParsedInt(element);
            if (id > 0 && !seen.contains(id)) {
                seen.insert(id);
                friends.append(ChatGroupInvitee::friendOf(id));
            }
        }
    }
    // An array here wins even when it is empty, so an emptied selection is not refilled from the
    // bare ids.
    if (const Json *invitees = JsonRead::find(object, "selected_invitees"); invitees && invitees->is_array()) {
        QList<ChatGroupInvitee> parsed;
        for (const Json &element : *invitees) {
            // An unreadable entry is dropped without losing the others.
            if (std::optional<ChatGroupInvitee> invitee = ChatGroupInvitee::tryParse(element))
                parsed.append(*invitee);
        }
        draft.selectedInvitees = normalizeChatGroupInvitees(parsed);
    } else {
        draft.selectedInvitees = normalizeChatGroupInvitees(friends);
    }
    draft.name = JsonRead::lenientText(object, "name");
    draft.description = JsonRead::lenientText(object, "description");
    // A missing policy reads as approval, although a draft made by empty() starts as open.
    draft.joinPolicy = chatGroupJoinPolicyFromWire(JsonRead::fieldOrNull(object, "join_policy"));
    draft.avatarAssetId = JsonRead::nonEmptyTrimmedText(object, "avatar_asset_id");
    draft.avatarUrl = JsonRead::nonEmptyTrimmedText(object, "avatar_url");
    draft.idempotencyKey = JsonRead::nonEmptyTrimmedText(object, "idempotency_key");
    draft.idempotencyPayloadSignature = JsonRead::nonEmptyTrimmedText(object, "idempotency_payload_signature");
    draft.updatedAt = JsonRead::lenientInstant(object, "updated_at").value_or(Instant::fromMicros(0));
    const qint64 created = JsonRead::lenientParsedInt(object, "created_group_id");
    // The SDK flag is read only together with a valid group id, since it describes that group's
    // creation.
    if (created >= 1) {
        draft.createdGroupId = created;
        const Json *invoked = JsonRead::find(object, "client_create_sdk_invoked");
        // A missing or non-boolean flag counts as true: assuming the creation may have run avoids
        // treating an uncertain attempt as one that never started.
        draft.clientCreateSdkInvoked = invoked && invoked->is_boolean() ? invoked->get<bool>() : true;
    }
    return draft;
}

Json ChatGroupCreationDraft::toJson() const
{
    Json json = Json::object();
    json["owner_user_id"] = ownerUserId;
    Json ids = Json::array();
    // Derived from the invitees, so the two stored lists name the same users.
    for (const qint64 id : selectedUserIds())
        ids.push_back(id);
    json["selected_user_ids"] = std::move(ids);
    Json invitees = Json::array();
    // fromJson reads these back through ChatGroupInvitee::tryParse, so the request form and the
    // parser must stay compatible.
    for (const ChatGroupInvitee &invitee : selectedInvitees)
        invitees.push_back(invitee.toRequestJson());
    json["selected_invitees"] = std::move(invitees);
    json["name"] = JsonRead::toStd(name);
    json["description"] = JsonRead::toStd(description);
    json["join_policy"] = JsonRead::toStd(chatGroupJoinPolicyWire(joinPolicy));
    if (avatarAssetId)
        json["avatar_asset_id"] = JsonRead::toStd(*avatarAssetId);
    if (avatarUrl)
        json["avatar_url"] = JsonRead::toStd(*avatarUrl);
    json["updated_at"] = JsonRead::toStd(updatedAt.toIsoUtc());
    if (idempotencyKey)
        json["idempotency_key"] = JsonRead::toStd(*idempotencyKey);
    if (idempotencyPayloadSignature)
        json["idempotency_payload_signature"] = JsonRead::toStd(*idempotencyPayloadSignature);
    if (createdGroupId) {
        json["created_group_id"] = *createdGroupId;
        // An unset flag is written as true, matching the default that fromJson applies.
        json["client_create_sdk_invoked"] = clientCreateSdkInvoked.value_or(true);
    }
    return json;
}

ChatGroupCreationDraft ChatGroupCreationDraft::copyWith(const ChatGroupCreationDraftChanges &changes, Instant now) const
{
    ChatGroupCreationDraft next = *this;
    // Runs even when the selection is unchanged, so each copy holds a normalised list.
    next.selectedInvitees = normalizeChatGroupInvitees(changes.selectedInvitees.value_or(selectedInvitees));
    // A clear flag wins over values given in the same change; this holds for all three groups of
    // fields.
    if (changes.clearAvatar) {
        next.avatarAssetId.reset();
        next.avatarUrl.reset();
    } else {
        if (changes.avatarAssetId)
            next.avatarAssetId = changes.avatarAssetId;
        if (changes.avatarUrl)
            next.avatarUrl = changes.avatarUrl;
    }
    if (changes.clearIdempotency) {
        next.idempotencyKey.reset();
        next.idempotencyPayloadSignature.reset();
    } else {
        // Changing the invitees or the avatar does not drop the old key by itself. The stored
        // signature then stays as it was while payloadSignature() follows the new body, so the
        // caller must clear or replace the pair when they differ.
        if (changes.idempotencyKey)
            next.idempotencyKey = changes.idempotencyKey;
        if (changes.idempotencyPayloadSignature)
            next.idempotencyPayloadSignature = changes.idempotencyPayloadSignature;
    }
    // The group id and its SDK flag are cleared together, so no flag outlives the group it belongs
    // to.
    if (changes.clearCreatedGroup) {
        next.createdGroupId.reset();
        next.clientCreateSdkInvoked.reset();
    } else {
        if (changes.createdGroupId)
            next.createdGroupId = changes.createdGroupId;
        if (changes.clientCreateSdkInvoked)
            next.clientCreateSdkInvoked = changes.clientCreateSdkInvoked;
    }
    // Even a copy with no changes counts as an update and gets a full 24 hours again.
    next.updatedAt = now;
    return next;
}

QList<qint64> ChatGroupCreationDraft::selectedUserIds() const
{
    QList<qint64> ids;
    for (const ChatGroupInvitee &invitee : selectedInvitees)
        ids.append(invitee.userId);
    return ids;
}

QString ChatGroupCreationDraft::payloadSignature() const
{
    return JsonRead::dumpCompact(chatGroupCreationBody(avatarAssetId, selectedInvitees));
}

bool ChatGroupCreationDraft::isExpiredAt(Instant time) const
{
    // Exactly 86,400,000,000 microseconds is still valid and one more is expired. A future
    // updatedAt gives a negative age, which passes.
    return (time - updatedAt).count() > kMaxAgeMicros;
}
