/*
 * Surrounds one SDK send with trace records. When enabled, a trace builds a base record once,
 * writes a copy as send_start, runs the send, then writes another copy with the result or the
 * exception phase. Ids, push copy and route pass through filters before they enter a record, and
 * the finished JSON goes to the sink given at construction. Failures while building or writing a
 * record are swallowed, so that tracing leaves the send's outcome as it was.
 */
#include "services/im/im_push_send_diagnostics.h"

#include "models/im/im_conversation_key.h"
#include "platform/im/im_sdk_types.h"
#include "platform/logging/log_recorder.h"
#include "utils/clock.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcImPushSend, "im.push_send")

constexpr qsizetype kPushDiagnosticsIdentityLimit = 256;
constexpr qsizetype kPushDiagnosticsRouteLimit = 4096;
const char kPushDiagnosticsRedacted[] = "[redacted]";

// An absent text becomes JSON null, so the field still shows up in the record.
Json pushDiagnosticsText(const std::optional<QString> &text)
{
    return text ? Json(text->toUtf8().toStdString()) : Json(nullptr);
}

std::optional<QString> pushDiagnosticsOptional(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Json routeStatus(const char *status)
{
    Json json = Json::object();
    json["status"] = status;
    return json;
}

// The type is tested first because get<std::string>() throws on a value that is not a string; such
// a field counts as absent.
std::optional<QString> routeIdentity(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return ImPushSendDiagnostics::identity(QString::fromStdString(it->get<std::string>()));
}

} // namespace

ImPushSendDiagnostics::ImPushSendDiagnostics(bool enabled, Sink sink, Clock &clock)
    : m_enabled(enabled)
    , m_sink(std::move(sink))
    , m_clock(clock)
{
}

ImPushSendDiagnostics::Sink ImPushSendDiagnostics::logSink()
{
    return [](const QString &jsonText) {
        // Recorded whether or not the logging category is enabled; the category only decides about
        // the additional Qt log line.
        LogRecorder::record(kLogName, jsonText);
        if (lcImPushSend().isInfoEnabled())
            QMessageLogger(nullptr, 0, nullptr, lcImPushSend().categoryName()).info().noquote() << jsonText;
    };
}

std::optional<QString> ImPushSendDiagnostics::identity(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Counted in UTF-16 units: 256 still pass, 257 are redacted.
    if (text->size() > kPushDiagnosticsIdentityLimit)
        return QString::fromLatin1(kPushDiagnosticsRedacted);
    // One control character, such as a line feed (10), redacts the whole text instead of being
    // stripped out of it.
    for (const QChar c : *text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return QString::fromLatin1(kPushDiagnosticsRedacted);
    }
    return text;
}

std::optional<QString> ImPushSendDiagnostics::knownCopy(const std::optional<QString> &text, const QString &known)
{
    if (!text)
        return std::nullopt;
    // Either the known constant or the placeholder comes out, so a differing text shows that it
    // differed but not what it said.
    return *text == known ? known : QString::fromLatin1(kPushDiagnosticsRedacted);
}

Json ImPushSendDiagnostics::route(const std::optional<QString> &extension)
{
    if (!extension || extension->isEmpty())
        return routeStatus("absent");
    if (extension->size() > kPushDiagnosticsRouteLimit)
        return routeStatus("invalid");
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // check turns into "invalid".
    const Json json = Json::parse(extension->toUtf8().toStdString(), nullptr, false);
    if (json.is_discarded())
        return routeStatus("invalid");
    // The order matters: operator[] on a const object needs an existing key, so contains() has to
    // guard it, and is_object() comes before both.
    if (!json.is_object() || !json.contains("type") || json["type"] != "im.conversation")
        return routeStatus("unsupported");
    const auto conversation = json.find("conversation");
    if (conversation == json.end() || !conversation->is_object())
        return routeStatus("invalid");
    const auto kind = conversation->find("kind");
    // A kind that is not a string equals neither name and therefore ends up as "invalid" too.
    if (kind == conversation->end() || (*kind != "c2c" && *kind != "group"))
        return routeStatus("invalid");
    Json summary = routeStatus("parsed");
    const auto version = json.find("v");
    // Only an integer is taken over: 2 stays 2, while "2" or 2.5 becomes null without making the
    // route invalid.
    summary["version"] = version != json.end() && version->is_number_integer() ? *version : Json(nullptr);
    summary["type"] = "im.conversation";
    summary["kind"] = *kind;
    summary["provider_target_id"] = pushDiagnosticsText(routeIdentity(*conversation, "provider_target_id"));
    summary["recipient_im_user_id"] = pushDiagnosticsText(routeIdentity(json, "recipient_im_user_id"));
    return summary;
}

