#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One request as a handler sees it: method, path, the route's parameters, query, headers, body, and the
// signed-in user once the router checked the bearer token. The body is read as JSON only when a handler first asks
// for it, so a request refused on its route, method or token costs no parsing.
class ApiRequest final {
public:
    struct FormField {
        QString name;
        QString filename;
        QByteArray contentType;
        QByteArray body;
    };

    ApiRequest() = default;
    ApiRequest(QByteArray method, QString path, QList<QPair<QString, QString>> query,
        QList<QPair<QByteArray, QByteArray>> headers, QByteArray body);

    [[nodiscard]] const QByteArray &method() const { return m_method; }
    // Percent-decoded per segment, without the query.
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QByteArray &body() const { return m_body; }

    // A route parameter (":post_id" is param("post_id")); empty when the route has none of that name.
    [[nodiscard]] QString param(const QString &name) const { return m_params.value(name); }
    // A route parameter that must be a positive decimal id; a 404 otherwise, as for an unknown id.
    [[nodiscard]] qint64 idParam(const QString &name) const;
    void setParams(QHash<QString, QString> params) { m_params = std::move(params); }

    [[nodiscard]] std::optional<QString> query(const QString &key) const;
    [[nodiscard]] const QList<QPair<QString, QString>> &queryItems() const { return m_query; }
    // The "limit" of a page: default when absent, clamped to 1..max; a 400 when it is not a number.
    [[nodiscard]] int limit(int defaultLimit = 20, int max = 50) const;
    // The "cursor" of a page; empty for the first page.
    [[nodiscard]] QString cursor() const { return query(QStringLiteral("cursor")).value_or(QString()).trimmed(); }
    // The offset an offset-paged list's "cursor" stands for (0 without one); any text but up to nine digits is a
    // 400 "cursor 参数无效".
    [[nodiscard]] qint64 offsetCursor() const;

    // The first value of a header (names compare without case), or empty.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    [[nodiscard]] const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }

    // The body as a JSON object: a 400 with the API's envelope when it is not one.
    [[nodiscard]] const Json &json() const;
    // The body as JSON when it is, else nullopt; never throws.
    [[nodiscard]] const std::optional<Json> &jsonOrNothing() const;
    // The body as read as JSON elsewhere (off the event loop), so that a handler's first ask reads nothing.
    void setJson(std::optional<Json> body)
    {
        m_json = std::move(body);
        m_jsonRead = true;
    }
    // A field of the JSON body: required text (trimmed, non-empty), optional text, integers and flags; the
    // required forms answer a 400 naming nothing of the server's inside.
    [[nodiscard]] QString requireText(const char *key, const QString &message = {}) const;
    [[nodiscard]] std::optional<QString> optionalText(const char *key) const;
    [[nodiscard]] qint64 requireInteger(const char *key, const QString &message = {}) const;
    [[nodiscard]] std::optional<qint64> optionalInteger(const char *key) const;
    [[nodiscard]] std::optional<bool> optionalBool(const char *key) const;
    // The sections of a "multipart/form-data" body in order; empty for any other body.
    [[nodiscard]] QList<FormField> formFields() const;

    // The value of "Idempotency-Key", trimmed; empty when absent.
    [[nodiscard]] QString idempotencyKey() const;
    // The version named by "If-Match" ("\"3\"" or "3"); nullopt when absent; a 400 when it is not a version.
    [[nodiscard]] std::optional<qint64> ifMatchVersion() const;

    // The signed-in user's id (0 when the route is open to everybody and no valid token came).
    [[nodiscard]] qint64 userId() const { return m_userId; }
    [[nodiscard]] const QString &sessionId() const { return m_sessionId; }
    void setUser(qint64 userId, QString sessionId)
    {
        m_userId = userId;
        m_sessionId = std::move(sessionId);
    }

private:
    QByteArray m_method;
    QString m_path;
    QList<QPair<QString, QString>> m_query;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    // The body as JSON, once a handler asked for it.
    mutable std::optional<Json> m_json;
    mutable bool m_jsonRead = false;
    QHash<QString, QString> m_params;
    qint64 m_userId = 0;
    QString m_sessionId;
};
