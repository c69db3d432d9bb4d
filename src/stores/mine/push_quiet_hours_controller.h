#pragma once

#include "async/cancel_token.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "stores/mine/push_quiet_hours_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The signed-in user's push preference: quiet hours and the five push switches. It loads once per session
// identity, saves one change at a time under the record's version, re-reads the server after a stale version
// and tells whether a save still waits to reach the messaging client. Every step after a wait checks that it
// still owns its token (same token, same identity, no sign-out running) before it publishes; a save that lost
// it ends in CancelledError, which no caller reports, never as a success.
class PushQuietHoursController final : public StateHolder<AsyncValue<PushQuietHoursState>> {
    Q_OBJECT

public:
    static inline const QString kNotSignedIn = QStringLiteral("当前账号未登录");

    PushQuietHoursController();
    ~PushQuietHoursController() override;

    // Loads now and again on every change of the session identity, for the life of `ref`'s build.
    void build(Ref &ref);

    // Each sends nothing and ends in CancelledError when nothing is loaded, a save is in flight or the token is
    // no longer owned; the social and business writers do nothing (and complete) when the server does not offer
    // their pair. A failed save is passed on.
    QCoro::Task<void> setGroupMessageNotificationsEnabled(bool enabled);
    QCoro::Task<void> setSocialNotificationsEnabled(bool enabled, bool friendRequest);
    QCoro::Task<void> setBusinessNotificationsEnabled(bool announcement, bool enabled);
    // The minutes count only for the daily period.
    QCoro::Task<void> save(PushQuietMode mode, std::optional<qint64> startMinute, std::optional<qint64> endMinute);
    // Applies the current preference to the messaging client again; never fails.
    QCoro::Task<void> retrySync();

private:
    struct SaveRequest {
        PushQuietMode mode = PushQuietMode::Disabled;
        std::optional<qint64> startMinute;
        std::optional<qint64> endMinute;
        bool quietHours = false;
        std::optional<bool> groupMessage;
        std::optional<bool> friendRequest;
        std::optional<bool> groupAffairs;
        std::optional<bool> announcementActivity;
        std::optional<bool> accountSecurity;
        std::optional<PushPreferenceSavingField> savingField;
        bool savingSocial = false;
    };

    void load();
    QCoro::Task<void> runLoad(CancelTokenPtr token);
    QCoro::Task<void> saveWith(SaveRequest request);
    QCoro::Task<void> syncAfterSave(CancelTokenPtr token, PushPreference saved);
    QCoro::Task<void> recoverStale(CancelTokenPtr token, bool syncPending);
    [[nodiscard]] bool owns(const CancelTokenPtr &token) const;
    [[nodiscard]] bool pendingAccount() const;
    [[nodiscard]] std::optional<PushQuietHoursState> current() const;
    void publish(PushQuietHoursState next);
    [[nodiscard]] SaveRequest keepQuietHours(const PushPreference &preference) const;

    std::optional<Ref> m_ref;
    SessionIdentity m_identity;
    CancelTokenPtr m_token;
};

class PushQuietHoursSync;

// The one source of the user's quiet hours and push switches: the settings screens read and change it, the
// message-sound coordinator keeps it alive while signed in, and the alert policies read it.
// Its stale change (a forced read after a failure) builds it again.
extern const NotifierProvider<PushQuietHoursController> pushQuietHoursProvider;
inline const QString kPushQuietHoursKind = QStringLiteral("push_quiet_hours");
extern const Provider<std::shared_ptr<PushQuietHoursSync>> pushQuietHoursSyncProvider;

// The preference an alert may rely on: a loaded state without error, else none.
[[nodiscard]] std::optional<PushPreference> loadedPushPreference(const AsyncValue<PushQuietHoursState> &state);
