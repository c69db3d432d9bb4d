#pragma once

#include "api/membership/membership_support_records.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One message text that passed the support rules, held normalised. The rules count characters with the
// bookmark names' Unicode 13.0 tables, never the Unicode version of Qt or the system.
class SupportMessage final {
public:
    static constexpr int kMaxGraphemes = 2000;
    static constexpr int kMaxUtf8Bytes = 16384;

    // A text that breaks a rule throws a format ClientError whose message is the reason shown under the field
    // (an unpaired surrogate: the bookmark counter's "名称包含无效字符").
    [[nodiscard]] static SupportMessage parse(const QString &text);
    // Line breaks made LF, the outer white space of the support set removed.
    [[nodiscard]] static QString normalized(const QString &text);
    // Extended grapheme clusters after the line breaks are made LF; throws for an unpaired surrogate.
    [[nodiscard]] static int count(const QString &text);

    [[nodiscard]] const QString &text() const { return m_text; }

private:
    explicit SupportMessage(QString text)
        : m_text(std::move(text))
    {
    }

    QString m_text;
};

// Whether a failure is one of the message rules' (or the grapheme counter's) format errors.
[[nodiscard]] bool isSupportMessageRuleError(const std::exception_ptr &error);

// One create or append command: its operation id (the request's "Idempotency-Key", the same for every resend)
// and the frozen request body.
class SupportCommand final {
public:
    // The body: "operation_id", "topic", "message" (normalised), "order_id" (JSON null without an order).
    [[nodiscard]] static SupportCommand create(
        const QString &message, const QString &operationId, const std::optional<QString> &orderId, SupportTopic topic);
    // The body: "operation_id", "version", "message". A rule the message breaks wins; then a version below 1 or
    // an empty request id is the support data error.
    [[nodiscard]] static SupportCommand append(
        const QString &message, const QString &operationId, const QString &requestId, qint64 version);

    [[nodiscard]] const QString &operationId() const { return m_operationId; }
    [[nodiscard]] QString kind() const;
    [[nodiscard]] bool isAppend() const { return m_requestId.has_value(); }
    [[nodiscard]] const std::optional<QString> &requestId() const { return m_requestId; }
    [[nodiscard]] const Json &payload() const { return m_payload; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] std::optional<SupportTopic> topic() const;
    [[nodiscard]] std::optional<QString> orderId() const;
    [[nodiscard]] std::optional<qint64> version() const;

    friend bool operator==(const SupportCommand &, const SupportCommand &) = default;

private:
    SupportCommand(QString operationId, std::optional<QString> requestId, Json payload);

    QString m_operationId;
    std::optional<QString> m_requestId;
    Json m_payload;
};
