/*
 * Serves support questions: what may be asked, the caller's questions, new ones, supplements and
 * the outcome of an operation. Both POST routes take the same path: check the operation id, return
 * the recorded reply if there is one, otherwise run the command and record its reply. A rejection
 * is an ordinary reply and is recorded too, whereas an ApiError thrown by a check leaves nothing
 * recorded, so the id can be used again. The handlers keep references to the context, the document
 * and the store, which must outlive the router.
 */
#include "api/membership/membership_support_resource.h"

#include "api/membership/membership_support_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// The topics a new question is checked against, and the list the capabilities give when the
// document has none.
const char *const kSupportTopics[]
    = { "payment_delivery", "restore_ownership", "refund", "subscription_management", "membership_intervals", "other" };

// Counted in UTF-8 bytes, not characters: at three bytes each, 5461 Chinese characters fit and
// 5462 do not.
constexpr int kSupportMessageMaxBytes = 16384;
// An order id is never longer (the longest of the sample world has 21 characters).
constexpr int kSupportOrderIdMax = 128;

Json supportRequestJson(const MembershipSupportStore::Request &request)
{
    Json updates = Json::array();
    for (const MembershipSupportStore::Update &update : request.updates)
        updates.push_back({ { "update_id", json::utf8(update.updateId) }, { "kind", json::utf8(update.kind) },
            { "message", json::utf8(update.message) }, { "created_at", json::utf8(times::iso(update.createdAt)) } });
    Json object = Json::object();
    object["request_id"] = json::utf8(request.requestId);
    // Written as an explicit null when the question names no order, so the key is present in each
    // answer.
    object["order_id"] = request.orderId ? Json(json::utf8(*request.orderId)) : Json(nullptr);
    object["topic"] = json::utf8(request.topic);
    object["status"] = json::utf8(request.status);
    object["version"] = request.version;
    object["received_at"] = json::utf8(times::iso(request.receivedAt));
    object["updated_at"] = json::utf8(times::iso(request.updatedAt));
    object["can_append"] = request.canAppend;
    object["updates"] = std::move(updates);
    return object;
}

// A null kind leaves the key out, for an operation that was never recorded and whose kind is
// therefore unknown.
Json supportOperation(const QString &operationId, const char *state, const char *kind)
{
    Json operation = Json::object();
    operation["operation_id"] = json::utf8(operationId);
    operation["state"] = state;
    if (kind)
        operation["kind"] = kind;
    return operation;
}

// The version is the one the question has after the command, which is what the next supplement has
// to send.
Json supportSucceeded(const QString &operationId, const char *kind, const MembershipSupportStore::Request &request)
{
    Json operation = supportOperation(operationId, "succeeded", kind);
    operation["request_id"] = json::utf8(request.requestId);
    operation["result"] = { { "request_id", json::utf8(request.requestId) }, { "version", request.version },
        { "received_at", json::utf8(times::iso(request.receivedAt)) } };
    return operation;
}

// Returned instead of thrown, so that the caller records it and a repeat of the operation gets the
// same rejection.
Json supportRejected(const QString &operationId, const char *kind, const char *symbol)
{
    Json operation = supportOperation(operationId, "rejected", kind);
    operation["error_symbol"] = symbol;
    return operation;
}

QString supportMessageOf(const Json &body)
{
    const std::optional<QString> message = json::string(body, "message");
    // Trimming serves only to refuse a blank message. The size is measured on the full text, and
    // the message is returned with its outer spaces.
    if (!message || message->trimmed().isEmpty() || message->toUtf8().size() > kSupportMessageMaxBytes)
        throw ApiError::badRequest(QStringLiteral("问题说明不符合要求"));
    return *message;
}

// The operation id of the body, which the "Idempotency-Key" header must repeat.
QString supportOperationId(const ApiRequest &request)
{
    const QString operationId = json::string(request.json(), "operation_id").value_or(QString());
    // The header is compared byte by byte with the untrimmed id. Since the id is not blank, an
    // empty header can never match.
    if (operationId.trimmed().isEmpty() || request.header("Idempotency-Key") != operationId.toUtf8())
        throw ApiError::badRequest(QStringLiteral("操作标识缺失或不一致"));
    return operationId;
}

