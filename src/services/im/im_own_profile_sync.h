#pragma once

#include "providers/ref.h"
#include "services/im/im_connection_account_key.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ImChatClient;
class ImConnectionHost;
class ImSdkIdentity;

// Pushes the signed-in user's nickname and avatar into the chat profile while connected, through the SDK queue, at
// most one push at a time and again until the pushed key equals the current one. Only when the access token's
// subject is the current user. A failed push is retried after 1, 3, 10, 30 and then every 60 seconds, except a
// rejection (configuration, account rejected), which waits for the next trigger.
class ImOwnProfileSync final : public QObject {
    Q_OBJECT

public:
    ImOwnProfileSync(
        ImConnectionHost &host, Ref ref, std::shared_ptr<ImChatClient> client, ImSdkIdentity &sdk, Clock &clock);
    ~ImOwnProfileSync() override;

    // Pushes when the connection is settled and the key moved on; never fails.
    void sync();
    void cancelRetry();
    // A new session: the next connect pushes again (the failure count is kept).
    void forgetSynced() { m_synced.reset(); }

private:
    [[nodiscard]] std::optional<ImOwnProfileKey> currentKey() const;
    [[nodiscard]] QCoro::Task<void> push(qint64 generation, ImOwnProfileKey key);
    [[nodiscard]] QCoro::Task<void> pushStep(qint64 generation, ImOwnProfileKey key);

    ImConnectionHost &m_host;
    Ref m_ref;
    std::shared_ptr<ImChatClient> m_client;
    ImSdkIdentity &m_sdk;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_retryTimer;
    bool m_inFlight = false;
    std::optional<ImOwnProfileKey> m_synced;
    int m_failures = 0;
};
