#pragma once

#include "api/report/report_record.h"
#include "models/common/cursor_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Reads the user's own reports ("/me/reports"). Failures, undecodable replies included, are the network client's
// ApiException.
class ReportStatusRepository {
public:
    virtual ~ReportStatusRepository() = default;

    [[nodiscard]] virtual QCoro::Task<CursorPage<ReportRecord>> records(std::optional<QString> cursor = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<ReportRecord> detail(qint64 reportId) = 0;
};
