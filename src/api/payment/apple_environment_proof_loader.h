#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class ApiException;
class Clock;

// Reads the signed App Store app-transaction statement over the host channel. One native call at a time: callers
// share the read in progress, each read is bounded in time, and a failure is answered again for a short cool-down
// instead of asking the native side again. Every failure is an ApiException whose data names the stage and reason.
// Nothing is cached on success.
class AppleEnvironmentProofLoader final {
public:
    // A channel method: the reply as decoded (a text, or null), or a PlatformChannelError (missingHandler where no
    // host answers the StoreKit channel, platform with the native side's code, message and details).
    using ChannelRead = std::function<QCoro::Task<Json>()>;

    static constexpr std::chrono::milliseconds kLoadLimit{15'000};
    static constexpr std::chrono::milliseconds kRefreshLimit{120'000};
    static constexpr std::chrono::milliseconds kCoolDown{5'000};
    static constexpr qsizetype kMaxProofLength = 32'768;

    AppleEnvironmentProofLoader(ChannelRead read, ChannelRead refreshRead, Clock &clock);
    ~AppleEnvironmentProofLoader();
    AppleEnvironmentProofLoader(const AppleEnvironmentProofLoader &) = delete;
    AppleEnvironmentProofLoader &operator=(const AppleEnvironmentProofLoader &) = delete;

    // "appTransactionProof" under the 15 s limit.
    QCoro::Task<QString> load();
    // "refreshAppTransactionProof" under the 120 s limit; overrides the cool-down of a plain load's failure.
    QCoro::Task<QString> refresh();

    // The failure record of a reason ("invalid_proof", "bridge_unavailable", "unverified", "unavailable",
    // "timeout", "pending_native").
    [[nodiscard]] static ApiException failure(const QString &reason, Json extraData = Json::object());

private:
    struct State;

    QCoro::Task<QString> start(bool isRefresh);

    std::shared_ptr<State> m_state;
};
