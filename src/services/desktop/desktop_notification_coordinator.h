#pragma once

#include "models/im/im_conversation_key.h"
#include "providers/broadcast.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "services/desktop/desktop_notification_payload.h"

#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DesktopNotificationService;
class ImChatClient;
struct ImMessage;
struct SessionState;
enum class MessageAlertResult;

// Opens the messages tab for a clicked notification; `canNavigate` is asked at the last moment.
class DesktopNotificationNavigationHandler {
public:
    virtual ~DesktopNotificationNavigationHandler() = default;
    [[nodiscard]] virtual QCoro::Task<void> openMessages(std::function<bool()> canNavigate) = 0;
};

// Opens the page of a clicked social notification by its event's sequence.
using DesktopSocialNavigation = std::function<QCoro::Task<void>(QString sequence, std::function<bool()> isCurrent)>;

// What the coordinator reaches outside its layer: the navigation ports and the router's current location.
struct DesktopNotificationPorts final {
    std::shared_ptr<DesktopNotificationNavigationHandler> messages;
    DesktopSocialNavigation social;
    std::function<QString()> currentLocation;
};

// Turns received chat messages into desktop notifications and clicks on any notification of this client into
// navigation. A message raises one notification (repeats dropped), none for the conversation open in the
// foreground, silent in the foreground (the in-app sound plays there) and with sound in the background when the
// sound switch is on. A click counts only for the session that raised it; clicks open one at a time, the newest
// waiting one next.
class DesktopNotificationCoordinator final : public StateHolder<bool> {
    Q_OBJECT

public:
    static constexpr int kMaxRecentMessages = 200;

    DesktopNotificationCoordinator(Ref ref, std::shared_ptr<DesktopNotificationService> service,
        std::shared_ptr<ImChatClient> client, DesktopNotificationPorts ports);
    ~DesktopNotificationCoordinator() override;

private:
    void onReceived(const ImMessage &message);
    void onClick(const DesktopNotificationPayload &payload);
    void scheduleDrain();
    void discardIfSessionChanged();
    [[nodiscard]] bool matchesSession(const DesktopNotificationPayload &payload) const;
    [[nodiscard]] bool canNavigate(const std::shared_ptr<DesktopNotificationPayload> &payload) const;
    [[nodiscard]] bool isCurrentConversation(const ImConversationKey &key) const;
    void record(MessageAlertResult result, qint64 diagnosticsEpoch);
    static QCoro::Task<void> notify(QPointer<DesktopNotificationCoordinator> self, ImMessage message,
        QString userId, qint64 generation, bool foreground);
    static QCoro::Task<void> drain(QPointer<DesktopNotificationCoordinator> self);
    static QCoro::Task<void> open(
        QPointer<DesktopNotificationCoordinator> self, std::shared_ptr<DesktopNotificationPayload> payload);

    Ref m_ref;
    std::shared_ptr<DesktopNotificationService> m_service;
    std::shared_ptr<ImChatClient> m_client;
    DesktopNotificationPorts m_ports;
    BroadcastConnection m_events;
    BroadcastConnection m_clicks;
    QSet<QString> m_recent;
    QQueue<QString> m_recentOrder;
    std::shared_ptr<DesktopNotificationPayload> m_pending;
    bool m_opening = false;
    bool m_draining = false;
    bool m_live = true;
};

// Whether a session can own notifications: authenticated, at "entry_home", with a user id.
[[nodiscard]] bool desktopSessionCanBind(const SessionState &session);
