#pragma once

#include "platform/notifier/toast_facility.h"
#include "providers/broadcast.h"
#include "providers/provider.h"
#include "services/desktop/desktop_notification_payload.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

// What a notification looks like: its two lines and whether it shows without sound (the desktop's default
// sound plays otherwise).
struct DesktopNotificationDetails final {
    bool silent = false;
};
[[nodiscard]] DesktopNotificationDetails desktopMessageNotificationDetails(bool playSound);

// Raises this client's desktop notifications and tells of clicks on them. A payload that does not belong to
// the session signed in now is neither shown nor handed on.
class DesktopNotificationService : public QObject {
    Q_OBJECT

public:
    // Starts the platform's notification facility once; a failed start is tried again by the next show().
    [[nodiscard]] virtual QCoro::Task<void> start() = 0;
    // `id` is a non-negative integer below 2^31; a notification shown under an id replaces the one before.
    [[nodiscard]] virtual QCoro::Task<void> show(int id, DesktopNotificationPayload payload) = 0;
    // The parsed payloads of clicked notifications, to whoever listens when the click arrives.
    [[nodiscard]] Broadcast<DesktopNotificationPayload> &notificationClicks() { return m_clicks; }

protected:
    Broadcast<DesktopNotificationPayload> m_clicks;
};

class PlatformDesktopNotificationService final : public DesktopNotificationService {
    Q_OBJECT

public:
    using CanShow = std::function<bool(const DesktopNotificationPayload &)>;

    static inline const QString kApplicationName = QStringLiteral("MaroVane");
    static inline const QString kApplicationUserModelId = QStringLiteral("com.pelvorix.cobo");
    static inline const QString kActivatorId = QStringLiteral("C62D5F3A-4AE9-4BFD-B72D-4B9B066DEAAC");

    PlatformDesktopNotificationService(std::shared_ptr<ToastFacility> facility, CanShow canShow);

    QCoro::Task<void> start() override;
    QCoro::Task<void> show(int id, DesktopNotificationPayload payload) override;
    void dispose();

    [[nodiscard]] bool isStarted() const { return m_started; }

    // The title and body lines of a payload's notification.
    [[nodiscard]] static std::pair<QString, QString> linesFor(const DesktopNotificationPayload &payload);

private:
    void onClick(const QString &launchArgument);

    std::shared_ptr<ToastFacility> m_facility;
    CanShow m_canShow;
    bool m_started = false;
    bool m_disposed = false;
};

// The platform facility: the freedesktop notification service on the session bus. Tests put a recording one
// in its place.
extern const Provider<std::shared_ptr<ToastFacility>> toastFacilityProvider;
// One service for the life of the container; it shows only payloads of the signed-in session at "entry_home"
// while no session ends.
extern const Provider<std::shared_ptr<DesktopNotificationService>> desktopNotificationServiceProvider;
class Ref;

// Whether a payload belongs to the session signed in now (the barrier down, at "entry_home", same trimmed user
// id and generation).
[[nodiscard]] bool desktopPayloadMatchesSession(const Ref &ref, const DesktopNotificationPayload &payload);
