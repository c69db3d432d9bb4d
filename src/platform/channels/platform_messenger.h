#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Carries encoded messages between the app and the platform side over named channels. The desktop has no
// native host, so the platform side lives in process (LocalPlatformMessenger); the consent-first messenger sits
// in front of it.
class PlatformMessenger {
public:
    // The encoded reply; none when nobody on the other side handles the channel.
    using Reply = std::optional<QByteArray>;
    using Handler = std::function<QCoro::Task<Reply>(QByteArray message)>;

    virtual ~PlatformMessenger() = default;

    // Sends an outgoing message and gives the reply.
    virtual QCoro::Task<Reply> send(QString channel, QByteArray message) = 0;
    // Registers the handler of incoming messages on a channel; an empty handler removes it.
    virtual void setMessageHandler(const QString &channel, Handler handler) = 0;
};
