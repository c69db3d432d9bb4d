#pragma once

#include "models/im/im_client_exception.h"

#include <QString>

#include <exception>
#include <optional>

// What a failed login or hard reset of the chat connection leads to. A failure of the chat client or of the
// ticket request by a stale attempt ends quietly; of the current attempt it is logged under its phase and either
// retried (a transient failure, an expired credential, a failed ticket request) or ends recovery for good (a
// rejected account or configuration, a refused ticket). An unexpected failure reaches the caller as the phase's
// own text, so no foreign message is shown.
class ImAttemptFailure final {
public:
    // Where the failure is logged and what an unexpected one becomes.
    struct Phases {
        QString client;
        QString session;
        QString unknown;
        QString unknownText;
        ImFailureKind unknownKind = ImFailureKind::Unknown;
    };
    enum class Next { quiet, retry, stop };
    struct Verdict {
        Next next = Next::quiet;
        QString phase; // logged unless quiet
        std::optional<qint64> code;
        std::optional<ImClientException> terminal; // with Next::stop
        std::exception_ptr passedOn; // what the caller sees; none when the failure ends here
    };

    [[nodiscard]] static Verdict judge(const std::exception_ptr &failure, bool current, const Phases &phases);
};
