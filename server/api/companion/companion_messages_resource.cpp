/*
 * Keeps each booking's conversation as table rows tagged with the booking id and owned by no user,
 * so the booking store decides who may read or write them. Both routes look the booking up for the
 * signed-in user before they touch its messages. send then checks the text and the viewer's
 * allowed actions, inserts the message and answers it as read back from the table. seed inserts
 * the sample bookings first, then the conversations.
 */
#include "api/companion/companion_messages_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_rows.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

#include <algorithm>

namespace {

constexpr const char *kMessageKind = "booking_message";

// The sender's nickname is stored with the message as it is at that moment; an unknown account
// leaves it empty.
Json messageRecord(const AccountStore &accounts, qint64 senderId, const QString &text, qint64 atMs)
{
    const std::optional<Account> sender = accounts.byId(senderId);
    Json message = Json::object();
    message["version"] = 1;
    message["text"] = json::utf8(text);
    message["sender_name"] = sender ? json::utf8(sender->nickname) : std::string();
    message["sender_user_id"] = json::utf8(QString::number(senderId));
    message["created_at"] = json::utf8(times::iso(atMs));
    return message;
}

ApiError bookingGone()
{
    return ApiError::notFound(QStringLiteral("订单不存在"));
}

} // namespace

void CompanionMessagesResource::seed(CompanionStore &store, const AccountStore &accounts, CompanionRows &rows, qint64 nowMs)
{
    const Json world = sampleWorld::document(QStringLiteral("companion_messages"));
    if (!world.is_object())
        return;
    for (const Json &source : world.value("bookings", Json::array())) {
        // A sample that the store gives back as null is left out.
        const Json booking = store.sampleBooking(source, accounts, nowMs);
        if (!booking.is_null())
            store.insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
    for (const Json &conversation : world.value("conversations", Json::array())) {
        const QString bookingId = json::string(conversation, "booking_id").value_or(QString());
        // Minutes become milliseconds: with first_at -60 and every_minutes 10, the messages fall
        // 60, 50 and 40 minutes before now.
        const qint64 step = conversation.value("every_minutes", 10) * 60LL * 1000;
        qint64 at = nowMs + conversation.value("first_at", 0) * 60LL * 1000;
        for (const Json &line : conversation.value("messages", Json::array())) {
            // A line is a pair of sender id and text. A malformed one is skipped before the time
            // moves on, so it leaves no gap.
            if (!line.is_array() || line.size() < 2)
                continue;
            rows.insert({kMessageKind, 0, bookingId, {}}, QStringLiteral("bm-"), at,
                messageRecord(accounts, line[0].get<qint64>(), json::text(line[1]), at));
            at += step;
        }
    }
}

Json CompanionMessagesResource::send(const CompanionStore &store, const AccountStore &accounts, CompanionRows &rows,
    qint64 userId, const QString &bookingId, const QString &text, qint64 nowMs)
{
    // The booking is read for this user, whose allowed_actions are needed below. A booking that
    // does not exist and one the user may not read give the same 404.
    const std::optional<Json> booking = store.booking(bookingId, userId);
    if (!booking)
        throw bookingGone();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写消息内容"));
    // Measured after trimming; exactly 2000 passes. The number also stands in the message text and
    // must change with kTextLimit.
    if (trimmed.size() > kTextLimit)
        throw ApiError::badRequest(QStringLiteral("消息内容不能超过2000个字"));
    const Json actions = booking->value("allowed_actions", Json::array());
    // A booking without a list of actions allows none, so the message is refused.
    if (std::find(actions.begin(), actions.end(), Json("messages")) == actions.end())
        throw ApiError::conflict(40995, QStringLiteral("当前预约暂不可发送消息"));
    const QString id = rows.insert({kMessageKind, 0, bookingId, {}}, QStringLiteral("bm-"), nowMs,
        messageRecord(accounts, userId, trimmed, nowMs));
    const std::optional<CompanionRows::Row> row = rows.find(kMessageKind, id);
    return row ? CompanionRows::present(*row) : Json::object();
}

void CompanionMessagesResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store, CompanionRows &rows)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    const AccountStore &accounts = context.accounts;
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id/messages"), [&states, &store, &rows](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        const QString bookingId = request.param(QStringLiteral("booking_id"));
        // The page below filters by booking id alone, so this check is what keeps a conversation
        // to those who may read the booking.
        if (!store.booking(bookingId, request.userId()))
            throw bookingGone();
        return ApiReply::ok(rows.page({kMessageKind, 0, bookingId, {}}, request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/messages"),
        [&db, &states, &store, &accounts, &rows](ApiRequest &request) {
            // History is enough for writing too; whether this booking still takes messages is
            // decided by its allowed actions in send.
            states.require(request, CompanionNeed::History);
            const QString text = request.optionalText("text").value_or(QString());
            return CompanionJson::written(db, [&] {
                return send(store, accounts, rows, request.userId(), request.param(QStringLiteral("booking_id")), text,
                    times::nowMs());
            });
        },
        CompanionJson::kWrite);
}
