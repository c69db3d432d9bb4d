#pragma once

#include "api/legal/legal_purpose_source.h"
#include "api/mine/feedback_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// The feedback endpoints over the one network client: "/feedback" on the API base, and "/feedback/diagnostics" on
// the version 2 path of the same origin when diagnostics are attached.
class NetworkFeedbackRepository final : public FeedbackRepository {
public:
    static constexpr const char *kDiagnosticsPurpose = "diagnostic_feedback";

    NetworkFeedbackRepository(std::shared_ptr<NetworkClient> client, LegalPurposeSource legal);

    [[nodiscard]] QCoro::Task<FeedbackSubmissionResult> submit(std::optional<QString> contactPhone, QString content,
        bool includeDiagnostics, QStringList evidenceAssetIds, FeedbackType type, QString idempotencyKey) override;

    // {"feedback_type", "content" (trimmed), "evidence_asset_ids"} and, for a non-blank phone,
    // "contact_phone_country_code" "+86" and the trimmed "contact_phone", in that order.
    [[nodiscard]] static Json requestBody(const std::optional<QString> &contactPhone, const QString &content,
        const QStringList &evidenceAssetIds, FeedbackType type);

private:
    std::shared_ptr<NetworkClient> m_client;
    LegalPurposeSource m_legal;
};
