#pragma once

#include "api/report/report_status_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Holds only the shared client; keeps no state of its own.
class NetworkReportStatusRepository final : public ReportStatusRepository {
public:
    explicit NetworkReportStatusRepository(std::shared_ptr<NetworkClient> client);

    // The query carries "cursor" only when one is given, and nothing else.
    [[nodiscard]] QCoro::Task<CursorPage<ReportRecord>> records(std::optional<QString> cursor = std::nullopt) override;
    [[nodiscard]] QCoro::Task<ReportRecord> detail(qint64 reportId) override;

    // An object with "items" (each a record; one that does not decode fails the page), "next_cursor", "has_more".
    [[nodiscard]] static CursorPage<ReportRecord> decodePage(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
