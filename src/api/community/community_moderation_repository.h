#pragma once

#include "api/community/moderation_case.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

template<typename T> struct CursorPage;

// What the signed-in user may do about community content as a moderator, and the moderation work itself: a
// manager's hold of a post or comment, the community's report tasks and their answers, and the author's view of
// the cases about their content. The writes take the caller's "Idempotency-Key", which the caller keeps per intent.
class CommunityModerationRepository {
public:
    virtual ~CommunityModerationRepository() = default;

    // Whether moderation is available at all: true only when the server says so with a JSON true. Never fails,
    // so an outage hides the moderation entries instead of breaking the screens that show them.
    [[nodiscard]] virtual QCoro::Task<bool> enabled() = 0;
    // Whether new hides are open, read as leniently as enabled().
    [[nodiscard]] virtual QCoro::Task<bool> canHide() = 0;
    // Hides a post or comment of the community at once and hands it to the platform.
    [[nodiscard]] virtual QCoro::Task<void> hold(qint64 communityId, QString targetType, qint64 targetId,
        QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode) = 0;
    // One page of the community's report tasks in a state ("pending", "platform_pending" or "completed"); no
    // cursor asks for the first page.
    [[nodiscard]] virtual QCoro::Task<CursorPage<ModerationCase>> tasks(
        qint64 communityId, std::optional<QString> cursor, QString status) = 0;
    [[nodiscard]] virtual QCoro::Task<ModerationCase> task(qint64 communityId, qint64 caseId) = 0;
    // Answers a pending task ("hide" or "refer"); resolves with the case after the answer.
    [[nodiscard]] virtual QCoro::Task<ModerationCase> submit(qint64 communityId, qint64 caseId, QString action,
        QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode) = 0;
    // The signed-in user's case about one post or comment (target type "post" or "comment"): the first listed case, or none
    // when there is none or on any failure, so a screen can always fall back to its own view.
    [[nodiscard]] virtual QCoro::Task<std::optional<ModerationCase>> disposition(QString targetType, qint64 targetId) = 0;
    // One of the user's cases by its id; failures reach the caller.
    [[nodiscard]] virtual QCoro::Task<ModerationCase> dispositionById(qint64 caseId) = 0;

protected:
    CommunityModerationRepository() = default;
};
