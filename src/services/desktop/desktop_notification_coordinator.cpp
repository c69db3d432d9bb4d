/*
 * Received messages pass the synchronous filters of onReceived and then the notify coroutine,
 * which asks the alert policy and checks the situation again before the service shows anything.
 * Clicks take the other direction: onClick stores the payload in m_pending, and a single drain
 * coroutine opens it through the ports. Changes of the session or of the termination barrier drop
 * a pending click that no longer matches and start a drain for one that does. The coroutines are
 * static and hold a QPointer, because the coordinator can be destroyed while they are suspended.
 */
#include "services/desktop/desktop_notification_coordinator.h"

#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/im/im_event.h"
#include "models/im/im_message_merge.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/desktop/desktop_notification_service.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/im_message_sound_providers.h"
#include "services/im/incoming_message_alert_policy.h"
#include "services/im/message_alert_result.h"
#include "stores/messages/message_sound_preference.h"
#include "utils/clock.h"


bool desktopSessionCanBind(const SessionState &session)
{
    return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home")
        && !session.userId.value_or(QString()).trimmed().isEmpty();
}

DesktopNotificationCoordinator::DesktopNotificationCoordinator(Ref ref,
    std::shared_ptr<DesktopNotificationService> service, std::shared_ptr<ImChatClient> client,
    DesktopNotificationPorts ports)
    : StateHolder<bool>(false)
    , m_ref(std::move(ref))
    , m_service(std::move(service))
    , m_client(std::move(client))
    , m_ports(std::move(ports))
{
    // The callbacks registered on the Ref test this pointer first, so one that arrives after
    // destruction touches no member.
    const QPointer<DesktopNotificationCoordinator> self(this);
    // Keeps the sound switch loaded while the coordinator lives.
    m_ref.listen(messageSoundPreferenceProvider, [](const auto &) {});
    if (m_client) {
        m_events = m_client->events().subscribe(this, [this](const ImEvent &event) {
            if (const auto *received = std::get_if<ImMessageReceived>(&event))
                onReceived(received->message);
        });
    }
    if (m_service) {
        m_clicks = m_service->notificationClicks().subscribe(
            this, [this](const DesktopNotificationPayload &payload) { onClick(payload); });
    }
    m_ref.listen(sessionStoreProvider, [self](const SessionState &) {
        if (!self)
            return;
        // The duplicate filter lasts only until the next change of the session store, even one
        // that keeps the same user.
        self->m_recent.clear();
        self->m_recentOrder.clear();
        self->discardIfSessionChanged();
        self->scheduleDrain();
    });
    // No payload matches while the barrier is up, so raising it drops the pending click, and
    // lowering it does not bring that click back.
    m_ref.listen(sessionTerminationBarrierProvider, [self](const bool &) {
        if (!self)
            return;
        self->discardIfSessionChanged();
        self->scheduleDrain();
    });
    // Disposal can come before destruction. From then on the QPointer alone proves nothing, and
    // m_live is what stops notify and matchesSession.
    m_ref.onDispose([self] {
        if (!self)
            return;
        self->m_live = false;
        self->m_events.disconnect();
        self->m_clicks.disconnect();
    });
    // A failure is ignored here because show() calls start() again.
    if (m_service)
        fireAndForget(m_service->start(), [](std::exception_ptr) {});
    setState(true);
}

DesktopNotificationCoordinator::~DesktopNotificationCoordinator()
{
    m_events.disconnect();
    m_clicks.disconnect();
}

bool DesktopNotificationCoordinator::matchesSession(const DesktopNotificationPayload &payload) const
{
    return m_live && m_ref.mounted() && desktopPayloadMatchesSession(m_ref, payload);
}

bool DesktopNotificationCoordinator::canNavigate(const std::shared_ptr<DesktopNotificationPayload> &payload) const
{
    // Compares pointers, not contents: a second click on the same notification makes a new shared
    // payload, and from then on the first may no longer navigate.
    return payload && payload == m_pending && matchesSession(*payload);
}

bool DesktopNotificationCoordinator::isCurrentConversation(const ImConversationKey &key) const
{
    // In the background no conversation counts as current, so even the one left open on screen
    // raises a notification.
    if (!m_ref.mounted() || !m_ref.read(imMessageSoundLifecycleProvider) || !m_ports.currentLocation)
        return false;
    const QString kindName = key.kind == ImConversationKind::Group ? QStringLiteral("group") : QStringLiteral("c2c");
    return AppRoutes::showsConversation(m_ports.currentLocation(), kindName, key.targetId);
}

void DesktopNotificationCoordinator::record(MessageAlertResult result, qint64 diagnosticsEpoch)
{
    if (m_ref.mounted())
        m_ref.read(diagnosticErrorsProvider)->alerts().record(toString(result), diagnosticsEpoch);
}

void DesktopNotificationCoordinator::onReceived(const ImMessage &message)
{
    if (!m_live || !m_ref.mounted() || !isIncomingMessageSoundCandidate(message)
        || isCurrentConversation(message.conversationKey))
        return;
    const SessionState session = m_ref.read(sessionStoreProvider);
    if (!desktopSessionCanBind(session))
        return;
    const QString identity = imMessageIdentity(message);
    if (m_recent.contains(identity))
        return;
    // Remembered before the policy answers, so a repeat of a message that ends up suppressed is
    // dropped too. The set answers lookups and the queue keeps the age: with 200 identities held,
    // the next one pushes out the oldest.
    m_recent.insert(identity);
    m_recentOrder.enqueue(identity);
    while (m_recentOrder.size() > kMaxRecentMessages)
        m_recent.remove(m_recentOrder.dequeue());
    // Taken before the wait and handed over, so that notify can tell whether the app has moved
    // between foreground and background since.
    const bool foreground = m_ref.read(imMessageSoundLifecycleProvider);
    fireAndForget(notify(QPointer<DesktopNotificationCoordinator>(this), message,
                      session.userId.value_or(QString()).trimmed(), session.generation, foreground),
        [](std::exception_ptr) {});
}

