#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What a handler answers: the API's envelope {"code","message","data","trace_id"}, or raw bytes (pictures).
struct ApiReply final {
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json; charset=utf-8");
    QList<QPair<QByteArray, QByteArray>> headers;
    // The request was carried out, but its answer is lost: the connection closes instead, as when it breaks on
    // the way back.
    bool answerLost = false;
    // The request was carried out, but its answer never leaves: the connection stays open until the client goes.
    bool answerHeld = false;

    // 200 with code 0 and data.
    [[nodiscard]] static ApiReply ok(Json data = Json::object());
    // The error envelope: a non-zero code, the Chinese message and optional data.
    [[nodiscard]] static ApiReply error(int status, qint64 code, const QString &message, const Json &data = nullptr);
    [[nodiscard]] static ApiReply raw(QByteArray body, QByteArray contentType, int status = 200);
    // A cursor page: {"items", "next_cursor", "has_more"}.
    [[nodiscard]] static Json page(Json items, const QString &nextCursor, bool hasMore);
    // A cursor page without "has_more": {"items", "next_cursor"}, the list ending where the cursor is null (empty).
    [[nodiscard]] static Json page(Json items, const QString &nextCursor);

    ApiReply &withHeader(QByteArray name, QByteArray value);
    // The envelope's data when the body is one (for the idempotency store and the tests).
    [[nodiscard]] Json envelope() const;
};

// A fresh trace id for an envelope: "lp-" and 16 hexadecimal digits.
[[nodiscard]] QString nextTraceId();
