#pragma once

#include "api/report/report_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Holds only the shared client; keeps no state of its own.
class NetworkReportRepository final : public ReportRepository {
public:
    explicit NetworkReportRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<void> submit(ReportSubmission report) override;
    [[nodiscard]] QCoro::Task<void> submitMessage(MessageReportSubmission report) override;

    // The request bodies, keys in the order the server's audit log records them.
    [[nodiscard]] static Json submitBody(const ReportSubmission &report);
    [[nodiscard]] static Json messageBody(const MessageReportSubmission &report);

private:
    std::shared_ptr<NetworkClient> m_client;
};
