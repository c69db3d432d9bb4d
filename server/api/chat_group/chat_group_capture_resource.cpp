/*
 * Gives a member the ids that tie a screen-capture report to the membership, and takes such
 * reports in. A client first fetches the context, then sends its ids back with each report, where
 * they are compared with freshly built ones. A new report is stored under the user and the
 * client's event id, then posted into the group's chat as a JSON notice; a repeated one gets the
 * first event's id and posts nothing. createSchema() must have run before the first report.
 */
#include "api/chat_group/chat_group_capture_resource.h"

#include "api/chat_group/chat_group_store.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QRegularExpression>

namespace {

// The platform's chat account that posts capture notices; the only sender a member's client believes.
const QString kNoticeAccount = QStringLiteral("nuvo_capture_notice");
const QString kNoticeAccountName = QStringLiteral("截录屏提醒");
constexpr int kCaptureIdMax = 128;

// Built from the two ids alone, so context() and report() arrive at the same text without storing
// it: group 12 and user 34 give "cgm_12_34".
QString membershipIdOf(qint64 groupId, qint64 userId)
{
    return QStringLiteral("cgm_%1_%2").arg(groupId).arg(userId);
}

QString bindingIdOf(qint64 groupId)
{
    return QStringLiteral("imb_%1").arg(groupId);
}

// The notice type of a reported event type; empty for one the family does not know.
QString captureTypeOf(const QString &eventType)
{
    // The text of a known type is stored and sent on as it came. A new type must be added to this
    // list, or report() refuses it.
    static const QStringList known { QStringLiteral("screenshot"), QStringLiteral("recording_visible"),
        QStringLiteral("capture_visible") };
    return known.contains(eventType) ? eventType : QString();
}

// Anchoring makes the pattern cover the whole id; without it "a b" would pass on its "a" alone.
// Length is 1 to 128, in ASCII letters, digits, underscore and hyphen.
bool isClientEventId(const QString &id)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    return pattern.match(id).hasMatch();
}

} // namespace

ChatGroupCaptureResource::ChatGroupCaptureResource(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

void ChatGroupCaptureResource::createSchema()
{
    // The unique pair of user and client event id is the final guard for one row per event;
    // report() looks it up before inserting. Two users may use the same event id.
    m_context.db.exec("CREATE TABLE IF NOT EXISTS chat_group_capture_events (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " group_id INTEGER NOT NULL, user_id INTEGER NOT NULL, client_event_id TEXT NOT NULL,"
                      " event_type TEXT NOT NULL, observed_at INTEGER NOT NULL, received_at INTEGER NOT NULL,"
                      " UNIQUE (user_id, client_event_id));");
}

void ChatGroupCaptureResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/capture-context")),
        [this](ApiRequest &request) { return context(request); });
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/capture-events")),
        [this](ApiRequest &request) { return report(request); });
}

// Both routes pass through here first. A group that is absent or not active gives 404, a caller
// outside an active group 403.
qint64 ChatGroupCaptureResource::groupFor(ApiRequest &request) const
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    if (!m_store.isActiveMember(group->id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("你不是该群成员"));
    return group->id;
}

// The membership and binding ids given here come back in a report as "expected_membership_id" and
// "expected_im_group_binding_id".
ApiReply ChatGroupCaptureResource::context(ApiRequest &request)
{
    const qint64 groupId = groupFor(request);
    Json data = Json::object();
    data["enabled"] = true;
    data["chat_group_id"] = groupId;
    data["provider_group_id"] = json::utf8(chatIds::imGroupId(groupId));
    data["membership_id"] = json::utf8(membershipIdOf(groupId, request.userId()));
    data["im_group_binding_id"] = json::utf8(bindingIdOf(groupId));
    data["trusted_sender_accounts"] = Json::array({ json::utf8(kNoticeAccount) });
    data["queue_ttl_seconds"] = 600;
    data["queue_max_events"] = 100;
    return ApiReply::ok(data);
}

