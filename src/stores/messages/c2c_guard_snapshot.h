#pragma once

#include "stores/messages/c2c_guard_record.h"
#include "utils/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

struct ImConversationKey;

// The newest guard event of every one-to-one peer of the signed-in user with its clean-up progress, and the peers
// taken over from the older format (ended, boundary unknown). Immutable: every change returns a new snapshot.
class C2cGuardSnapshot final {
public:
    C2cGuardSnapshot() = default;
    // Records are keyed by their event's peer user id; a later record for a peer replaces the earlier one.
    C2cGuardSnapshot(qint64 afterId, QList<C2cGuardRecord> records, QStringList legacyPeers);

    [[nodiscard]] qint64 afterId() const { return m_afterId; }
    // In insertion order; a replaced record keeps its place.
    [[nodiscard]] const QList<C2cGuardRecord> &records() const { return m_records; }
    [[nodiscard]] std::optional<C2cGuardRecord> recordFor(qint64 peerUserId) const;
    [[nodiscard]] const QStringList &legacyPeers() const { return m_legacyPeers; }

    // Legacy peers plus the chat ids of terminated records.
    [[nodiscard]] QSet<QString> terminatedPeers() const;
    // A record that names no chat peer: it could be any conversation.
    [[nodiscard]] bool hasUnmapped() const;
    [[nodiscard]] std::optional<Instant> cutoffFor(const QString &peerImUserId) const;

    // Whether a message of that time may be shown: only strictly after the peer's cut-off; a group always may.
    [[nodiscard]] bool permits(const ImConversationKey &key, std::optional<Instant> messageTime) const;
    // Whether the conversation may be opened: a reopened relationship opens, a terminated one does not.
    [[nodiscard]] bool canOpen(const ImConversationKey &key) const;

    // One page of server events. Throws JsonFormatError("Invalid C2C event") for an unusable event, applying
    // nothing of the page.
    [[nodiscard]] C2cGuardSnapshot apply(const QList<C2cConversationGuard> &events, qint64 nextAfterId) const;
    // The record of that peer (which must exist) with a new stage and cursor.
    [[nodiscard]] C2cGuardSnapshot mark(
        qint64 peerUserId, C2cCleanupStage stage, std::optional<QString> cursor = std::nullopt) const;

    // The stored object, format 2.
    [[nodiscard]] Json toJson() const;
    // Strict: JsonFormatError ("Invalid C2C snapshot", "Invalid persisted C2C boundary", "Invalid C2C cleanup
    // stage") or JsonTypeError for anything a damaged store could hold.
    [[nodiscard]] static C2cGuardSnapshot fromJson(const Json &object);

    friend bool operator==(const C2cGuardSnapshot &, const C2cGuardSnapshot &) = default;

private:
    qint64 m_afterId = 0;
    QList<C2cGuardRecord> m_records;
    QStringList m_legacyPeers;
};
