/*
 * Builds the two report repositories on the watched network client and loads single reports
 * through the status one. A new client rebuilds both repositories and, through the status
 * repository, any watched report record.
 */
#include "api/report/report_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/report/network_report_repository.h"
#include "api/report/network_report_status_repository.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider(
    "reportRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ReportRepository> {
        return std::make_shared<NetworkReportRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<ReportStatusRepository>> reportStatusRepositoryProvider(
    "reportStatusRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ReportStatusRepository> {
        return std::make_shared<NetworkReportStatusRepository>(ref.watch(networkClientProvider));
    });

// The identity's value is thrown away: watching it is what makes a loaded report load again when
// the session changes.
const AsyncProviderFamily<ReportRecord, qint64> reportRecordProvider
    = AsyncProviderFamily<ReportRecord, qint64>::autoDispose(
        "reportRecordProvider", [](Ref ref, qint64 reportId) -> QCoro::Task<ReportRecord> {
            (void)ref.watch(sessionIdentityProvider);
            // The local pointer keeps the repository alive in the coroutine frame until the reply
            // is in.
            const std::shared_ptr<ReportStatusRepository> repository = ref.watch(reportStatusRepositoryProvider);
            auto loading = repository->detail(reportId);
            co_return co_await std::move(loading);
        });
