#include "viewmodels/report/report_result_view_model.h"

#include "api/report/report_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

ReportResultViewModel::ReportResultViewModel(ProviderContainer &container, qint64 reportId)
    : ScreenStateHolder(AsyncValue<ReportRecord>::loading(),
          [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_reportId(reportId)
{
    m_container.listen(
        this, reportRecordProvider(reportId), [this](const AsyncValue<ReportRecord> &value) { setState(value); }, true);
}

ReportResultViewModel::~ReportResultViewModel() = default;

void ReportResultViewModel::refresh()
{
    m_container.invalidate(reportRecordProvider(m_reportId));
}