// The recorded answer for the same body; another body under a used operation id is refused.
std::optional<Json> supportReplay(const MembershipSupportStore &store, const ApiRequest &request, const QString &operationId)
{
    const auto recorded = store.operation(request.userId(), operationId);
    if (!recorded)
        return std::nullopt;
    // Both sides are dumps of parsed JSON, so a repeat that differs only in whitespace between
    // tokens still counts as the same body.
    if (recorded->body != QString::fromStdString(request.json().dump()))
        throw ApiError::unprocessable(42209, QStringLiteral("同一操作编号对应了不同的内容"));
    return recorded->reply;
}

// Checks the body first, then whether the order is the asker's, and only then writes. If the
// context has no ownership check, a question that names an order is rejected as "order_not_found",
// while one without an order still goes through.
Json createSupportRequest(
    const ServerContext &context, MembershipSupportStore &store, const ApiRequest &request, const QString &operationId)
{
    const Json &body = request.json();
    const std::optional<QString> topic = json::string(body, "topic");
    bool known = false;
    for (const char *candidate : kSupportTopics)
        known = known || (topic && *topic == QLatin1String(candidate));
    const Json orderId = body.value("order_id", Json());
    // "order_id" must be present even when it is null. The lookup above gives null for a missing
    // key too, so contains() is what tells the two apart.
    if (!known || !body.contains("order_id") || !(orderId.is_null() || orderId.is_string()))
        throw ApiError::badRequest();
    const QString message = supportMessageOf(body);
    const std::optional<QString> order
        = orderId.is_string() ? std::optional<QString>(json::text(orderId.get<std::string>())) : std::nullopt;
    // Counted in UTF-16 units; exactly 128 is accepted.
    if (order && order->size() > kSupportOrderIdMax)
        throw ApiError::badRequest();
    // A question names one of the asker's own orders, or none.
    if (order && !(context.holdsPaymentOrder && context.holdsPaymentOrder(request.userId(), *order)))
        return supportRejected(operationId, "create_support_request", "order_not_found");
    const QString requestId = store.createRequest(request.userId(), order, *topic, message, times::nowMs());
    // The question is read back so that its version and receipt time come from the store. The
    // dereference relies on the new row being found for the same user.
    return supportSucceeded(operationId, "create_support_request", *store.request(request.userId(), requestId));
}

Json appendSupportRequest(MembershipSupportStore &store, const ApiRequest &request, const QString &operationId)
{
    const Json &body = request.json();
    const QString requestId = request.param(QStringLiteral("request_id"));
    // This lookup is also the ownership check: appendSupplement takes no user id, so it must not
    // be reached without it.
    const std::optional<MembershipSupportStore::Request> current = store.request(request.userId(), requestId);
    if (!current)
        throw ApiError::notFound(QStringLiteral("支持记录不存在"));
    // Only a JSON integer counts; "3" as a string or 3.0 is a bad request.
    const std::optional<qint64> version = body.contains("version") && body["version"].is_number_integer()
        ? std::optional<qint64>(body["version"].get<qint64>())
        : std::nullopt;
    if (!version)
        throw ApiError::badRequest();
    const QString message = supportMessageOf(body);
    // Tested before the version, so a question that takes no more supplements says so even to a
    // client with an old version.
    if (!current->canAppend || current->status != QLatin1String("needs_information"))
        return supportRejected(operationId, "append_support_request", "not_appendable");
    // Keeps a client from adding to a question it has not seen in its current state: if the
    // version is 3 and the client sends 2, nothing is written.
    if (*version != current->version)
        return supportRejected(operationId, "append_support_request", "version_conflict");
    store.appendSupplement(requestId, message, times::nowMs());
    return supportSucceeded(operationId, "append_support_request", *store.request(request.userId(), requestId));
}

} // namespace

