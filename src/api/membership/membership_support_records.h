#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// What a membership support question is about. Declaration order is the order the form lists them in.
enum class SupportTopic { paymentDelivery, restoreOwnership, refund, subscriptionManagement, membershipIntervals, other };

enum class SupportStatus { received, processing, needsInformation, replied, closed };

namespace SupportWire {
[[nodiscard]] const QList<SupportTopic> &allTopics();
[[nodiscard]] QString topicWire(SupportTopic topic);
[[nodiscard]] QString topicLabel(SupportTopic topic);
[[nodiscard]] std::optional<SupportTopic> topicFromWire(const QString &wire);
[[nodiscard]] QString statusWire(SupportStatus status);
[[nodiscard]] std::optional<SupportStatus> statusFromWire(const QString &wire);
inline constexpr char kCreateKind[] = "create_support_request";
inline constexpr char kAppendKind[] = "append_support_request";
} // namespace SupportWire

// The one error of every support reply that breaks a rule: invalidResponse, "暂时无法确认购买支持信息，请重试", with
// no code, trace id or HTTP status. The support controllers raise it for their own consistency checks too.
[[nodiscard]] QString membershipSupportDataErrorMessage();
[[noreturn]] void throwMembershipSupportDataError();

// Whether the support service takes questions and answers queries, and the topics it offers (server order).
struct SupportCapabilities final {
    bool queryEnabled = false;
    bool submissionEnabled = false;
    QList<SupportTopic> topics;

    [[nodiscard]] bool offers(SupportTopic topic) const { return topics.contains(topic); }
    // Refuses a server whose message limits or Unicode version differ from the client's fixed rules.
    [[nodiscard]] static SupportCapabilities decode(const Json &data);
};

struct SupportUpdate final {
    QString updateId;
    QString kind; // "user_message", "user_supplement" or "staff_reply"
    QString message;
    Instant createdAt;

    [[nodiscard]] static SupportUpdate decode(const Json &data);
};

struct SupportRequest final {
    QString requestId;
    std::optional<QString> orderId;
    SupportTopic topic = SupportTopic::other;
    SupportStatus status = SupportStatus::received;
    qint64 version = 1;
    Instant receivedAt;
    Instant updatedAt;
    bool canAppend = false;
    QList<SupportUpdate> updates;

    [[nodiscard]] static SupportRequest decode(const Json &data);
};

struct SupportPage final {
    QList<SupportRequest> items;
    bool hasMore = false;
    std::optional<QString> nextCursor;

    [[nodiscard]] static SupportPage decode(const Json &data);
};

struct SupportReceipt final {
    QString requestId;
    qint64 version = 1;
    Instant receivedAt;

    [[nodiscard]] static SupportReceipt decode(const Json &data);
};

// What became of one create or append command, by its operation id.
struct SupportOperation final {
    QString operationId;
    QString state;
    std::optional<QString> kind;
    std::optional<QString> requestId;
    std::optional<QString> errorSymbol;
    std::optional<SupportReceipt> result;

    [[nodiscard]] static SupportOperation decode(const Json &data);
    // The state table: which members each state carries. Any other combination is the support data error.
    void validate() const;
};
