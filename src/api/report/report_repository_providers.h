#pragma once

#include "api/report/report_record.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class ReportRepository;
class ReportStatusRepository;

// Rebuilt only with the network client: they hold no account data.
extern const Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider;
extern const Provider<std::shared_ptr<ReportStatusRepository>> reportStatusRepositoryProvider;
// One of the user's reports by id, loaded again for every session identity; disposed when unwatched.
extern const AsyncProviderFamily<ReportRecord, qint64> reportRecordProvider;
