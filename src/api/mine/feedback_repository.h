#pragma once

#include "api/mine/feedback_submission_result.h"
#include "api/mine/feedback_type.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Sends feedback tickets to the platform's operators.
class FeedbackRepository {
public:
    virtual ~FeedbackRepository() = default;

    // One ticket. contactPhone is sent only when it is not blank; with includeDiagnostics the ticket goes to the
    // consent-bound diagnostics endpoint with a purpose proof whose event id is the idempotency key. Fails with
    // ApiException (a reply of the wrong shape included), or with the legal runtime's error when no proof can be
    // made.
    [[nodiscard]] virtual QCoro::Task<FeedbackSubmissionResult> submit(std::optional<QString> contactPhone,
        QString content, bool includeDiagnostics, QStringList evidenceAssetIds, FeedbackType type,
        QString idempotencyKey)
        = 0;

protected:
    FeedbackRepository() = default;
};