QCoro::Task<void> DesktopNotificationCoordinator::notify(QPointer<DesktopNotificationCoordinator> self,
    ImMessage message, QString userId, qint64 generation, bool foreground)
{
    // A QCoro task runs inside its caller up to the first co_await, so self needs no check yet.
    // The epoch is read now so that the result is recorded under the one in force when the message
    // arrived.
    const qint64 diagnostics = self->m_ref.read(diagnosticErrorsProvider)->alerts().epoch();
    ProviderContainer &container = self->m_ref.container();
    Clock *clock = self->m_ref.read(imMessageSoundClockProvider);
    bool allowed = false;
    try {
        auto asking = allowIncomingMessageAlert(container, message, [clock] { return clock->now(); });
        allowed = co_await std::move(asking);
    } catch (...) {
        if (self && self->m_live)
            self->record(MessageAlertResult::preferencesUnavailable, diagnostics);
        co_return;
    }
    // Everything reached through self has to be checked again after the wait.
    if (!self || !self->m_live || !self->m_ref.mounted())
        co_return;
    if (!allowed) {
        self->record(MessageAlertResult::preferencesSuppressed, diagnostics);
        co_return;
    }
    // Carries the user and generation from the time of arrival, not the current ones; a session
    // change during the wait therefore makes matchesSession fail below.
    DesktopNotificationPayload payload;
    payload.userId = userId;
    payload.generation = generation;
    payload.conversation = message.conversationKey;
    const AsyncValue<bool> sound = self->m_ref.read(messageSoundPreferenceProvider);
    // A preference that is still loading or has failed counts as off: sound needs a loaded value
    // of true and the app in the background.
    payload.playSound = !foreground && !sound.isLoading() && !sound.hasError()
        && sound.maybeValue() == std::optional<bool>(true);
    // While the policy was being asked, the user may have opened the conversation, switched the
    // app or changed the alert rules. The message is then dropped without a diagnostic record.
    if (!self->matchesSession(payload) || self->isCurrentConversation(message.conversationKey)
        || self->m_ref.read(imMessageSoundLifecycleProvider) != foreground
        || !incomingMessageAlertAllowedNow(container, message, clock->now()))
        co_return;
    const std::shared_ptr<DesktopNotificationService> service = self->m_service;
    try {
        auto showing = service->show(desktopNotificationId(imMessageIdentity(message)), payload);
        co_await std::move(showing);
    } catch (...) {
        if (self)
            self->record(MessageAlertResult::notificationFailed, diagnostics);
        co_return;
    }
    // The platform service also returns normally when it declines to show, so this result tells of
    // a request, not of a visible notification.
    if (self)
        self->record(MessageAlertResult::notificationRequested, diagnostics);
}

void DesktopNotificationCoordinator::onClick(const DesktopNotificationPayload &payload)
{
    if (!matchesSession(payload))
        return;
    // Replaces a click still waiting. If the earlier one is being opened, its canNavigate turns
    // false from here on.
    m_pending = std::make_shared<DesktopNotificationPayload>(payload);
    scheduleDrain();
}

void DesktopNotificationCoordinator::discardIfSessionChanged()
{
    if (m_pending && !matchesSession(*m_pending))
        m_pending.reset();
}

void DesktopNotificationCoordinator::scheduleDrain()
{
    fireAndForget(drain(QPointer<DesktopNotificationCoordinator>(this)), [](std::exception_ptr) {});
}

QCoro::Task<void> DesktopNotificationCoordinator::drain(QPointer<DesktopNotificationCoordinator> self)
{
    // A drain already running opens what is pending once its open ends.
    if (!self || self->m_draining)
        co_return;
    self->m_draining = true;
    // Take click B arriving while A is opening: A loses its right to navigate, open(A) leaves
    // m_pending alone because it now holds B, and the next round opens B.
    while (self && self->m_pending && self->canNavigate(self->m_pending)) {
        auto opening = open(self, self->m_pending);
        co_await std::move(opening);
    }
    if (self)
        self->m_draining = false;
}

QCoro::Task<void> DesktopNotificationCoordinator::open(
    QPointer<DesktopNotificationCoordinator> self, std::shared_ptr<DesktopNotificationPayload> payload)
{
    const std::function<bool()> canNavigate = [self, payload] { return self && self->canNavigate(payload); };
    try {
        if (payload->isSocial()) {
            // The local copy keeps the callable alive while its coroutine is suspended, even if
            // the coordinator goes away.
            const DesktopSocialNavigation social = self->m_ports.social;
            if (social) {
                auto navigating = social(*payload->sequence, canNavigate);
                co_await std::move(navigating);
            }
        } else if (const std::shared_ptr<DesktopNotificationNavigationHandler> messages = self->m_ports.messages) {
            auto navigating = messages->openMessages(canNavigate);
            co_await std::move(navigating);
        }
    } catch (...) {
    }
    // Cleared after a failure as well, otherwise the loop in drain would open the same click again
    // and again. A newer click has another pointer and stays.
    if (self && self->m_pending == payload)
        self->m_pending.reset();
}
