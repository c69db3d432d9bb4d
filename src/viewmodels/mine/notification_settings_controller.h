#pragma once

#include "async/cancel_token.h"
#include "async/shared_task.h"
#include "providers/async_value.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "viewmodels/mine/notification_settings_state.h"

#include <qcoro/qcorotask.h>

#include <QHash>

#include <memory>
#include <optional>

class NotificationPreferenceRepository;

// The account's in-app notification switches (comments, new followers, community updates, moderation results,
// activity reminders), saved with optimistic display. Every key has a lane: a switch shows the user's choice at
// once, one request per key is in flight, and the changes made meanwhile are coalesced into one more request
// with the latest choice. A failed save rolls the key back to the server's last word; a stale version shows the
// server's value. A new session builds a new holder, so work of an older one changes nothing.
class NotificationSettingsController final : public StateHolder<AsyncValue<NotificationSettingsState>> {
    Q_OBJECT

public:
    static inline const QString kComment = QStringLiteral("interaction_comment");
    static inline const QString kNewFollower = QStringLiteral("interaction_new_follower");
    static inline const QString kCommunityUpdate = QStringLiteral("community_update");
    static inline const QString kModerationResult = QStringLiteral("moderation_result");
    static inline const QString kActivityReminder = QStringLiteral("activity_reminder");

    // The keys in lane order, and the label each switch shows.
    [[nodiscard]] static const QList<QString> &keys();
    [[nodiscard]] static QString label(const QString &key);

    NotificationSettingsController(std::shared_ptr<NotificationPreferenceRepository> repository, Ref ref);
    ~NotificationSettingsController() override;

    // Each completes when the key's changes have settled and fails with what ended them.
    QCoro::Task<void> setCommentNotificationsEnabled(bool enabled) { return setPreference(kComment, enabled); }
    QCoro::Task<void> setNewFollowerNotificationsEnabled(bool enabled) { return setPreference(kNewFollower, enabled); }
    QCoro::Task<void> setCommunityUpdatesEnabled(bool enabled) { return setPreference(kCommunityUpdate, enabled); }
    QCoro::Task<void> setModerationResultsEnabled(bool enabled) { return setPreference(kModerationResult, enabled); }
    QCoro::Task<void> setActivityRemindersEnabled(bool enabled) { return setPreference(kActivityReminder, enabled); }
    QCoro::Task<void> setPreference(QString key, bool enabled);

private:
    struct Lane {
        NotificationPreference confirmed;
        bool desired = false;
        std::optional<SharedTask<void>> inFlight;
    };
    using LanePtr = std::shared_ptr<Lane>;
    using SessionPair = std::pair<std::optional<QString>, qint64>;

    QCoro::Task<void> load();
    QCoro::Task<void> drain(QString key, LanePtr lane, SessionPair session, CancelTokenPtr token);
    QCoro::Task<void> settle(QString key, LanePtr lane, SessionPair session, CancelTokenPtr token);
    void rollback(const QString &key, const LanePtr &lane);
    void replaceLanes(const QHash<QString, NotificationPreference> &records, bool loaded);
    [[nodiscard]] SessionPair sessionNow() const;
    [[nodiscard]] bool ownsLane(const QString &key, const LanePtr &lane, const SessionPair &session,
        const CancelTokenPtr &token) const;
    [[nodiscard]] NotificationSettingsState snapshot() const;
    void publish();

    std::shared_ptr<NotificationPreferenceRepository> m_repository;
    Ref m_ref;
    QHash<QString, LanePtr> m_lanes;
    QSet<QString> m_savingKeys;
    CancelTokenPtr m_token;
};
