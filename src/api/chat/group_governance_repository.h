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
// asynchronously, and the user's group management notices. Change answers are the service's plain data objects
// with "id" and "status" ("completed", "needs_attention", "idle" when nothing is pending, anything else while it
// runs). Failures are ApiExceptions.
class GroupGovernanceRepository final {
public:
    static constexpr int kMaxPolls = 12;

    GroupGovernanceRepository(std::shared_ptr<NetworkClient> client, Clock &clock);

    // The Idempotency-Key derives from group, member, member version and action, so resubmitting the same change of
    // the same member version is the same request to the service.
    [[nodiscard]] QCoro::Task<Json> submit(qint64 chatGroupId, ChatGroupMember member, QString action);
    // Polls at most 12 times one second apart until the change completes; fails with a business ApiException when
    // it needs attention, is still running after the last poll, or isCurrent turned false.
    [[nodiscard]] QCoro::Task<Json> waitFor(qint64 chatGroupId, Json change, std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<Json> retry(qint64 chatGroupId, QString changeId);
    [[nodiscard]] QCoro::Task<Json> pending(qint64 chatGroupId);
    [[nodiscard]] QCoro::Task<Json> notices(std::optional<QString> before = std::nullopt);
    [[nodiscard]] QCoro::Task<void> markRead(QStringList ids);

    [[nodiscard]] static QString idempotencyKey(qint64 chatGroupId, const ChatGroupMember &member, const QString &action);

private:
    std::shared_ptr<NetworkClient> m_client;
    Clock &m_clock;
};
