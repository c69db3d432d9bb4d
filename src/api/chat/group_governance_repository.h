#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class NetworkClient;
struct ChatGroupMember;

// Management changes of a group (hand it to another owner, make or unmake an admin), which the service carries out
// asynchronously and the chat service applies after the server, and the user's group management notices. Change
// answers are the service's plain data objects with "id" and "status" ("completed", "needs_attention", "idle" when
// nothing is pending, anything else while it runs). Every failure is an ApiException.
class GroupGovernanceRepository {
public:
    static constexpr int kMaxPolls = 12;

    virtual ~GroupGovernanceRepository() = default;

    // The Idempotency-Key derives from group, member, member version and action, so resubmitting the same change of
    // the same member version is the same request to the service.
    [[nodiscard]] virtual QCoro::Task<Json> submit(qint64 chatGroupId, ChatGroupMember member, QString action) = 0;
    // Polls at most 12 times one second apart until the change completes; fails with a business ApiException when
    // it needs attention, is still running after the last poll, or isCurrent turned false.
    [[nodiscard]] virtual QCoro::Task<Json> waitFor(qint64 chatGroupId, Json change, std::function<bool()> isCurrent)
        = 0;
    // The change id travels as one path segment; an empty id, "." or ".." throws std::invalid_argument (in waitFor
    // when its turn to poll comes) and sends nothing.
    [[nodiscard]] virtual QCoro::Task<Json> retry(qint64 chatGroupId, QString changeId) = 0;
    // GET "/chat-groups/{id}/management-changes/pending": its "status" is "idle" when nothing is pending.
    [[nodiscard]] virtual QCoro::Task<Json> pending(qint64 chatGroupId) = 0;
    [[nodiscard]] virtual QCoro::Task<Json> notices(std::optional<QString> before = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<void> markRead(QStringList ids) = 0;

    [[nodiscard]] static QString idempotencyKey(qint64 chatGroupId, const ChatGroupMember &member, const QString &action);
};

class NetworkGroupGovernanceRepository final : public GroupGovernanceRepository {
public:
    // The clock times the polls of waitFor.
    explicit NetworkGroupGovernanceRepository(std::shared_ptr<NetworkClient> client, Clock *clock = nullptr);

    QCoro::Task<Json> submit(qint64 chatGroupId, ChatGroupMember member, QString action) override;
    QCoro::Task<Json> waitFor(qint64 chatGroupId, Json change, std::function<bool()> isCurrent) override;
    QCoro::Task<Json> retry(qint64 chatGroupId, QString changeId) override;
    QCoro::Task<Json> pending(qint64 chatGroupId) override;
    QCoro::Task<Json> notices(std::optional<QString> before) override;
    QCoro::Task<void> markRead(QStringList ids) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    Clock &m_clock;
};
