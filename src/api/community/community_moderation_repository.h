#pragma once

#include <qcoro/qcorotask.h>

// What the signed-in user may do about community content as a moderator, and the moderation work itself. Only
// the capability read is here so far; holds, report tasks and dispositions join this interface with the
// community screens.
class CommunityModerationRepository {
public:
    virtual ~CommunityModerationRepository() = default;

    // Whether moderation is available at all: true only when the server says so with a JSON true. Never fails,
    // so an outage hides the moderation entries instead of breaking the screens that show them.
    [[nodiscard]] virtual QCoro::Task<bool> enabled() = 0;

protected:
    CommunityModerationRepository() = default;
};
