/*
 * Puts session checks and a lazy start in front of the platform's toast facility. show() asks
 * m_canShow, makes sure the facility has started, asks again and then sends the toast with the
 * encoded payload as its launch argument. A click brings that argument back to onClick, which
 * parses it and broadcasts the result; matching it with the session is left to the listener. The
 * providers at the end connect the service to the session state and dispose of it with its
 * container.
 */
#include "services/desktop/desktop_notification_service.h"

#include "platform/notifier/freedesktop_toast_facility.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/ref.h"

#include <QPointer>


DesktopNotificationDetails desktopMessageNotificationDetails(bool playSound)
{
    return DesktopNotificationDetails { !playSound };
}

PlatformDesktopNotificationService::PlatformDesktopNotificationService(
    std::shared_ptr<ToastFacility> facility, CanShow canShow)
    : m_facility(std::move(facility))
    , m_canShow(std::move(canShow))
{
}

QCoro::Task<void> PlatformDesktopNotificationService::start()
{
    if (m_disposed || m_started || !m_facility)
        co_return;
    // The click callback can run long after this call, so it holds a weak pointer and does nothing
    // once the service is gone.
    const QPointer<PlatformDesktopNotificationService> self(this);
    const std::shared_ptr<ToastFacility> facility = m_facility;
    auto initialising = facility->initialise(
        ToastRegistration { kApplicationName, kApplicationUserModelId, kActivatorId },
        [self](const QString &launchArgument) {
            if (self)
                self->onClick(launchArgument);
        });
    bool started = false;
    try {
        started = co_await std::move(initialising);
    } catch (...) {
        started = false;
    }
    // The service may have been destroyed or disposed of during the wait, so m_started is written
    // only after both checks.
    if (self && !self->m_disposed)
        self->m_started = started;
}

void PlatformDesktopNotificationService::onClick(const QString &launchArgument)
{
    if (m_disposed)
        return;
    // A launch argument that does not parse is dropped silently.
    if (const std::optional<DesktopNotificationPayload> payload = DesktopNotificationPayload::tryParse(launchArgument))
        m_clicks.emit(*payload);
}

std::pair<QString, QString> PlatformDesktopNotificationService::linesFor(const DesktopNotificationPayload &payload)
{
    // The lines depend on the type of notification alone; no sender, group name or message text
    // appears in them. A social category other than "friend" gets the group lines.
    if (payload.isSocial()) {
        if (payload.category == QStringLiteral("friend"))
            return { QStringLiteral("MaroVane 事务通知"), QStringLiteral("你有新的好友事务，请打开查看") };
        return { QStringLiteral("MaroVane 事务通知"), QStringLiteral("你有新的群事务，请打开查看") };
    }
    if (!payload.conversation)
        return { QStringLiteral("MaroVane 好友申请"), QStringLiteral("你收到一条新的好友申请") };
    return { QStringLiteral("MaroVane 新消息"), QStringLiteral("你收到一条新消息") };
}

QCoro::Task<void> PlatformDesktopNotificationService::show(int id, DesktopNotificationPayload payload)
{
    if (m_disposed || !m_canShow(payload))
        co_return;
    const QPointer<PlatformDesktopNotificationService> self(this);
    auto starting = start();
    co_await std::move(starting);
    // Asked a second time because the session can end while the facility starts; the first check
    // merely spares a needless start. m_started also implies a facility, which is why it is used
    // below without a null check.
    if (!self || self->m_disposed || !self->m_started || !self->m_canShow(payload))
        co_return;
    const auto [title, body] = linesFor(payload);
    const std::shared_ptr<ToastFacility> facility = self->m_facility;
    auto showing = facility->show(ToastRequest {
        id, title, body, desktopMessageNotificationDetails(payload.playSound).silent, payload.encode() });
    co_await std::move(showing);
}

void PlatformDesktopNotificationService::dispose()
{
    // From here on start(), show() and onClick() return at once, and a start still waiting leaves
    // m_started untouched.
    m_disposed = true;
    m_clicks.close();
}

bool desktopPayloadMatchesSession(const Ref &ref, const DesktopNotificationPayload &payload)
{
    // While a session is ending nothing matches, even with the same user and generation.
    if (ref.read(sessionTerminationBarrierProvider))
        return false;
    const SessionState session = ref.read(sessionStoreProvider);
    const QString userId = session.userId.value_or(QString()).trimmed();
    // Only the session's id is trimmed here, so payloads must already hold a trimmed one. The same
    // user with payload generation 7 and session generation 8 does not match.
    return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home") && !userId.isEmpty()
        && userId == payload.userId && session.generation == payload.generation;
}

const Provider<std::shared_ptr<ToastFacility>> toastFacilityProvider(
    "toastFacilityProvider", [](Ref &) -> std::shared_ptr<ToastFacility> {
        return std::make_shared<FreedesktopToastFacility>();
    });

const Provider<std::shared_ptr<DesktopNotificationService>> desktopNotificationServiceProvider(
    "desktopNotificationServiceProvider", [](Ref &ref) -> std::shared_ptr<DesktopNotificationService> {
        const Ref reader = ref;
        auto service = std::make_shared<PlatformDesktopNotificationService>(ref.read(toastFacilityProvider),
            [reader](const DesktopNotificationPayload &payload) {
                // mounted() comes first so that no provider is read through a Ref already disposed
                // of.
                return reader.mounted() && desktopPayloadMatchesSession(reader, payload);
            });
        ref.onDispose([service] { service->dispose(); });
        return std::static_pointer_cast<DesktopNotificationService>(service);
    });
