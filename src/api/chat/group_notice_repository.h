#pragma once

#include "api/chat/group_notice_records.h"
#include "async/cancel_token.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// The notices of the groups the user manages: join applications and invitations waiting for a decision, the
// decided ones, the members who left or were removed, and the decision on one application. Pages are of 20.
// Every failure is the network client's ApiException, except the argument errors named below.
class GroupNoticeRepository {
public:
    static constexpr int kPageSize = 20;

    virtual ~GroupNoticeRepository() = default;

    // pending or processed; removed is refused before any request (an invalid-argument ClientError "section").
    [[nodiscard]] virtual QCoro::Task<ManagedGroupNoticePage<ManagedGroupApplicationNotice>> fetchApplicationNotices(
        GroupNoticeSection section, std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<ManagedGroupNoticePage<ManagedGroupRemovalNotice>> fetchRemovalNotices(
        std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {})
        = 0;
    // decision is "approve" or "reject" (else an invalid-argument ClientError "decision" before any request); the
    // caller derives the key from the intent, so a retried decision carries the same key.
    [[nodiscard]] virtual QCoro::Task<GroupNoticeDecisionResult> decideApplication(qint64 groupId,
        qint64 applicationId, QString decision, QString idempotencyKey, CancelTokenPtr cancelToken = {})
        = 0;
};

class NetworkGroupNoticeRepository final : public GroupNoticeRepository {
public:
    explicit NetworkGroupNoticeRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<ManagedGroupNoticePage<ManagedGroupApplicationNotice>> fetchApplicationNotices(
        GroupNoticeSection section, std::optional<QString> cursor, CancelTokenPtr cancelToken) override;
    QCoro::Task<ManagedGroupNoticePage<ManagedGroupRemovalNotice>> fetchRemovalNotices(
        std::optional<QString> cursor, CancelTokenPtr cancelToken) override;
    QCoro::Task<GroupNoticeDecisionResult> decideApplication(qint64 groupId, qint64 applicationId, QString decision,
        QString idempotencyKey, CancelTokenPtr cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
