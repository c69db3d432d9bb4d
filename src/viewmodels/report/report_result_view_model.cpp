/*
 * Connects the generic record holder to the report provider, keyed by report id; loading stays in
 * the base.
 */
#include "viewmodels/report/report_result_view_model.h"

#include "api/report/report_repository_providers.h"

ReportResultViewModel::ReportResultViewModel(ProviderContainer &container, qint64 reportId)
    : ProviderRecordHolder(container, reportRecordProvider, reportId)
{
}

ReportResultViewModel::~ReportResultViewModel() = default;
