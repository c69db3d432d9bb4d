/*
 * Maps chat group reads and writes onto calls of a shared REST client, each returning a coroutine
 * task. Writes guarded by a version take the caller's current record or update object and send its
 * version as If-Match, so callers must pass a fresh copy. Where a method takes an idempotency key,
 * the key goes out as a header, and a repeat of the same attempt should reuse it. Arguments are
 * passed by value because the coroutine must own them across its suspension.
 */
#pragma once

#include "api/chat/chat_group_repository.h"

#include <memory>

class ImageUploadRepository;
class NetworkClient;

// ChatGroupRepository over the REST client: one request per operation, no state of its own. Record answers and
// data-object answers need a JSON object as data; the operations without a result accept any data.
class NetworkChatGroupRepository final : public ChatGroupRepository {
public:
    // Without an upload repository, report evidence goes through one over the same client.
    explicit NetworkChatGroupRepository(
        std::shared_ptr<NetworkClient> client, std::shared_ptr<ImageUploadRepository> uploads = {});

    QCoro::Task<ChatGroupDetail> fetchDetail(qint64 chatGroupId, std::optional<QString> providerGroupId) override;
    QCoro::Task<CursorPage<ChatGroupMember>> fetchMembers(
        qint64 chatGroupId, QString status, ChatGroupMemberQuery query) override;
    QCoro::Task<ChatGroupConversationPreference> fetchConversationPreference(qint64 chatGroupId) override;
    QCoro::Task<CursorPage<ChatGroupSummary>> fetchMine(QString status, ChatGroupMineQuery query) override;
    QCoro::Task<CursorPage<ChatGroupJoinApplication>> fetchJoinApplications(
        qint64 chatGroupId, QString status, std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<ChatGroupInvitationSummary>> fetchInvitations(
        QString direction, std::optional<QString> status, std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<ChatGroupSummary>> fetchRecommendations(std::optional<QString> cursor, int limit) override;
    QCoro::Task<std::optional<ChatGroupDetail>> findActiveByProviderGroupId(QString providerGroupId) override;

    // detail supplies only the id and version; the result is decoded from the answer, not merged
    // into detail.
    QCoro::Task<ChatGroupDetail> updateGroup(ChatGroupDetail detail, ChatGroupUpdate update) override;
    // Fails with std::invalid_argument, before anything is sent, if the id is below 1 or the
    // provider id is blank.
    QCoro::Task<void> confirmClientCreation(qint64 chatGroupId, QString providerGroupId) override;
    QCoro::Task<ChatGroupConversationPreference> updateConversationPreference(
        ChatGroupConversationPreferenceUpdate update) override;
    // applicationMessage counts only when join is true; leaving ignores it.
    QCoro::Task<Json> setMembership(qint64 chatGroupId, bool join, std::optional<QString> applicationMessage) override;
    QCoro::Task<Json> redeemInviteCode(
        QString inviteCode, QString idempotencyKey, std::optional<QString> applicationMessage) override;
    QCoro::Task<Json> decideJoinApplication(
        qint64 chatGroupId, qint64 applicationId, QString decision, QString idempotencyKey) override;
    // The result is the passed member merged with the answer, so member must be the full current
    // record, not just a holder for the id.
    QCoro::Task<ChatGroupMember> updateMemberRole(qint64 chatGroupId, ChatGroupMember member, QString role) override;
    QCoro::Task<Json> removeMember(qint64 chatGroupId, ChatGroupMember member) override;
    // An empty muteUntil is sent as an explicit null.
    QCoro::Task<ChatGroupMember> updateMemberMute(
        qint64 chatGroupId, ChatGroupMember member, std::optional<Instant> muteUntil) override;
    QCoro::Task<Json> cancelInvitation(qint64 invitationId, QString idempotencyKey) override;
    QCoro::Task<Json> decideInvitation(qint64 invitationId, QString decision, QString idempotencyKey) override;
    QCoro::Task<void> dissolveGroup(
        qint64 chatGroupId, std::optional<QString> confirmationToken, QString idempotencyKey) override;
    // Lifetime and use limit are fixed inside the write, so callers cannot choose them.
    QCoro::Task<ChatGroupInviteCode> createInviteCode(qint64 chatGroupId, QString idempotencyKey) override;
    QCoro::Task<ChatGroupCreationBootstrap> fetchCreationBootstrap() override;
    QCoro::Task<QList<ChatGroupInvitationSummary>> createInvitations(
        qint64 chatGroupId, QString idempotencyKey, QList<ChatGroupInvitee> invitees) override;
    QCoro::Task<ChatGroupCreateAuthorization> createGroup(
        std::optional<QString> avatarAssetId, QString idempotencyKey, QList<ChatGroupInvitee> invitees) override;
    QCoro::Task<ChatGroupCreateAuthorization> recoverClientCreationAuthorization(qint64 chatGroupId) override;
    QCoro::Task<void> reportGroup(ChatGroupReport report) override;
    QCoro::Task<QString> prepareReportEvidence(QByteArray bytes, QString fileName, QString contentType) override;

private:
    // The writes use it only to start a request, before their first suspension.
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<ImageUploadRepository> m_uploads;
};
