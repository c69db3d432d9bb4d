/*
 * Saves in-app notification switches optimistically, with one lane per key that holds the server's
 * confirmed record beside the user's desired value. load fills the lanes once the controller is
 * built. setPreference stores and publishes the desired value and starts settle, which runs drain
 * until both values agree; later changes to a busy key join that task. Replies are taken over
 * while holder, session, token and lane are still those the request began with. A failed save ends
 * in rollback or in the server's fresh record.
 */
#include "viewmodels/mine/notification_settings_controller.h"

#include "api/client/api_exception.h"
#include "api/notification/notification_preference_repository.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "utils/json_format_error.h"

#include <QPointer>

namespace {

// The API code on which drain fetches the records again instead of rolling back at once.
constexpr qint64 kInAppStaleVersion = 40904;

QHash<QString, NotificationPreference> preferencesByKey(const QList<NotificationPreference> &records)
{
    QHash<QString, NotificationPreference> map;
    // If a key occurs twice, the later record wins.
    for (const NotificationPreference &record : records)
        map.insert(record.key, record);
    return map;
}

// Throws when the reply lacks the key: load turns that into the error state, drain into a
// rollback.
NotificationPreference requiredPreference(const QHash<QString, NotificationPreference> &map, const QString &key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        throw JsonFormatError(
            QString(QStringLiteral("响应缺少") + NotificationSettingsController::label(key) + QStringLiteral("偏好"))
                .toStdString());
    return *found;
}

} // namespace

const QList<QString> &NotificationSettingsController::keys()
{
    static const QList<QString> list { kComment, kNewFollower, kCommunityUpdate, kModerationResult, kActivityReminder };
    return list;
}

QString NotificationSettingsController::label(const QString &key)
{
    if (key == kComment)
        return QStringLiteral("评论通知");
    if (key == kNewFollower)
        return QStringLiteral("新粉丝通知");
    if (key == kCommunityUpdate)
        return QStringLiteral("社区更新");
    if (key == kModerationResult)
        return QStringLiteral("审核结果");
    if (key == kActivityReminder)
        return QStringLiteral("站内活动提醒");
    // An unknown key serves as its own label.
    return key;
}

NotificationSettingsController::NotificationSettingsController(
    std::shared_ptr<NotificationPreferenceRepository> repository, Ref ref)
    : StateHolder<AsyncValue<NotificationSettingsState>>(AsyncValue<NotificationSettingsState>::loading())
    , m_repository(std::move(repository))
    , m_ref(std::move(ref))
{
    // A new session pair builds a new holder, and the old one's token goes with it.
    m_token = CancelToken::create();
    // Must follow the creation of the token, which load copies and later compares with the member.
    fireAndForget(load());
}

NotificationSettingsController::~NotificationSettingsController()
{
    // Requests in flight share this token, so they see the cancellation although the holder is
    // gone.
    if (m_token && !m_token->isCancelled())
        m_token->cancel(QStringLiteral("页面已销毁"));
}

NotificationSettingsController::SessionPair NotificationSettingsController::sessionNow() const
{
    // Once the ref is unmounted the store is not read; the pair without a user id differs from
    // that of a signed-in session, so ownership checks fail.
    if (!m_ref.mounted())
        return { std::nullopt, -1 };
    const SessionState state = m_ref.read(sessionStoreProvider);
    return { state.userId, state.generation };
}

