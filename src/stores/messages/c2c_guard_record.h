#pragma once

#include "models/im/c2c_conversation_guard.h"
#include "stores/messages/c2c_cleanup_stage.h"
#include "utils/instant.h"

#include <QString>

#include <optional>

// The newest guard event of one peer with the progress of the local clean-up it asks for. Messages of the peer at
// or before `cutoff` are hidden and deleted; the cut-off never lies before the event's not-before instant.
struct C2cGuardRecord final {
    C2cConversationGuard event;
    Instant cutoff;
    C2cCleanupStage stage = C2cCleanupStage::history;
    std::optional<QString> cleanupCursor; // opaque, from the chat client's local clean-up

    [[nodiscard]] C2cGuardRecord withStage(C2cCleanupStage nextStage, std::optional<QString> cursor) const
    {
        return C2cGuardRecord { event, cutoff, nextStage, std::move(cursor) };
    }

    friend bool operator==(const C2cGuardRecord &, const C2cGuardRecord &) = default;
};