Json ImPushSendDiagnostics::baseRecord(const QString &messageId, int elementType, const ImConversationKey &key,
    const ImSdkOfflinePushInfo &pushInfo, const QString &senderImUserId)
{
    // The counter separates sends that begin in the same microsecond: the third trace at 5000000
    // µs gets "5000000-3".
    const QString correlation = QString::number(m_clock.now().micros()) + QLatin1Char('-') + QString::number(m_correlation);
    const bool group = key.kind == ImConversationKind::Group;
    Json base = Json::object();
    base["correlation"] = correlation.toStdString();
    base["sender_im_user_id"] = pushDiagnosticsText(identity(pushDiagnosticsOptional(senderImUserId)));
    base["conversation_kind"] = group ? "group" : "c2c";
    // The target goes under a different field name by kind, so a group id is not mistaken for a
    // user id.
    base[group ? "provider_group_id" : "recipient_im_user_id"] =
        pushDiagnosticsText(identity(pushDiagnosticsOptional(key.targetId)));
    base["element_type"] = elementType;
    base["created_message_id"] = pushDiagnosticsText(identity(pushDiagnosticsOptional(messageId)));
    base["online_user_only"] = false;
    Json push = Json::object();
    push["disable_push"] = pushInfo.disablePush;
    push["title"] = pushDiagnosticsText(knownCopy(pushInfo.title, QStringLiteral("CoBo")));
    push["description"] = pushDiagnosticsText(knownCopy(pushInfo.desc, QStringLiteral("你收到一条新消息")));
    // The client sets neither iOS field.
    push["ios_push_type"] = nullptr;
    push["ios_background_notification"] = nullptr;
    push["route"] = route(pushDiagnosticsOptional(pushInfo.ext));
    base["offline_push"] = std::move(push);
    return base;
}

void ImPushSendDiagnostics::record(Json record) const
{
    try {
        // Taken at each write, so the start and result records differ here while sharing one
        // correlation.
        record["timestamp"] = m_clock.now().toIsoUtc().toStdString();
        if (m_sink)
            m_sink(QString::fromStdString(record.dump()));
    } catch (...) {
        // A diagnostic record never fails the send.
    }
}

QCoro::Task<ImSdkResult<ImSdkMessage>> ImPushSendDiagnostics::trace(QString messageId, int elementType,
    ImConversationKey key, ImSdkOfflinePushInfo pushInfo, Send send, QString senderImUserId)
{
    if (!m_enabled) {
        auto task = send();
        co_return co_await std::move(task);
    }
    // Raised before baseRecord() reads it, with no suspension in between, so overlapping traces
    // keep separate numbers.
    ++m_correlation;
    Json base = Json::object();
    try {
        base = baseRecord(messageId, elementType, key, pushInfo, senderImUserId);
    } catch (...) {
        // If the base cannot be built, the records still go out, with just the phase and the
        // fields added later.
        base = Json::object();
    }
    Json start = base;
    start["phase"] = "send_start";
    record(std::move(start));
    ImSdkResult<ImSdkMessage> result;
    try {
        auto task = send();
        result = co_await std::move(task);
    } catch (...) {
        Json failed = base;
        failed["phase"] = "send_exception";
        record(std::move(failed));
        // Rethrown unchanged, so the caller sees the same error as without tracing.
        throw;
    }
    Json answered = base;
    answered["phase"] = "send_result";
    answered["sdk_code"] = result.code;
    // Tells only whether the SDK gave a description: empty stays empty, and other text becomes the
    // placeholder.
    answered["sdk_desc"] = result.desc.isEmpty() ? "" : kPushDiagnosticsRedacted;
    answered["message_id"] = pushDiagnosticsText(identity(pushDiagnosticsOptional(result.data.msgId)));
    answered["has_message"] = !result.data.msgId.isEmpty() || !result.data.localMsgId.isEmpty();
    record(std::move(answered));
    co_return result;
}