ApiReply ChatGroupCaptureResource::report(ApiRequest &request)
{
    const qint64 groupId = groupFor(request);
    const qint64 userId = request.userId();
    const QString clientEventId = request.requireText("client_event_id");
    // The header must repeat the body's event id. It is trimmed and the body's id is not, but the
    // pattern admits no spaces there anyway.
    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    const QString captureType = captureTypeOf(request.requireText("event_type"));
    const std::optional<qint64> observedAt = times::parseIso(request.requireText("observed_at"));
    // These failures share one refusal. The surface is read last, and only when the other checks
    // have passed.
    if (!isClientEventId(clientEventId) || key != clientEventId || captureType.isEmpty() || !observedAt
        || request.requireText("surface") != QLatin1String("group_chat"))
        throw ApiError::badRequest(QStringLiteral("截录屏提醒内容不完整"));
    // A report made for another membership or chat binding (left and joined again since) is not this member's now.
    if (request.requireText("expected_membership_id") != membershipIdOf(groupId, userId)
        || request.requireText("expected_im_group_binding_id") != bindingIdOf(groupId))
        throw ApiError::conflict(40941, QStringLiteral("群成员身份已变化"));

    Json data = Json::object();
    data["status"] = "accepted";
    // Zero stands for "not found", which works because the table's automatic ids start at 1. A
    // client that lost the first answer can thus send its report again and get the same event_id,
    // with no second notice in the group.
    const qint64 known = m_context.db.scalar(0,
        "SELECT id FROM chat_group_capture_events WHERE user_id = ? AND client_event_id = ?", userId, clientEventId);
    if (known > 0) {
        data["event_id"] = json::utf8(QStringLiteral("cap_%1").arg(known));
        return ApiReply::ok(data);
    }
    // Taken once, so the stored row and the posted notice carry the same time.
    const qint64 receivedAt = times::nowMs();
    qint64 eventId = 0;
    m_context.db.transaction([&] {
        m_context.db.run("INSERT INTO chat_group_capture_events (group_id, user_id, client_event_id, event_type,"
                         " observed_at, received_at) VALUES (?, ?, ?, ?, ?, ?)",
            groupId, userId, clientEventId, captureType, *observedAt, receivedAt);
        // Read straight after the insert, before another insert on the connection can change it.
        eventId = m_context.db.lastInsertId();
    });
    const std::optional<Account> actor = m_context.accounts.byId(userId);
    Json notice = Json::object();
    notice["nuvo_custom_version"] = 2;
    notice["event_type"] = "group.capture.notice";
    notice["chat_group_id"] = groupId;
    notice["provider_group_id"] = json::utf8(chatIds::imGroupId(groupId));
    notice["event_id"] = json::utf8(QStringLiteral("cap_%1").arg(eventId));
    // The user id travels as text, while the group id above is a number. If the account is not
    // found, name and code are empty and the notice still goes out.
    notice["actor"] = Json { { "user_id", json::utf8(QString::number(userId)) },
        { "display_name", json::utf8(actor ? actor->nickname : QString()) },
        { "public_user_code", json::utf8(actor ? actor->coboId : QString()) } };
    notice["capture_type"] = json::utf8(captureType);
    notice["capture_confidence"] = "official";
    notice["observed_at"] = json::utf8(times::iso(*observedAt));
    notice["received_at"] = json::utf8(times::iso(receivedAt));
    // The event is already stored by now. Without a chat service the report is still accepted, and
    // sending it again does not post the notice later.
    if (m_context.chat)
        m_context.chat->postServiceMessage(
            chatIds::imGroupId(groupId), kNoticeAccount, kNoticeAccountName, QString::fromStdString(notice.dump()));
    data["event_id"] = json::utf8(QStringLiteral("cap_%1").arg(eventId));
    return ApiReply::ok(data);
}
