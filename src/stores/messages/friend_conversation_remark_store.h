#pragma once

#include "async/single_flight.h"
#include "platform/session/session_identity.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

// The remarks the signed-in user gave one-to-one partners, keyed by the partner's chat user id (trimmed), or
// "business:" and the friend user id for a preference without chat user id. Fed by full refreshes of the C2C
// conversation preferences and by offers of single preferences; write revisions and preference versions decide
// which write wins. Partners whose chat ended lose their remark and cannot get one. One store per session identity
// and termination barrier state: a new one starts empty.
class FriendConversationRemarks final : public StateHolder<QHash<QString, QString>> {
    Q_OBJECT

public:
    // A refresh that needs more pages than this fails and keeps the remarks published before.
    static constexpr int kMaxRefreshPages = 1000;
    static inline const QString kBusinessKeyPrefix = QStringLiteral("business:");

    explicit FriendConversationRemarks(Ref ref);
    ~FriendConversationRemarks() override;

    // A refresh unless one completed with no change of ended partners during it.
    [[nodiscard]] QCoro::Task<void> ensureLoaded();
    // Joins the refresh in flight; completes at once while a sign-out runs. Fails when a page fails.
    [[nodiscard]] QCoro::Task<void> refresh();
    // One partner's preference. `readRevision` is the revision read before fetching it; an answer to the caller's
    // own update passes none. Stale or excluded offers are ignored.
    void offer(const QString &imUserId, const std::optional<QString> &remark, qint64 friendUserId, qint64 version,
        std::optional<qint64> readRevision = std::nullopt);

    // Friend user id (decimal text) to remark, for every known mapping whose key has a published remark.
    [[nodiscard]] QHash<QString, QString> businessRemarks() const;
    [[nodiscard]] qint64 revision() const { return m_revision; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

private:
    struct FetchedRemark {
        QString friendUserId;
        std::optional<QString> remark;
        qint64 version = 0;
    };
    struct FetchedRemarks {
        QStringList order;
        QHash<QString, FetchedRemark> byKey;
    };

    static QCoro::Task<void> runRefresh(QPointer<FriendConversationRemarks> self, quint64 token);
    [[nodiscard]] bool isCurrent(quint64 token, const SessionIdentity &identity) const;
    void applyRefresh(const FetchedRemarks &fetched, qint64 startRevision, qint64 startGeneration);
    void relationshipsChanged();
    [[nodiscard]] QSet<QString> endedPartners() const;
    void writeKey(const QString &key);

    Ref m_ref;
    QHash<QString, QString> m_imKeysByUserId;
    qint64 m_revision = 0;
    QHash<QString, qint64> m_keyRevisions;
    QHash<QString, qint64> m_versions;
    qint64 m_relationshipGeneration = 0;
    bool m_loaded = false;
    SingleFlight<void> m_inFlight;
    quint64 m_sessionToken = 1;
    QSet<QString> m_terminated;
};

// Lives for the process; a new store (empty, not loaded) for every session identity and barrier change.
extern const NotifierProvider<FriendConversationRemarks> friendConversationRemarksProvider;