QCoro::Task<void> NotificationSettingsController::load()
{
    const QPointer<NotificationSettingsController> self(this);
    const CancelTokenPtr token = m_token;
    const SessionPair session = sessionNow();
    bool numeric = false;
    (void)session.first.value_or(QString()).toLongLong(&numeric);
    // Without a numeric user id nothing is fetched, and the state becomes data with locked
    // switches rather than an error.
    if (!numeric) {
        replaceLanes({}, false);
        setState(AsyncValue<NotificationSettingsState>::data(snapshot()));
        co_return;
    }
    try {
        const QList<NotificationPreference> fetched = co_await m_repository->fetchPreferences(token);
        // The wait may outlast the page or the session. The pointer comes first, as the other
        // tests read members.
        if (!self || token != self->m_token || token->isCancelled() || self->sessionNow() != session)
            co_return;
        const QHash<QString, NotificationPreference> map = preferencesByKey(fetched);
        QHash<QString, NotificationPreference> lanes;
        for (const QString &key : keys()) {
            // The activity reminder may be missing from the reply and then shows off and
            // unavailable. Any other missing key fails the whole load.
            if (key == kActivityReminder) {
                NotificationPreference absent;
                absent.key = key;
                absent.enabled = false;
                absent.available = false;
                lanes.insert(key, map.value(key, absent));
            } else {
                lanes.insert(key, requiredPreference(map, key));
            }
        }
        self->replaceLanes(lanes, true);
        self->setState(AsyncValue<NotificationSettingsState>::data(self->snapshot()));
    } catch (...) {
        // A cancelled load leaves the state as it is, so leaving the page does not show up as an
        // error.
        if (self && token == self->m_token && !token->isCancelled())
            self->setState(AsyncValue<NotificationSettingsState>::error(std::current_exception()));
    }
}

// Puts a new Lane object under each key. ownsLane compares lane pointers, so work begun on a
// replaced lane no longer counts as the owner.
void NotificationSettingsController::replaceLanes(const QHash<QString, NotificationPreference> &records, bool loaded)
{
    m_lanes.clear();
    for (const QString &key : keys()) {
        auto lane = std::make_shared<Lane>();
        if (loaded) {
            lane->confirmed = records.value(key);
        } else {
            // Signed out: every switch shows on and cannot be used.
            lane->confirmed.key = key;
            lane->confirmed.enabled = true;
            lane->confirmed.version = 0;
            lane->confirmed.available = false;
        }
        // Both values start equal, which means there is nothing to save.
        lane->desired = lane->confirmed.enabled;
        m_lanes.insert(key, lane);
    }
    m_savingKeys.clear();
}

NotificationSettingsState NotificationSettingsController::snapshot() const
{
    NotificationSettingsState state;
    for (const QString &key : keys()) {
        const LanePtr lane = m_lanes.value(key);
        if (!lane)
            continue;
        NotificationPreference shown = lane->confirmed;
        // The record shown is the confirmed one with the user's choice laid over it, so a switch
        // moves before the server has answered.
        shown.enabled = lane->desired;
        state.preferences.append(shown);
    }
    state.savingKeys = m_savingKeys;
    return state;
}

void NotificationSettingsController::publish()
{
    setState(AsyncValue<NotificationSettingsState>::data(snapshot()));
}

bool NotificationSettingsController::ownsLane(
    const QString &key, const LanePtr &lane, const SessionPair &session, const CancelTokenPtr &token) const
{
    // The lane is compared by identity, not by content: an equal record in a newer lane does not
    // make old work its owner.
    return sessionNow() == session && token == m_token && !token->isCancelled() && m_lanes.value(key) == lane;
}

QCoro::Task<void> NotificationSettingsController::setPreference(QString key, bool enabled)
{
    const LanePtr lane = m_lanes.value(key);
    // Changes are ignored until the lanes are loaded, after a failed load and after cancellation.
    if (!lane || !m_token || m_token->isCancelled() || state().isLoading() || state().hasError())
        co_return;
    // Set before the check for a running task, because drain reads this value again after its
    // reply.
    lane->desired = enabled;
    // A running task matters even if the choice equals the confirmed value. With off confirmed and
    // on being sent, a switch back to off must still follow as a second request.
    if (lane->inFlight || enabled != lane->confirmed.enabled) {
        m_savingKeys.insert(key);
        publish();
        if (!lane->inFlight)
            lane->inFlight.emplace(settle(key, lane, sessionNow(), m_token));
        // settle resets the lane's task at its end, so the wait needs its own copy.
        const SharedTask<void> running = *lane->inFlight;
        co_await running.wait();
        co_return;
    }
    // The choice is already what the server confirmed and nothing runs, so no request is needed.
    m_savingKeys.remove(key);
    publish();
}

