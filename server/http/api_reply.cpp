/*
 * Builds what handlers answer: success and error envelopes, raw bytes, and cursor pages that serve
 * as an envelope's data. An envelope gets a fresh trace id and is turned into bytes at once, so
 * reading it back means parsing the body again.
 */
#include "http/api_reply.h"

#include <QRandomGenerator>

QString nextTraceId()
{
    // Padded with zeros to 16 digits: 255 gives "lp-00000000000000ff".
    return QStringLiteral("lp-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

ApiReply ApiReply::ok(Json data)
{
    Json envelope = Json::object();
    envelope["code"] = 0;
    envelope["message"] = "ok";
    envelope["data"] = std::move(data);
    envelope["trace_id"] = json::utf8(nextTraceId());
    ApiReply reply;
    reply.body = json::bytes(envelope);
    return reply;
}

ApiReply ApiReply::error(int status, qint64 code, const QString &message, const Json &data)
{
    Json envelope = Json::object();
    envelope["code"] = code;
    envelope["message"] = json::utf8(message);
    envelope["data"] = data;
    envelope["trace_id"] = json::utf8(nextTraceId());
    ApiReply reply;
    reply.status = status;
    reply.body = json::bytes(envelope);
    return reply;
}

ApiReply ApiReply::raw(QByteArray body, QByteArray contentType, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

Json ApiReply::page(Json items, const QString &nextCursor)
{
    Json page = Json::object();
    page["items"] = std::move(items);
    page["next_cursor"] = nextCursor.isEmpty() ? Json(nullptr) : Json(json::utf8(nextCursor));
    return page;
}

Json ApiReply::page(Json items, const QString &nextCursor, bool hasMore)
{
    Json page = Json::object();
    page["items"] = std::move(items);
    // Without more items the cursor is dropped even when one was given, so the two fields cannot
    // contradict each other.
    page["next_cursor"] = nextCursor.isEmpty() || !hasMore ? Json(nullptr) : Json(json::utf8(nextCursor));
    page["has_more"] = hasMore;
    return page;
}

ApiReply &ApiReply::withHeader(QByteArray name, QByteArray value)
{
    // Appends without replacing, so a name added twice is kept twice.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

Json ApiReply::envelope() const
{
    // Parses the whole body, code and trace id included; a body that is not JSON, such as a
    // picture, gives null.
    return json::parse(body).value_or(Json());
}
