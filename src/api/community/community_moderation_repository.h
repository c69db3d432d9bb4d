#pragma once

#include "api/community/moderation_case.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What the signed-in user may do about community content as a moderator, and the moderation work itself. Only
// the capability read and the author's dispositions are here so far; holds and report tasks join this interface
// with the community screens.
class CommunityModerationRepository {
public:
    virtual ~CommunityModerationRepository() = default;

    // Whether moderation is available at all: true only when the server says so with a JSON true. Never fails,
    // so an outage hides the moderation entries instead of breaking the screens that show them.
    [[nodiscard]] virtual QCoro::Task<bool> enabled() = 0;
    // The signed-in user's case about one post or comment (target type "post" or "comment"): the first listed case, or none
    // when there is none or on any failure, so a screen can always fall back to its own view.
    [[nodiscard]] virtual QCoro::Task<std::optional<ModerationCase>> disposition(QString targetType, qint64 targetId) = 0;
    // One of the user's cases by its id; failures reach the caller.
    [[nodiscard]] virtual QCoro::Task<ModerationCase> dispositionById(qint64 caseId) = 0;

protected:
    CommunityModerationRepository() = default;
};