// Runs drain and clears the lane's task on success and on failure alike. Otherwise the next change
// would wait on a finished task and never be sent. The arguments are taken by value because they
// must survive the suspensions.
QCoro::Task<void> NotificationSettingsController::settle(
    QString key, LanePtr lane, SessionPair session, CancelTokenPtr token)
{
    const QPointer<NotificationSettingsController> self(this);
    std::exception_ptr failure;
    try {
        co_await drain(key, lane, session, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The shared lane pointer keeps this valid even after the controller is destroyed.
    lane->inFlight.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Sends the desired value until the server has confirmed it. With off at version 3 confirmed and
// on desired, it sends on with 3 and stores the reply as confirmed. If the user chose off
// meanwhile, the loop sends off with the reply's version; otherwise it ends. Several changes
// during one request thus cost one more request.
QCoro::Task<void> NotificationSettingsController::drain(
    QString key, LanePtr lane, SessionPair session, CancelTokenPtr token)
{
    const QPointer<NotificationSettingsController> self(this);
    while (true) {
        // Ends when the values agree or the lane is no longer owned; in the second case the saving
        // mark is left to whoever owns the state now.
        if (!self || !self->ownsLane(key, lane, session, token) || lane->desired == lane->confirmed.enabled) {
            if (self && self->ownsLane(key, lane, session, token)) {
                self->m_savingKeys.remove(key);
                lane->desired = lane->confirmed.enabled;
                self->publish();
            }
            co_return;
        }
        // The copy keeps the repository usable for the second fetch below if the holder goes away
        // during the wait.
        const std::shared_ptr<NotificationPreferenceRepository> repository = m_repository;
        std::exception_ptr failure;
        std::optional<NotificationPreference> reply;
        try {
            // Both value and version are read anew in each round, so the request carries the
            // latest choice and the last confirmed version.
            reply = co_await repository->updatePreference(key, lane->desired, lane->confirmed.version, token);
        } catch (...) {
            failure = std::current_exception();
        }
        const bool owned = self && self->ownsLane(key, lane, session, token);
        if (!failure) {
            if (!owned)
                co_return;
            lane->confirmed = *reply;
            self->publish();
            continue;
        }
        // A failure that arrives after ownership was lost is dropped without telling the waiters.
        if (!owned)
            co_return;
        bool stale = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &api) {
            stale = api.code() == kInAppStaleVersion;
        } catch (...) {
        }
        // Rolling back also discards choices made while the failed request ran.
        if (!stale) {
            self->rollback(key, lane);
            std::rethrow_exception(failure);
        }
        try {
            const QList<NotificationPreference> fresh = co_await repository->fetchPreferences(token);
            if (self && self->ownsLane(key, lane, session, token)) {
                // The server's value replaces the user's choice, and the save is not repeated. The
                // fresh version lets the next change be sent on a current basis.
                lane->confirmed = requiredPreference(preferencesByKey(fresh), key);
                lane->desired = lane->confirmed.enabled;
                self->m_savingKeys.remove(key);
                self->publish();
            }
        } catch (...) {
            // If the fresh record cannot be had either, the last confirmed one is shown.
            if (self && self->ownsLane(key, lane, session, token))
                self->rollback(key, lane);
        }
        // Waiters get the failure of the save, not that of the fetch after it.
        std::rethrow_exception(failure);
    }
}

void NotificationSettingsController::rollback(const QString &key, const LanePtr &lane)
{
    // Making both values equal keeps the lane from having anything left to send.
    lane->desired = lane->confirmed.enabled;
    m_savingKeys.remove(key);
    publish();
}
