#pragma once

#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_result.h"
#include "utils/json.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

class Clock;
struct ImConversationKey;
struct ImSdkOfflinePushInfo;

// Traces outgoing sends for diagnosing offline push: one record before the send and one with its
// outcome, each a JSON text for the log "im.push_send". Records name identities (shortened to
// "[redacted]" when odd), the element type, the push copy only when it is the known text, and a summary
// of the push route; never a message body, the SDK's description or any user text. This build
// constructs it switched off, so a trace just runs the send.
class ImPushSendDiagnostics final {
public:
    using Sink = std::function<void(const QString &jsonText)>;
    using Send = std::function<QCoro::Task<ImSdkResult<ImSdkMessage>>()>;

    static inline const QString kLogName = QStringLiteral("im.push_send");

    ImPushSendDiagnostics(bool enabled, Sink sink, Clock &clock);

    // Writes each record as one line of the log "im.push_send".
    [[nodiscard]] static Sink logSink();

    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    // Runs the send and answers its result; a thrown error is recorded and passed on.
    [[nodiscard]] QCoro::Task<ImSdkResult<ImSdkMessage>> trace(QString messageId, int elementType,
        ImConversationKey key, ImSdkOfflinePushInfo pushInfo, Send send, QString senderImUserId);

    // The record helpers, public for their tests.
    [[nodiscard]] static std::optional<QString> identity(const std::optional<QString> &text);
    [[nodiscard]] static std::optional<QString> knownCopy(const std::optional<QString> &text, const QString &known);
    [[nodiscard]] static Json route(const std::optional<QString> &extension);

private:
    [[nodiscard]] Json baseRecord(const QString &messageId, int elementType, const ImConversationKey &key,
        const ImSdkOfflinePushInfo &pushInfo, const QString &senderImUserId);
    void record(Json record) const;

    bool m_enabled;
    Sink m_sink;
    Clock &m_clock;
    qint64 m_correlation = 0;
};
