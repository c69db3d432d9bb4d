/*
 * Sends a feedback ticket as one POST, along a plain path or a diagnostics path. Both start from
 * the same request body; with diagnostics that body is wrapped beside a consent proof, and the
 * address comes from the legal source. The idempotency key goes into the header either way.
 */
#include "api/mine/network_feedback_repository.h"

#include "api/client/network_client.h"
#include "utils/json_read.h"
#include "utils/text.h"

NetworkFeedbackRepository::NetworkFeedbackRepository(std::shared_ptr<NetworkClient> client, LegalPurposeSource legal)
    : m_client(std::move(client))
    , m_legal(std::move(legal))
{
}

Json NetworkFeedbackRepository::requestBody(const std::optional<QString> &contactPhone, const QString &content,
    const QStringList &evidenceAssetIds, FeedbackType type)
{
    Json body = Json::object();
    body["feedback_type"] = JsonRead::toStd(FeedbackTypes::apiValue(type));
    body["content"] = JsonRead::toStd(Text::trim(content));
    // Starting from an array makes a ticket without evidence send [] and not a null.
    Json ids = Json::array();
    for (const QString &id : evidenceAssetIds)
        ids.push_back(JsonRead::toStd(id));
    body["evidence_asset_ids"] = std::move(ids);
    // A missing phone becomes empty text here, so it and a blank one take the same way out: the
    // country code and the number are left out together.
    const QString phone = Text::trim(contactPhone.value_or(QString()));
    if (!phone.isEmpty()) {
        body["contact_phone_country_code"] = "+86";
        body["contact_phone"] = JsonRead::toStd(phone);
    }
    return body;
}

QCoro::Task<FeedbackSubmissionResult> NetworkFeedbackRepository::submit(std::optional<QString> contactPhone,
    QString content, bool includeDiagnostics, QStringList evidenceAssetIds, FeedbackType type, QString idempotencyKey)
{
    // Held in the coroutine frame, so the client stays alive until the reply is in.
    const auto client = m_client;
    Json body = requestBody(contactPhone, content, evidenceAssetIds, type);
    QString path = QStringLiteral("/feedback");
    if (includeDiagnostics) {
        // The key doubles as the consent event id, so the server can tie the proof to this one ticket.
        Json wrapped = Json::object();
        wrapped["request"] = std::move(body);
        wrapped["consent"] = m_legal.purposeProof(QString::fromLatin1(kDiagnosticsPurpose), true, idempotencyKey);
        // The old body was moved into wrapped, so this name needs a new value before the shared
        // sending code below uses it. The result has the shape {"request": ..., "consent": ...}.
        body = std::move(wrapped);
        path = m_legal.endpoint(client->apiBaseUrl(), QStringLiteral("/feedback/diagnostics"));
    }
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto request = client->post<FeedbackSubmissionResult>(
        std::move(path), &FeedbackSubmissionResult::fromJson, std::move(args));
    FeedbackSubmissionResult result = co_await std::move(request);
    co_return result;
}
