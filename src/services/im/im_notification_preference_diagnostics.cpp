/*
 * Turns a synchroniser event into JSON text and passes it to a replaceable sink. record() does
 * both in the caller's thread, and logSink() provides the sink that writes to the log.
 */
#include "services/im/im_notification_preference_diagnostics.h"

#include "platform/logging/named_log.h"
#include "services/im/im_preference_sync_trigger.h"
#include "utils/json.h"

QString ImNotificationPreferenceDiagnosticEvent::toJsonText() const
{
    Json object = Json::object();
    object["phase"] = phase.toStdString();
    object["trigger"] = toString(trigger).toStdString();
    object["batch"] = batch;
    object["attempted"] = attempted;
    object["skipped"] = skipped;
    object["failed"] = failed;
    object["pending"] = pending;
    // An absent value leaves its key out, so a reader can tell "no code" from a code of 0.
    if (code)
        object["code"] = *code;
    if (retryAfterMs)
        object["retry_after_ms"] = *retryAfterMs;
    return QString::fromStdString(object.dump());
}

ImNotificationPreferenceDiagnostics::ImNotificationPreferenceDiagnostics(Sink sink)
    : m_sink(std::move(sink))
{
}

void ImNotificationPreferenceDiagnostics::record(const ImNotificationPreferenceDiagnosticEvent &event) const
{
    // An empty sink turns recording off and spares building the text.
    if (m_sink)
        m_sink(event.toJsonText());
}

ImNotificationPreferenceDiagnostics::Sink ImNotificationPreferenceDiagnostics::logSink()
{
    return [](const QString &jsonText) { NamedLog::imPreferenceSync().line(jsonText); };
}
