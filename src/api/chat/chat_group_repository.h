#pragma once

#include "models/common/cursor_page.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

struct ChatGroupConversationPreference;
struct ChatGroupCreateAuthorization;
struct ChatGroupCreationBootstrap;
struct ChatGroupInvitee;
struct ChatGroupDetail;
struct ChatGroupInvitationSummary;
struct ChatGroupInviteCode;
struct ChatGroupJoinApplication;
struct ChatGroupMember;
struct ChatGroupSummary;

// The optional arguments of fetchMine.
struct ChatGroupMineQuery final {
    std::optional<QString> cursor;
    int limit = 50;
    bool managedOnly = false;
    std::optional<QString> providerGroupId;
};

// The optional arguments of fetchMembers.
struct ChatGroupMemberQuery final {
    std::optional<QString> cursor;
    std::optional<QString> keyword;
    std::optional<QString> role;
};

// The fields a group settings change sends; none leaves a field as it is.
struct ChatGroupUpdate final {
    std::optional<QString> avatarAssetId;
    std::optional<QString> joinPolicy;
    std::optional<QString> name;
    std::optional<QString> pinnedNotice;
};

struct ChatGroupConversationPreferenceUpdate final {
    qint64 chatGroupId = 0;
    std::optional<QString> conversationRemark;
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
    qint64 version = 0;
};

// A report of a group through "/reports".
struct ChatGroupReport final {
    qint64 chatGroupId = 0;
    QStringList evidenceAssetIds;
    QString idempotencyKey;
    QString reasonCode;
    std::optional<QString> reasonNote;
};

// The one way the client reads and changes chat groups on the REST API. Every failure is an ApiException; nothing
// is retried here. Idempotency keys are the caller's: the repository sends them as given and never keeps one.
class ChatGroupRepository {
public:
    virtual ~ChatGroupRepository() = default;

    [[nodiscard]] virtual QCoro::Task<ChatGroupDetail> fetchDetail(
        qint64 chatGroupId, std::optional<QString> providerGroupId = std::nullopt)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupMember>> fetchMembers(
        qint64 chatGroupId, QString status, ChatGroupMemberQuery query = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<ChatGroupConversationPreference> fetchConversationPreference(qint64 chatGroupId)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupSummary>> fetchMine(
        QString status, ChatGroupMineQuery query = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupJoinApplication>> fetchJoinApplications(
        qint64 chatGroupId, QString status, std::optional<QString> cursor = std::nullopt)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupInvitationSummary>> fetchInvitations(
        QString direction, std::optional<QString> status = std::nullopt, std::optional<QString> cursor = std::nullopt)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupSummary>> fetchRecommendations(
        std::optional<QString> cursor = std::nullopt, int limit = 50)
        = 0;
    // The active, enterable group behind a chat service group id, confirming a group this user created on the
    // client first; none when there is no such group.
    [[nodiscard]] virtual QCoro::Task<std::optional<ChatGroupDetail>> findActiveByProviderGroupId(
        QString providerGroupId)
        = 0;

    [[nodiscard]] virtual QCoro::Task<ChatGroupDetail> updateGroup(ChatGroupDetail detail, ChatGroupUpdate update) = 0;
    // Throws std::invalid_argument before any request for a group id below 1 or a blank chat id.
    [[nodiscard]] virtual QCoro::Task<void> confirmClientCreation(qint64 chatGroupId, QString providerGroupId) = 0;
    [[nodiscard]] virtual QCoro::Task<ChatGroupConversationPreference> updateConversationPreference(
        ChatGroupConversationPreferenceUpdate update)
        = 0;
    // The answer's data object; its "membership_status" says "active" or "pending".
    [[nodiscard]] virtual QCoro::Task<Json> setMembership(
        qint64 chatGroupId, bool join, std::optional<QString> applicationMessage = std::nullopt)
        = 0;
    [[nodiscard]] virtual QCoro::Task<Json> redeemInviteCode(
        QString inviteCode, QString idempotencyKey, std::optional<QString> applicationMessage = std::nullopt)
        = 0;
    [[nodiscard]] virtual QCoro::Task<Json> decideJoinApplication(
        qint64 chatGroupId, qint64 applicationId, QString decision, QString idempotencyKey)
        = 0;
    [[nodiscard]] virtual QCoro::Task<ChatGroupMember> updateMemberRole(
        qint64 chatGroupId, ChatGroupMember member, QString role)
        = 0;
    [[nodiscard]] virtual QCoro::Task<Json> removeMember(qint64 chatGroupId, ChatGroupMember member) = 0;
    // None lifts the mute.
    [[nodiscard]] virtual QCoro::Task<ChatGroupMember> updateMemberMute(
        qint64 chatGroupId, ChatGroupMember member, std::optional<Instant> muteUntil)
        = 0;
    [[nodiscard]] virtual QCoro::Task<Json> cancelInvitation(qint64 invitationId, QString idempotencyKey) = 0;
    [[nodiscard]] virtual QCoro::Task<Json> decideInvitation(
        qint64 invitationId, QString decision, QString idempotencyKey)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> dissolveGroup(
        qint64 chatGroupId, std::optional<QString> confirmationToken, QString idempotencyKey)
        = 0;
    [[nodiscard]] virtual QCoro::Task<ChatGroupInviteCode> createInviteCode(qint64 chatGroupId, QString idempotencyKey)
        = 0;

    // The groups the user manages and the creation limits, for the create-group screen.
    [[nodiscard]] virtual QCoro::Task<ChatGroupCreationBootstrap> fetchCreationBootstrap() = 0;
    // The invitations made, each carrying the requested group id; an answer without "items" gives none.
    [[nodiscard]] virtual QCoro::Task<QList<ChatGroupInvitationSummary>> createInvitations(
        qint64 chatGroupId, QString idempotencyKey, QList<ChatGroupInvitee> invitees)
        = 0;
    [[nodiscard]] virtual QCoro::Task<ChatGroupCreateAuthorization> createGroup(
        std::optional<QString> avatarAssetId, QString idempotencyKey, QList<ChatGroupInvitee> invitees)
        = 0;
    // Fails with the invalid-response ApiException when the answer names another group.
    [[nodiscard]] virtual QCoro::Task<ChatGroupCreateAuthorization> recoverClientCreationAuthorization(
        qint64 chatGroupId)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> reportGroup(ChatGroupReport report) = 0;
    // Uploads one screenshot for a report; the uploaded asset id.
    [[nodiscard]] virtual QCoro::Task<QString> prepareReportEvidence(
        QByteArray bytes, QString fileName, QString contentType)
        = 0;
};
