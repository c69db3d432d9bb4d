#pragma once

#include "platform/channels/platform_messenger.h"

#include <QHash>

// The in-process platform side: host handlers answer what the app sends, app handlers receive what the
// platform side delivers. Both kinds are keyed by channel.
class LocalPlatformMessenger final : public PlatformMessenger {
public:
    // The platform side's answer to outgoing messages on a channel; an empty handler removes it.
    void setHostHandler(const QString &channel, Handler handler);

    // The host handler's reply; none when the channel has no host handler.
    QCoro::Task<Reply> send(QString channel, QByteArray message) override;
    void setMessageHandler(const QString &channel, Handler handler) override;

    // Delivers a message from the platform side to the app's handler; none when the app registered none.
    QCoro::Task<Reply> deliverToApp(QString channel, QByteArray message);

private:
    QHash<QString, Handler> m_hostHandlers;
    QHash<QString, Handler> m_appHandlers;
};
