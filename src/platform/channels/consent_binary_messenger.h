#pragma once

#include "platform/channels/platform_messenger.h"

#include <memory>

// Sits between the app and the platform side so nothing reaches the clipboard or the text-processing services
// before the user consented. The consent test runs on every outgoing message, so the gate opens the moment
// consent is recorded, without reinstalling anything. Incoming messages are never filtered.
class ConsentBinaryMessenger final : public PlatformMessenger {
public:
    ConsentBinaryMessenger(std::shared_ptr<PlatformMessenger> defaultMessenger, std::function<bool()> consentTest);

    // With consent, the default messenger's reply. Before it, the clipboard queries of the system channel and
    // the text-action query of the text-processing channel are answered here, as if the clipboard were empty
    // and no actions existed; everything else is forwarded. Local answers arrive through the event loop, never
    // before this call returned.
    QCoro::Task<Reply> send(QString channel, QByteArray message) override;
    void setMessageHandler(const QString &channel, Handler handler) override;

private:
    // The encoded local answer, or none when the message is to be forwarded.
    [[nodiscard]] static std::optional<QByteArray> localAnswer(const QString &channel, const QByteArray &message);

    std::shared_ptr<PlatformMessenger> m_default;
    std::function<bool()> m_consentTest;
};
