#pragma once

#include "models/im/im_user_presence.h"
#include "providers/state_holder.h"

#include <memory>

class ImPresenceWatch;

// One peer's presence as a screen follows it: the state is the latest value of the build's watch, unknown
// until the first one arrives and for good when the build watches nothing (no user, not connected, in the
// background, a blank peer or no transport).
class ImPeerPresence final : public StateHolder<ImUserPresence> {
    Q_OBJECT

public:
    // Starts the watch, if any.
    explicit ImPeerPresence(std::unique_ptr<ImPresenceWatch> watch = nullptr);
    ~ImPeerPresence() override;

    // Ends the watch; the state stays as it was.
    void dispose();

private:
    std::unique_ptr<ImPresenceWatch> m_watch;
};
