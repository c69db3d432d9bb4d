#pragma once

#include "api/report/report_record.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

class ProviderContainer;

// One of the user's reports by its id, as its result page shows it: loading, the record, or the failure of its
// read; read afresh for every session identity and on refresh().
class ReportResultViewModel final : public ScreenStateHolder<AsyncValue<ReportRecord>> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    ReportResultViewModel(ProviderContainer &container, qint64 reportId);
    ~ReportResultViewModel() override;

    [[nodiscard]] qint64 reportId() const { return m_reportId; }

    // Reads the report again (the page's retry and its refresh).
    void refresh();

protected:
    // The page only reads the report: there is no action whose failure would show.
    void showActionError(const QString &) override {}

private:
    ProviderContainer &m_container;
    const qint64 m_reportId;
};
