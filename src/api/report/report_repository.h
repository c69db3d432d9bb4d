#pragma once

#include "api/report/im_message_report_snapshot.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// A report of a post, comment or community.
struct ReportSubmission final {
    QStringList evidenceAssetIds;
    // Made by the caller once per filing intent and sent again unchanged when that intent is retried.
    QString idempotencyKey;
    QString reasonCode;
    QString reasonNote;
    qint64 targetId = 0;
    QString targetType; // "post", "comment" or "community"
};

// A report of one chat message.
struct MessageReportSubmission final {
    QStringList evidenceAssetIds;
    QString idempotencyKey;
    ImMessageReportSnapshot message;
    QString reasonCode;
    QString reasonNote;
};

// Files the user's reports (POST "/reports"). Both complete once the server accepted the report; failures are the
// network client's ApiException.
class ReportRepository {
public:
    virtual ~ReportRepository() = default;

    [[nodiscard]] virtual QCoro::Task<void> submit(ReportSubmission report) = 0;
    [[nodiscard]] virtual QCoro::Task<void> submitMessage(MessageReportSubmission report) = 0;
};
