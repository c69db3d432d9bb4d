#pragma once

#include "utils/instant.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

struct GroupMessagePinState;
struct GroupMessageProfilesResolution;

// The message a pin request names, and the pin list version the caller holds.
struct GroupMessagePinRequest final {
    qint64 chatGroupId = 0;
    qint64 expectedPinVersion = 0;
    QString idempotencyKey; // a new UUID per attempt
    QString messageKind; // the chat message kind's name, sent unchanged
    std::optional<QString> previewText; // sent unchanged, only when given
    QString providerGroupId;
    QString providerMessageId;
    std::optional<qint64> providerMessageRandom; // sent only when given
    std::optional<qint64> providerMessageSequence;
    QString senderImUserId;
    Instant sentAt;
};

// A group's pinned messages and the group's view of its senders, both from the REST side. Pin writes carry the
// caller's Idempotency-Key and If-Match with the quoted pin version; a stale version fails with HTTP 409 or 412,
// passed through unchanged so the conversation can reload the pins. Failures are ApiExceptions.
class GroupMessageContextRepository {
public:
    virtual ~GroupMessageContextRepository() = default;

    [[nodiscard]] virtual QCoro::Task<GroupMessagePinState> fetchPin(qint64 chatGroupId) = 0;
    [[nodiscard]] virtual QCoro::Task<GroupMessagePinState> pinMessage(GroupMessagePinRequest request) = 0;
    [[nodiscard]] virtual QCoro::Task<GroupMessagePinState> unpinMessage(
        qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey, QString pinId)
        = 0;
    [[nodiscard]] virtual QCoro::Task<GroupMessagePinState> unpinAll(
        qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey)
        = 0;
    // The ids are trimmed, blank ones dropped and each sent once; with none left nothing is sent.
    [[nodiscard]] virtual QCoro::Task<GroupMessageProfilesResolution> resolveUserProfiles(
        qint64 chatGroupId, QStringList imUserIds, QString providerGroupId)
        = 0;
};
