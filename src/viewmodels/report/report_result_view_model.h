#pragma once

#include "api/report/report_record.h"
#include "viewmodels/common/provider_record_holder.h"

// One of the user's reports by its id, as its result page shows it: loading, the record, or the failure of its
// read; read afresh for every session identity and on refresh().
class ReportResultViewModel final : public ProviderRecordHolder<ReportRecord, qint64> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    ReportResultViewModel(ProviderContainer &container, qint64 reportId);
    ~ReportResultViewModel() override;

    [[nodiscard]] qint64 reportId() const { return key(); }
};