void MembershipSupportResource::registerRoutes(ServerContext &context, const Json &world, MembershipSupportStore &store)
{
    context.router.addBoth("GET", QStringLiteral("/membership/support-capabilities"), [&world](ApiRequest &) {
        Json topics = Json::array();
        for (const char *topic : kSupportTopics)
            topics.push_back(topic);
        Json data = Json::object();
        data["unicode_version"] = "13.0.0";
        data["message_max_graphemes"] = 2000;
        data["message_max_utf8_bytes"] = kSupportMessageMaxBytes;
        // The document may replace the topics and the two switches; the built-in list and true
        // apply where it is silent.
        data["topics"] = world.value("topics", topics);
        data["query_enabled"] = world.value("query_enabled", true);
        data["submission_enabled"] = world.value("submission_enabled", true);
        data["unavailable_reason"] = nullptr;
        return ApiReply::ok(data);
    });
    context.router.addBoth("GET", QStringLiteral("/me/membership-support-requests"), [&store](ApiRequest &request) {
        // An unreadable limit converts to 0 and is raised to 1, and 500 is lowered to 50; neither
        // is refused.
        const qint64 limit = std::clamp<qint64>(request.query(QStringLiteral("limit")).value_or(QStringLiteral("20")).toLongLong(), 1, 50);
        const std::optional<QString> orderId = request.query(QStringLiteral("order_id"));
        // The cursor is a letter followed by the offset, so "o20" starts at the twenty-first
        // question. Without a cursor the list starts at its beginning.
        const qint64 offset = request.cursor().isEmpty() ? 0 : request.cursor().mid(1).toLongLong();
        const std::vector<MembershipSupportStore::Request> all = store.requests(request.userId(), orderId);
        Json items = Json::array();
        // The store returns the whole list and the page is cut here. With 45 questions, offset 40
        // and limit 20, items 40 to 44 are sent and no cursor follows.
        for (qint64 i = offset; i < qint64(all.size()) && i < offset + limit; ++i)
            items.push_back(supportRequestJson(all[std::size_t(i)]));
        const bool more = offset + limit < qint64(all.size());
        Json data = Json::object();
        data["items"] = std::move(items);
        data["has_more"] = more;
        data["next_cursor"] = more ? Json(json::utf8(QStringLiteral("o%1").arg(offset + limit))) : Json(nullptr);
        data["server_time"] = json::utf8(times::nowIso());
        return ApiReply::ok(data);
    });
    context.router.addBoth("GET", QStringLiteral("/me/membership-support-requests/:request_id"), [&store](ApiRequest &request) {
        const auto found = store.request(request.userId(), request.param(QStringLiteral("request_id")));
        if (!found)
            throw ApiError::notFound(QStringLiteral("支持记录不存在"));
        return ApiReply::ok(supportRequestJson(*found));
    });
    // The context is captured by reference, so its ownership check is read at each request and may
    // still be extended after the routes are registered.
    context.router.addBoth("POST", QStringLiteral("/me/membership-support-requests"), [&context, &store](ApiRequest &request) {
        const QString operationId = supportOperationId(request);
        // Comes before the command, so a client that repeats a request after losing the answer
        // does not create a second question.
        if (auto replay = supportReplay(store, request, operationId))
            return ApiReply::ok(*replay);
        const Json reply = createSupportRequest(context, store, request, operationId);
        // The body is dumped just as supportReplay dumps it; any other form would make a true
        // repeat look like a different body.
        store.recordOperation(request.userId(), operationId, QString::fromStdString(request.json().dump()), reply);
        return ApiReply::ok(reply);
    });
    context.router.addBoth("POST", QStringLiteral("/me/membership-support-requests/:request_id/supplements"),
        [&store](ApiRequest &request) {
            const QString operationId = supportOperationId(request);
            // Without this a repeated supplement would reach the version check again, although the
            // first attempt had already been answered.
            if (auto replay = supportReplay(store, request, operationId))
                return ApiReply::ok(*replay);
            const Json reply = appendSupportRequest(store, request, operationId);
            store.recordOperation(request.userId(), operationId, QString::fromStdString(request.json().dump()), reply);
            return ApiReply::ok(reply);
        });
    context.router.addBoth("GET", QStringLiteral("/me/membership-support-operations/:operation_id"), [&store](ApiRequest &request) {
        const QString operationId = request.param(QStringLiteral("operation_id"));
        // Finds operations of both kinds, since creations and supplements share the store's
        // records. An id unknown for this account is a normal answer with the state "not_found",
        // not an error.
        if (const auto recorded = store.operation(request.userId(), operationId))
            return ApiReply::ok(recorded->reply);
        return ApiReply::ok(supportOperation(operationId, "not_found", nullptr));
    });
}
